// The per-call records of the simulated devices: kept only once a test asks,
// counted always.
#include "sim/call_record.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Tamber_Sim {
namespace {

TEST(CallRecordTest, KeepsCallsOnlyWhileRecordingAndCountsThemAlways) {
  CallRecord<int> record;
  EXPECT_FALSE(record.recording());
  record.Add(1);
  EXPECT_EQ(record.count(), 1u);
  // Read while off, a record would look like one of a device never called.
  EXPECT_THROW(record.entries(), std::logic_error);

  record.SetRecording(true);
  record.Add(2);
  int made = 0;
  record.AddMade([&] {
    ++made;
    return 3;
  });
  EXPECT_EQ(record.entries(), (std::vector<int>{2, 3}));
  EXPECT_EQ(record.count(), 3u);

  record.SetRecording(false);
  record.AddMade([&] {
    ++made;
    return 4;
  });
  EXPECT_EQ(made, 1) << "an entry is made only to be kept";
  EXPECT_EQ(record.count(), 4u);
  record.SetRecording(true);
  EXPECT_TRUE(record.entries().empty()) << "switching off lets the entries go";

  record.Add(5);
  record.Clear();
  EXPECT_TRUE(record.entries().empty());
  EXPECT_EQ(record.count(), 0u);
}

}  // namespace
}  // namespace Tamber_Sim

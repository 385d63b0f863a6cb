// Which clock source each simulated board gets, and at what base clock.
#include "sim/clock/clock_chips.h"

#include <gtest/gtest.h>

#include "sim/machine.h"
#include "sim/smbus/host_controller.h"

namespace Tamber_Sim {
namespace {

// The array index is the board number, and the loop visits every entry, so its bound has to match
// the array size.
TEST(BoardClockSource, EveryBoardModel) {
  using S = BoardClockSource;
  const S expected[37] = {
      S::kZq19,    S::kZq19,    S::kZq15,    S::kNone,    S::kLibrary, S::kZq16,    S::kZq15,    S::kZq12,
      S::kZq12,    S::kZq12,    S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kZq05,
      S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary,
      S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kLibrary, S::kSLG505YC264C,
      S::kSLG505YC264C, S::kSLG505YC264C, S::kSLG505YC264C, S::kSLG505YC264C, S::kLibrary, S::kNone,
  };
  for (int board = 0; board <= 36; ++board) EXPECT_EQ(BoardClockSourceOf(board), expected[board]) << board;
}

TEST(BoardClockSource, AttachesTheChipAndTheLibrary) {
  Machine machine;
  SmbusHostController host;
  // Board 15 maps to kZq05 in the table above; attaching it puts a BlockClockChip on the host at
  // address 0xD2 and installs the machine's clock library with two clocks.
  EXPECT_EQ(AttachBoardClock(machine, host, 15), BoardClockSource::kZq05);
  auto* chip = dynamic_cast<BlockClockChip*>(host.SlaveAt(0xD2));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->Count(), 400);
  EXPECT_TRUE(machine.clock_library().installed());
  EXPECT_EQ(machine.clock_library().clocks().size(), 2u);

  Machine other;
  SmbusHostController other_host;
  // Board 3 maps to kNone, so neither a chip nor the library appears.
  EXPECT_EQ(AttachBoardClock(other, other_host, 3), BoardClockSource::kNone);
  EXPECT_EQ(other_host.SlaveAt(0xD2), nullptr);
  EXPECT_FALSE(other.clock_library().installed());
}

}  // namespace
}  // namespace Tamber_Sim

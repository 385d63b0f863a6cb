// The clock-control library client against the simulated library: the
// usage map, the two record layouts, statuses passed through, call errors,
// no library; and the Zq05 generator's own connection for the usages other
// than the base clock.
#include "hardware/clock/icc_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/clock/zq05_clock_generator.h"
#include "sim/clock/clock_library.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_ICCS {
namespace {

using Method = Tamber_Sim::ClockLibraryMethod;
using Tamber_Sim::SimClockLibrary;
using Tamber_Sim::SimLibraryClock;

// Fixture for the clock-library client: each test installs the simulated library itself, so an
// instance made before that sees no library (see the test at 400).
class IccLibTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    // Recording makes library().calls() hold every call in order; Methods() and CallsOf() read
    // that log, and ClearCalls() starts it afresh.
    library().SetRecording(true);
  }
  SimClockLibrary& library() { return machine().clock_library(); }

  // A library of `major` version with two clocks: usage masks 0x0001 and
  // 0x0009, so both usage 0 and usage 3 map to the second clock.
  void InstallTwoClocks(uint16_t major) {
    // The major version chosen here decides the record layout the client uses: 11 and up takes the
    // 28-byte record, below 11 the 16-byte one.
    library().Install(major);
    SimLibraryClock& first = library().AddClock(0x0001, 90'000'000, 110'000'000, 100'000'000);
    first.settings.library_word = 0x01010101;
    SimLibraryClock& second = library().AddClock(0x0009, 80'000'000, 200'000'000, 125'000'000);
    second.settings.library_word = 0xA5A5A5A5;
    second.settings.library_byte = 0x5A;
    // Patterned bytes the client has no field for, so a write can be checked to send them back
    // exactly as they were read.
    for (uint8_t i = 0; i < 8; ++i) second.settings.library_bytes[i] = static_cast<uint8_t>(0xB0 + i);
    for (uint8_t i = 0; i < 7; ++i) second.settings.tail[i] = static_cast<uint8_t>(0xC0 + i);
    // Only the 16-byte path hands this to the caller: a version-10 read fills settings.strap_index
    // with 2, while a version-11 read leaves the caller's value.
    second.strap_index = 2;
  }

  // The method of each recorded call, in call order, so a test can compare the whole sequence at
  // once.
  std::vector<Method> Methods() {
    std::vector<Method> methods;
    for (const auto& call : library().calls()) methods.push_back(call.method);
    return methods;
  }
};

// Mask 0x0001 covers usage 0 only, and 0x0009 covers usages 0 and 3; usage 0 ends on clock 1, so
// the clock read later wins. Usages outside 0..15, and those in range with no bit set, give
// kNoClock.
TEST_F(IccLibTest, ALaterClockOverridesAnEarlierOneForTheSameUsage) {
  InstallTwoClocks(11);
  IccLib& lib = *IccLib::GetInstance();
  ASSERT_TRUE(lib.IsInitialised());
  EXPECT_EQ(lib.GetVersion().major, 11);
  EXPECT_EQ(lib.ClockOf(0), 1);
  EXPECT_EQ(lib.ClockOf(3), 1);
  for (int usage : {1, 2, 4, 15, 16, -1}) EXPECT_EQ(lib.ClockOf(usage), ClockLibraryClient::kNoClock) << usage;
  // Making the instance costs one information call, then one range call per clock to build the
  // usage map.
  EXPECT_EQ(Methods(), (std::vector<Method>{Method::kGetInformation, Method::kGetClockRange, Method::kGetClockRange}));

  ClockRange range;
  // kUsagePciExpress resolves to clock 1, so the range and mask are that clock's values.
  EXPECT_EQ(lib.GetRange(kUsagePciExpress, &range), kClockOk);
  EXPECT_EQ(range.minimum, 80'000'000u);
  EXPECT_EQ(range.maximum, 200'000'000u);
  EXPECT_EQ(range.usage_mask, 0x0009);

  // An unmapped usage goes to clock 255; the library's status comes back
  // and the record stays as it was.
  library().ClearCalls();
  ClockSettings settings;
  settings.frequency = 7;
  EXPECT_EQ(lib.GetFrequency(5, &settings), SimClockLibrary::kStatusNoSuchClock);
  EXPECT_EQ(settings.frequency, 7u);
  ASSERT_EQ(library().calls().size(), 1u);
  EXPECT_EQ(library().calls()[0].clock, 255);
  // Here the strap ratio reads 1.0 even though the library is connected.
  EXPECT_EQ(lib.GetStrapRatio(), 1.0f);
}

// With version 11, SetFrequency reads the 28-byte record first and writes it back with only the
// caller's fields changed.
TEST_F(IccLibTest, FromVersion11TheSettingsAreThe28ByteRecord) {
  InstallTwoClocks(11);
  IccLib& lib = *IccLib::GetInstance();
  library().ClearCalls();

  ClockSettings settings;
  settings.strap_index = 3;
  ASSERT_EQ(lib.GetFrequency(kUsageBaseClock, &settings), kClockOk);
  EXPECT_EQ(settings.frequency, 125'000'000u);
  EXPECT_EQ(settings.library_word, 0xA5A5A5A5u);
  EXPECT_EQ(settings.library_byte, 0x5A);
  EXPECT_EQ(settings.strap_index, 3u);  // not the library's

  settings.frequency = 133'000'000;
  settings.library_word = 0x12345678;
  settings.library_byte = 0x9A;
  ASSERT_EQ(lib.SetFrequency(kUsageBaseClock, &settings), kClockOk);
  // The first read comes from GetFrequency and the second is SetFrequency's own read before its
  // write.
  EXPECT_EQ(Methods(), (std::vector<Method>{Method::kGetClockSettings28, Method::kGetClockSettings28,
                                            Method::kSetClockSettings28}));
  const Tamber_Platform::ClockLibrarySettings28& record = library().clocks()[1].settings;
  EXPECT_EQ(record.frequency, 133'000'000u);
  // The write puts the requested frequency in both the frequency and the target-frequency fields.
  EXPECT_EQ(record.target_frequency, 133'000'000u);
  EXPECT_EQ(record.library_word, 0x12345678u);
  EXPECT_EQ(record.library_byte, 0x9A);
  // What the system does not touch goes back as read.
  for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(record.library_bytes[i], 0xB0 + i);
  for (uint8_t i = 0; i < 7; ++i) EXPECT_EQ(record.tail[i], 0xC0 + i);
  // Clock 0 shares no usage with kUsageBaseClock after mapping, so it stays at its installed 100
  // MHz.
  EXPECT_EQ(library().clocks()[0].settings.frequency, 100'000'000u);
}

// With version 10 the 16-byte record is written whole from the caller's settings, with no read
// before the write, and the strap index goes both ways.
TEST_F(IccLibTest, BeforeVersion11TheSettingsAreThe16ByteRecord) {
  InstallTwoClocks(10);
  IccLib& lib = *IccLib::GetInstance();
  library().ClearCalls();

  ClockSettings settings;
  ASSERT_EQ(lib.GetFrequency(kUsagePciExpress, &settings), kClockOk);
  EXPECT_EQ(settings.frequency, 125'000'000u);
  EXPECT_EQ(settings.library_word, 0xA5A5A5A5u);
  EXPECT_EQ(settings.library_byte, 0x5A);
  EXPECT_EQ(settings.strap_index, 2u);  // the library's record, written whole

  settings.frequency = 150'000'000;
  settings.strap_index = 1;
  ASSERT_EQ(lib.SetFrequency(kUsagePciExpress, &settings), kClockOk);
  EXPECT_EQ(Methods(), (std::vector<Method>{Method::kGetClockSettings, Method::kSetClockSettings}));
  EXPECT_EQ(library().clocks()[1].settings.frequency, 150'000'000u);
  EXPECT_EQ(library().clocks()[1].strap_index, 1u);
}

// Runs the status checks once for version 10 and once for version 11.
class IccLibVersionTest : public IccLibTest, public ::testing::WithParamInterface<uint16_t> {};

// Statuses from the library, whether lock, range or a scripted code, come back to the caller
// unchanged, and the stored frequency stays at 125 MHz each time.
TEST_P(IccLibVersionTest, StatusesComeBackUnchangedAndNothingIsWritten) {
  InstallTwoClocks(GetParam());
  library().clocks()[1].locked = true;
  IccLib& lib = *IccLib::GetInstance();
  ClockSettings settings;
  settings.frequency = 133'000'000;
  EXPECT_EQ(lib.SetFrequency(kUsageBaseClock, &settings), kClockLocked);
  EXPECT_EQ(library().clocks()[1].settings.frequency, 125'000'000u);
  // A frequency the clock refuses: the library's own code.
  library().clocks()[1].locked = false;
  settings.frequency = 250'000'000;
  // 250 MHz is above the clock's 200 MHz maximum, so the simulated library answers its
  // out-of-range code.
  EXPECT_EQ(lib.SetFrequency(kUsageBaseClock, &settings), SimClockLibrary::kStatusOutOfRange);
  EXPECT_EQ(library().clocks()[1].settings.frequency, 125'000'000u);
  // A read's status comes back with the record untouched.
  library().clocks()[1].locked = true;
  // The read method depends on the version, so the scripted status is attached to whichever read
  // that version uses.
  const Method read = GetParam() >= 11 ? Method::kGetClockSettings28 : Method::kGetClockSettings;
  // Status 6 is answered for one call only, as the later tests show a one-shot fault clearing
  // after its first use.
  library().AnswerStatus(read, 6, 1);
  settings.frequency = 7;
  EXPECT_EQ(lib.GetFrequency(kUsageBaseClock, &settings), 6u);
  EXPECT_EQ(settings.frequency, 7u);
}

INSTANTIATE_TEST_SUITE_P(Versions, IccLibVersionTest, ::testing::Values(uint16_t{10}, uint16_t{11}));

// In the version-11 read-modify-write, a status from the read stops SetFrequency before any write
// call is made.
TEST_F(IccLibTest, AVersion11WriteIsNotMadeWhenItsReadAnswersAStatus) {
  InstallTwoClocks(11);
  IccLib& lib = *IccLib::GetInstance();
  library().ClearCalls();
  library().AnswerStatus(Method::kGetClockSettings28, kClockLocked, 1);
  ClockSettings settings;
  settings.frequency = 133'000'000;
  EXPECT_EQ(lib.SetFrequency(kUsageBaseClock, &settings), kClockLocked);
  EXPECT_TRUE(library().CallsOf(Method::kSetClockSettings28).empty());
  EXPECT_EQ(library().clocks()[1].settings.frequency, 125'000'000u);
}

// A call that fails outright turns into kClockFailed for the range read, the settings read and the
// settings write alike; the client stays usable afterwards.
TEST_F(IccLibTest, ACallErrorIsAFailureNotAnEnd) {
  InstallTwoClocks(11);
  IccLib& lib = *IccLib::GetInstance();
  const Method methods[] = {Method::kGetClockRange, Method::kGetClockSettings28, Method::kSetClockSettings28};
  for (Method method : methods) {
    library().FailCall(method, 1);
    ClockRange range;
    ClockSettings settings;
    settings.frequency = 133'000'000;
    const uint32_t status = method == Method::kGetClockRange ? lib.GetRange(kUsageBaseClock, &range)
                                                             : lib.SetFrequency(kUsageBaseClock, &settings);
    EXPECT_EQ(status, kClockFailed) << static_cast<int>(method);
  }
  ClockSettings settings;
  library().FailCall(Method::kGetClockSettings28, 1);
  // The single failed read leaves the library's record alone, and the next read succeeds because
  // the fault was set for one call.
  EXPECT_EQ(lib.GetFrequency(kUsageBaseClock, &settings), kClockFailed);
  EXPECT_EQ(library().clocks()[1].settings.frequency, 125'000'000u);
  EXPECT_EQ(lib.GetFrequency(kUsageBaseClock, &settings), kClockOk);
}

// During construction, a failed range call and a nonzero range status both keep that clock out of
// the map, yet the client still reports itself initialised.
TEST_F(IccLibTest, AClockWhoseRangeCannotBeReadServesNoUsage) {
  InstallTwoClocks(11);
  library().FailCall(Method::kGetClockRange, 1);  // the first clock's
  library().AnswerStatus(Method::kGetClockRange, 3, 1);  // the second clock's
  IccLib& lib = *IccLib::GetInstance();
  EXPECT_TRUE(lib.IsInitialised());
  EXPECT_EQ(lib.ClockOf(0), ClockLibraryClient::kNoClock);
  EXPECT_EQ(lib.ClockOf(3), ClockLibraryClient::kNoClock);
}

// The name becomes the test-name suffix, installed decides whether the two clocks are installed,
// and arrange then breaks the library in one way.
struct MissingLibraryCase {
  const char* name;
  bool installed;
  void (*arrange)(SimClockLibrary&);
};

class IccLibMissingTest : public IccLibTest, public ::testing::WithParamInterface<MissingLibraryCase> {};

// Calls are cleared after construction, so the empty log at the end proves that no operation
// reaches the library once it is not initialised.
TEST_P(IccLibMissingTest, EveryOperationFailsWithoutACall) {
  if (GetParam().installed) InstallTwoClocks(11);
  GetParam().arrange(library());
  IccLib& lib = *IccLib::GetInstance();
  EXPECT_FALSE(lib.IsInitialised());
  library().ClearCalls();
  ClockRange range;
  ClockSettings settings;
  EXPECT_EQ(lib.GetRange(kUsageBaseClock, &range), kClockFailed);
  EXPECT_EQ(lib.GetFrequency(kUsageBaseClock, &settings), kClockFailed);
  EXPECT_EQ(lib.SetFrequency(kUsageBaseClock, &settings), kClockFailed);
  // A null record is answered with kClockNoRecord, not kClockFailed.
  EXPECT_EQ(lib.GetFrequency(kUsageBaseClock, nullptr), kClockNoRecord);
  EXPECT_EQ(lib.GetStrapRatio(), 1.0f);
  EXPECT_TRUE(library().calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IccLibMissingTest,
    ::testing::Values(
        MissingLibraryCase{"NotInstalled", false, [](SimClockLibrary&) {}},
        MissingLibraryCase{"NotOnThisSystem", true, [](SimClockLibrary& l) { l.SetSupported(false); }},
        MissingLibraryCase{"CreationFails", true, [](SimClockLibrary& l) { l.FailCreate(); }},
        MissingLibraryCase{"InformationFails", true,
                           [](SimClockLibrary& l) { l.FailCall(Method::kGetInformation); }},
        MissingLibraryCase{"InformationReportsAStatus", true,
                           [](SimClockLibrary& l) { l.AnswerStatus(Method::kGetInformation, 9); }}),
    [](const ::testing::TestParamInfo<MissingLibraryCase>& info) { return std::string(info.param.name); });

// The connection is tried only when an instance is made, so installing later changes nothing until
// DestroyInstance lets GetInstance make a new one.
TEST_F(IccLibTest, AnInstanceMadeAfterTheLibraryIsInstalledConnects) {
  EXPECT_FALSE(IccLib::GetInstance()->IsInitialised());
  InstallTwoClocks(11);
  EXPECT_FALSE(IccLib::GetInstance()->IsInitialised());  // the same instance
  IccLib::DestroyInstance();
  EXPECT_TRUE(IccLib::GetInstance()->IsInitialised());
}

// --- Zq05: the library for the usages other than the base clock --------------

TEST_F(IccLibTest, Zq05PassesOtherUsagesToItsOwnConnection) {
  InstallTwoClocks(11);
  // With mask 0x0008, only usage 3 maps to clock 1, and no clock serves usage 0.
  library().clocks()[1].usage_mask = 0x0008;  // the PCI-Express clock only
  // The shared client is made and its calls cleared first, so the single information call counted
  // below is Zq05's own.
  IccLib::GetInstance();
  library().ClearCalls();
  Zq05ClockGenerator& zq05 = *Zq05ClockGenerator::GetInstance();
  EXPECT_TRUE(zq05.IsLibraryConnected());
  EXPECT_EQ(zq05.GetLibraryVersion().major, 11);
  // Its own connection: its own information call and map.
  EXPECT_EQ(library().CallsOf(Method::kGetInformation).size(), 1u);

  ClockRange range;
  EXPECT_EQ(zq05.GetRange(kUsagePciExpress, &range), kClockOk);
  EXPECT_EQ(range.maximum, 200'000'000u);
  ClockSettings settings;
  ASSERT_EQ(zq05.GetFrequency(kUsagePciExpress, &settings), kClockOk);
  EXPECT_EQ(settings.frequency, 125'000'000u);
  settings.frequency = 101'000'000;
  EXPECT_EQ(zq05.SetFrequency(kUsagePciExpress, &settings), kClockOk);
  EXPECT_EQ(library().clocks()[1].settings.frequency, 101'000'000u);
  // The base clock is the chip's, never the library's.
  library().ClearCalls();
  // The base-clock range comes from the generator chip itself, with a 600 MHz maximum and no
  // library calls.
  EXPECT_EQ(zq05.GetRange(kUsageBaseClock, &range), kClockOk);
  EXPECT_EQ(range.maximum, 600'000'000u);
  EXPECT_TRUE(library().calls().empty());

  // Without the library the other usages fail.
  Zq05ClockGenerator::DestroyInstance();
  // A Zq05 instance made while no library is installed has no connection, and its library-backed
  // usages return kClockFailed.
  library().SetInstalled(false);
  Zq05ClockGenerator& alone = *Zq05ClockGenerator::GetInstance();
  EXPECT_FALSE(alone.IsLibraryConnected());
  EXPECT_EQ(alone.GetFrequency(kUsagePciExpress, &settings), kClockFailed);
  EXPECT_EQ(alone.SetFrequency(kUsagePciExpress, &settings), kClockFailed);
}

}  // namespace
}  // namespace Tamber_ICCS

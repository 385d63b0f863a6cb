// The memory timing readers on simulated memory controllers: the DRAM clock
// in single precision, the timing tables, command-rate recoding, channel
// population from the SMBIOS memory devices, the device choice and the
// configuration window.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "board/memory/z170_memory.h"
#include "board/memory/zq33_memory.h"
#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "sim/boards/board_fixture.h"
#include "sim/clock/clock_library.h"
#include "sim/cpu/presets.h"
#include "sim/devices/hedt_memory_channel.h"
#include "sim/devices/memory_controllers.h"
#include "sim/machine.h"
#include "sim/smbios/table_builder.h"
#include "tests/support/simulated_machine.h"

namespace Tamber::Testing {
namespace {

using namespace Tamber_Hardware_Memory;
using Tamber_Sim::CpuPreset;
using Tamber_Sim::DramTimings;

// Helpers return this when a getter reports failure. They seed the output with kNone - 1, so a
// getter that returns true without writing shows up as a distinct wrong value.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Timings whose fields each hold their own value, and differ from channel
// to channel (`c`, 0 to 3): a field read from another field's place, or
// from another channel's registers, shows. Every value fits the narrowest
// field the controllers give it.
DramTimings DistinctTimings(uint32_t c) {
  DramTimings t;
  // The command rate counts down (3, 2, 1, 0 for channels 0 to 3) while every other field counts
  // up, so a swapped channel shows in both directions. For example, c = 1 gives cl 25, rfc 401 and
  // command_rate 2.
  t.command_rate = 3 - c;
  t.wr = 2 + c;
  t.rrd = 4 + c;
  t.rrd_s = 8 + c;
  t.rrd_l = 12 + c;
  t.rcd = 16 + c;
  t.rp = 20 + c;
  t.cl = 24 + c;
  t.cwl = 28 + c;
  t.ras = 36 + c;
  t.faw = 44 + c;
  t.rfc = 400 + c;
  return t;
}

// Each id a reader gives for a channel and the field of the timings it
// shows. The client controller's command-rate codes 2 and 3 come back as
// they went in.
struct Field {
  int32_t id;
  uint32_t DramTimings::*value;
};
// The client reader has no separate precharge, write-recovery or plain row-to-row id;
// Z170ReadsEachChannelsTimingsAtTheWholeMchBar expects kRasPrecharge to fail.
const Field kZ170Fields[] = {
    {kCasLatency, &DramTimings::cl},           {kRasToCasDelay, &DramTimings::rcd},
    {kCycleTime, &DramTimings::ras},           {kRowToRowDelayShort, &DramTimings::rrd_s},
    {kRowToRowDelayLong, &DramTimings::rrd_l}, {kFourActivateWindow, &DramTimings::faw},
    {kCasWriteLatency, &DramTimings::cwl},     {kCommandRate, &DramTimings::command_rate},
    {kRefreshDelay, &DramTimings::rfc},
};
const Field kZq33Fields[] = {
    {kCasLatency, &DramTimings::cl},          {kRasToCasDelay, &DramTimings::rcd},
    {kRasPrecharge, &DramTimings::rp},        {kCycleTime, &DramTimings::ras},
    {kRowToRowDelay, &DramTimings::rrd},      {kFourActivateWindow, &DramTimings::faw},
    {kCasWriteLatency, &DramTimings::cwl},    {kCommandRate, &DramTimings::command_rate},
    {kWriteRecovery, &DramTimings::wr},       {kRefreshDelay, &DramTimings::rfc},
};

// SetUp and TearDown both reset Zq33Memory's device choice, because that choice is process-wide
// and would otherwise leak from one test into the next.
class MemoryTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Zq33Memory::ResetDeviceChoiceForTesting();
  }
  void TearDown() override {
    Zq33Memory::ResetDeviceChoiceForTesting();
    SimulatedMachineTest::TearDown();
  }

  // The processor, the board's SMBIOS tables with memory devices of the
  // given size words, and the driver open.
  Tamber_Sim::OcMailbox* Install(CpuPreset preset, int board, const std::vector<uint16_t>& modules = {8192, 8192}) {
    Tamber_Sim::OcMailbox* mailbox = Tamber_Sim::InstallCpuPreset(machine(), preset);
    const Tamber_Sim::BoardDescription d = Tamber_Sim::BoardFixture::Describe(board);
    Tamber_Sim::SmbiosTableBuilder tables;
    tables.AddBios(d.bios_vendor, d.bios_version, d.bios_date);
    tables.AddSystem(d.manufacturer, d.product, "1.0", "Default string", "Desktop");
    tables.AddBaseboard(d.manufacturer, d.product, "1.0", "Default string");
    // Each size word becomes one memory device. The tests use 0 for an empty slot, and the order
    // of the words is the order of the devices.
    for (uint16_t size : modules) {
      Tamber_Sim::SmbiosTableBuilder::MemoryDevice module;
      module.size = size;
      tables.AddMemoryDevice(module);
    }
    tables.AddEnd();
    machine().smbios() = tables.Build();
    // The result of Open is not checked here; tests that depend on the driver see its absence as
    // failing reads.
    Ring0::Open();
    return mailbox;
  }

  static uint32_t Value(IMemory& memory, int32_t id) {
    uint32_t value = kNone - 1;
    return memory.GetValue(id, &value) ? value : kNone;
  }
  static uint32_t Channel(IMemory& memory, int32_t channel, int32_t id) {
    uint32_t value = kNone - 1;
    return memory.GetChannelValue(channel, id, &value) ? value : kNone;
  }
};

// --- Z170Memory --------------------------------------------------------------

TEST_F(MemoryTest, Z170DramClockInSinglePrecision) {
  // The memory ratio, the channel count and the DRAM clock all come from the mailbox's ratio word
  // and base clock.
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kSkylake, 3);
  mailbox->SetMemoryRatioWord(0x410);
  mailbox->SetBaseClockKhz(100000);
  Z170Memory memory;
  EXPECT_EQ(Value(memory, kMemoryRatio), 16u);
  EXPECT_EQ(Value(memory, kChannelCount), 1u);
  // Exact arithmetic would give 1066664.
  EXPECT_EQ(Value(memory, kDramClock), 1066663u);
  // Read again on every request.
  mailbox->SetBaseClockKhz(125000);
  EXPECT_EQ(Value(memory, kDramClock), 1333329u);
  EXPECT_EQ(Value(memory, kMemoryType), 1u);

  mailbox->SetMemoryRatioWord(0x1A0 | 0x800);  // ratio 0xA0, 100 MHz reference, 2 channels
  Z170Memory hundred;
  EXPECT_EQ(Value(hundred, kDramClock), 10000000u);
  EXPECT_EQ(Value(hundred, kChannelCount), 2u);
}

TEST_F(MemoryTest, Z170WithoutTheMemoryRatioHasNoDramClock) {
  Tamber_Sim::OcMailbox* mailbox = Install(CpuPreset::kSkylake, 3);
  // Without an answer for the ratio word, all three values fail, even though the base clock is
  // available.
  mailbox->SetMemoryRatioWord(std::nullopt);
  mailbox->SetBaseClockKhz(100000);
  Z170Memory memory;
  for (int32_t id : {kMemoryRatio, kChannelCount, kDramClock}) EXPECT_EQ(Value(memory, id), kNone) << id;
}

// Each channel's own timings, at the MCHBAR both halves of the host
// bridge's register give; where the high half cannot be read the window's
// place is not known, and nothing is read rather than the registers below
// 4 GiB (which hold other timings here).
TEST_F(MemoryTest, Z170ReadsEachChannelsTimingsAtTheWholeMchBar) {
  struct Case {
    const char* name;
    uint32_t high;
    bool high_unreadable;
    bool read;
  };
  const Case cases[] = {
      {"below 4 GiB", 0, false, true},
      {"above 4 GiB", 0x2, false, true},
      {"high half unreadable", 0x2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(CpuPreset::kCoffeeLake, 3);
    // Below 4 GiB, channels 0 and 1 run the timings of channels 2 and 3.
    Tamber_Sim::ClientMemoryController& low = Tamber_Sim::AttachClientMemory(machine());
    for (unsigned channel = 0; channel < 2; ++channel) low.SetTimings(channel, DistinctTimings(channel + 2));
    machine().pci().Find(0)->Set32(0x4C, c.high);
    Tamber_Sim::ClientMemoryController& controller = Tamber_Sim::AttachClientMemory(machine());
    for (unsigned channel = 0; channel < 2; ++channel) controller.SetTimings(channel, DistinctTimings(channel));
    // Making the high half unreadable must stop every timing read instead of falling back to the
    // window below 4 GiB.
    if (c.high_unreadable) machine().faults().FailPciRead(0, 0x4C);
    Z170Memory memory;
    for (int32_t channel : {0, 1}) {
      const DramTimings t = DistinctTimings(static_cast<uint32_t>(channel));
      for (const Field& field : kZ170Fields)
        EXPECT_EQ(Channel(memory, channel, field.id), c.read ? t.*field.value : kNone)
            << "channel " << channel << " id " << field.id;
      // Precharge has no id of its own on this reader (its tRCD name also covers tRP), so it fails
      // on every channel.
      EXPECT_EQ(Channel(memory, channel, kRasPrecharge), kNone);
    }
    // The ratio comes from the mailbox, so it still reads when the timings cannot.
    EXPECT_EQ(Value(memory, kMemoryRatio), 16u);
    // Channels outside 0 and 1, including negative ones, fail.
    EXPECT_EQ(Channel(memory, 2, kCasLatency), kNone);
    EXPECT_EQ(Channel(memory, -1, kCasLatency), kNone);
    // The loop starts with Install rather than a fresh machine, so faults, process-wide state and
    // the machine are reset at the end of each iteration instead.
    machine().faults().Clear();
    Tamber_Hardware::ResetProcessWideState();
    TearDown();
    SetUp();
  }
}

TEST_F(MemoryTest, Z170RecodesTheCommandRateAndRaisesTcwlOnLaterBoards) {
  struct Case {
    int board;
    uint32_t field;
    uint32_t code;
    uint32_t cwl;  // the field holds 14
  };
  // Traced from the cases: field 0 reads 0, field 1 reads 2, field 2 reads 3, and field 3 reads 0.
  // The write latency field holds 14 and reads 14 on boards 3 and 10 but 15 on board 11.
  const Case cases[] = {{3, 0, 0, 14}, {3, 1, 2, 14}, {3, 2, 3, 14}, {3, 3, 0, 14}, {10, 1, 2, 14}, {11, 1, 2, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "board " << c.board << " field " << c.field);
    Install(CpuPreset::kSkylake, c.board);
    Tamber_Sim::ClientMemoryController& controller = Tamber_Sim::AttachClientMemory(machine());
    // The command-rate field is placed at bit 2 of register 0x1C of channel 0.
    controller.SetRegister(0, 0x1C, c.field << 2);
    controller.SetRegister(0, 0x70, 16u << 16 | 14u << 21);
    Z170Memory memory;
    EXPECT_EQ(Channel(memory, 0, kCommandRate), c.code);
    EXPECT_EQ(Channel(memory, 0, kCasWriteLatency), c.cwl);
    // Clears process-wide state so the next case's Install and reader start unaffected by this
    // one.
    Tamber_Hardware::ResetProcessWideState();
  }
}

TEST_F(MemoryTest, Z170FirstPopulatedChannelAndAnMchbarThatIsOff) {
  struct Case {
    std::vector<uint16_t> modules;
    uint32_t first;
  };
  // Four devices with the first and third filled give channel 0, and only the fourth filled gives
  // channel 1. No filled device, or no devices at all, gives no first channel.
  const Case cases[] = {{{8192, 0, 8192, 0}, 0}, {{0, 0, 0, 8192}, 1}, {{0, 0, 0, 0}, kNone}, {{}, kNone}};
  for (const Case& c : cases) {
    Install(CpuPreset::kSkylake, 3, c.modules);
    Z170Memory memory;
    EXPECT_EQ(Value(memory, kFirstChannel), c.first);
    Tamber_Hardware::ResetProcessWideState();
  }
  // With the MCHBAR enable bit clear no timing is read.
  Install(CpuPreset::kSkylake, 3);
  // Only bit 0 of the host bridge's register 0x48 is cleared; the rest of the default MCHBAR
  // stays.
  machine().pci().Find(0)->Set32(0x48, Tamber_Sim::Machine::kDefaultMchBar & ~1u);
  Z170Memory memory;
  EXPECT_EQ(Channel(memory, 0, kCasLatency), kNone);
  // The ratio still reads with the window off, because it does not come from the MCHBAR.
  EXPECT_EQ(Value(memory, kMemoryRatio), 16u);
}

// --- Zq33Memory --------------------------------------------------------------

TEST_F(MemoryTest, Zq33DramClockFollowsTheLibrarysBaseClock) {
  Install(CpuPreset::kSkylakeX, 3);
  Tamber_Sim::InstallTypicalClockLibrary(machine().clock_library());
  Zq33Memory memory;
  EXPECT_EQ(Value(memory, kMemoryRatio), 16u);
  EXPECT_EQ(Value(memory, kDramClock), 800000u);
  // Changing the library's first clock changes the result of the same reader, so the base clock is
  // taken from the library at each request.
  machine().clock_library().clocks()[0].settings.frequency = 125'000'000;
  EXPECT_EQ(Value(memory, kDramClock), 1000000u);
}

TEST_F(MemoryTest, Zq33ReferenceCodes) {
  struct Case {
    uint32_t request;
    uint32_t clock;  // without the library: factor 1
  };
  // The ratio stays 16 in every case; only the bits from 8 up change. 0x010 and 0x110 give
  // different clocks, while 0x210 and 0xF10 give none.
  const Case cases[] = {{0x010, 1066664}, {0x110, 800000}, {0x210, kNone}, {0xF10, kNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Install(CpuPreset::kHaswellE, 3);
    machine().pci().Find(0xFFF1)->Set32(0x98, c.request);
    Zq33Memory memory;
    EXPECT_EQ(Value(memory, kMemoryRatio), 16u);
    EXPECT_EQ(Value(memory, kDramClock), c.clock);
    Tamber_Hardware::ResetProcessWideState();
  }
}

TEST_F(MemoryTest, Zq33ReadsItsChannelsThroughTheConfigurationWindow) {
  // Four filled devices, so all four channels count as populated and are read.
  Install(CpuPreset::kBroadwellE, 3, {8192, 8192, 8192, 8192});
  Tamber_Sim::AttachHedtMemory(machine());
  // Each channel its own timings (devices 20, 20, 21, 21, functions 0, 1, 0, 1).
  for (uint32_t channel = 0; channel < 4; ++channel) {
    auto* function = dynamic_cast<Tamber_Sim::HedtMemoryChannel*>(
        machine().pci().Find(Tamber_Sim::PciAddress(255, channel < 2 ? 20 : 21, channel % 2)));
    // Stops the test if the fixture did not create the expected function, rather than
    // dereferencing null.
    ASSERT_NE(function, nullptr) << channel;
    function->SetTimings(DistinctTimings(channel));
  }
  Zq33Memory memory;
  for (int32_t channel = 0; channel < 4; ++channel) {
    const DramTimings t = DistinctTimings(static_cast<uint32_t>(channel));
    for (const Field& field : kZq33Fields)
      EXPECT_EQ(Channel(memory, channel, field.id), t.*field.value) << "channel " << channel << " id " << field.id;
  }
  EXPECT_EQ(Value(memory, kFirstChannel), 0u);
  // Channel 4 lies past the four channels and fails.
  EXPECT_EQ(Channel(memory, 4, kCasLatency), kNone);
}

TEST_F(MemoryTest, Zq33PopulatedChannelsFromTheMemoryDevices) {
  struct Case {
    std::vector<uint16_t> modules;
    uint32_t first;
    std::vector<bool> read;
  };
  // The second case fills only the second of four devices and reads channel 1. The third case
  // fills the first and eighth devices, yet reads only channel 0.
  const Case cases[] = {
      {{0, 0, 8192, 8192, 0, 0, 0, 0}, 1, {false, true, false, false}},
      {{0, 8192, 0, 0}, 1, {false, true, false, false}},
      {{8192, 0, 0, 0, 0, 0, 0, 8192}, 0, {true, false, false, false}},
      {{0, 0, 0, 0}, kNone, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    Install(CpuPreset::kSkylakeX, 3, c.modules);
    Zq33Memory memory;
    EXPECT_EQ(Value(memory, kFirstChannel), c.first);
    for (int32_t channel = 0; channel < 4; ++channel)
      EXPECT_EQ(Channel(memory, channel, kCasLatency) != kNone, c.read[static_cast<size_t>(channel)]) << channel;
    Tamber_Hardware::ResetProcessWideState();
  }
}

TEST_F(MemoryTest, Zq33ReadsNoTimingsWithoutAWindowBase) {
  struct Case {
    const char* name;
    int failing_register;  // of 0:5.0, or -1
    uint64_t base;
  };
  const Case cases[] = {{"high half unreadable", 0x94, 0x80000000},
                        {"low half unreadable", 0x90, 0x80000000},
                        {"base 0", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(CpuPreset::kHaswellE, 3);
    Tamber_Sim::HedtMemorySetup setup;
    setup.window_base = c.base;
    Tamber_Sim::AttachHedtMemory(machine(), setup);
    // Ordinary memory where the registers would be without a window.
    machine().memory().Poke32((uint64_t{255} << 20) + (20u << 15) + 0x200, 0x12345678);
    // Fails one half of the window base register of device 0:5.0; the "base 0" case fails nothing
    // and leaves the base at 0.
    if (c.failing_register >= 0) machine().faults().FailPciRead(0x0028, c.failing_register);
    Zq33Memory memory;
    for (int32_t channel = 0; channel < 4; ++channel) EXPECT_EQ(Channel(memory, channel, kCasLatency), kNone);
    EXPECT_EQ(Value(memory, kMemoryRatio), 16u);
    machine().faults().Clear();
    // Removes the memory mapped for the poke, so the next case starts without it.
    machine().memory().Unmap(0);
    Tamber_Hardware::ResetProcessWideState();
  }
}

TEST_F(MemoryTest, Zq33DeviceChoiceIsProcessWide) {
  // MSR 0x194 bits 17 to 19 set: devices 21.
  Install(CpuPreset::kHaswellE, 3);
  Zq33Memory first;
  ASSERT_TRUE(first.GetChannelFunctions());
  // The first reader makes the choice: with these MSR bits set, channel 2 lies on device 21.
  EXPECT_EQ((*first.GetChannelFunctions())[2].device, 21u);
  EXPECT_EQ(Channel(first, 2, kCasLatency), 16u);

  // Clear: devices 23.
  machine().processors().FindStoredMsr(0x194)->PokeAll(0);
  Tamber_Sim::HedtMemorySetup setup;
  setup.upper_device = 23;
  // Attaching again with an upper device of 23 puts the channels where the new choice expects
  // them.
  Tamber_Sim::AttachHedtMemory(machine(), setup);
  Zq33Memory second;
  EXPECT_EQ((*second.GetChannelFunctions())[2].device, 23u);
  EXPECT_EQ(Channel(second, 2, kCasLatency), 16u);

  // Unreadable: the earlier choice stands.
  machine().faults().FailMsrRead(0x194);
  Zq33Memory third;
  // With the MSR unreadable, the third reader reuses the second reader's choice of device 23.
  EXPECT_EQ((*third.GetChannelFunctions())[2].device, 23u);

  // Unreadable and never chosen: no timings at all.
  Zq33Memory::ResetDeviceChoiceForTesting();
  Zq33Memory fourth;
  EXPECT_FALSE(fourth.GetChannelFunctions());
  EXPECT_EQ(Channel(fourth, 0, kCasLatency), kNone);
  // Even with no channel functions, the first channel still reads 0.
  EXPECT_EQ(Value(fourth, kFirstChannel), 0u);
}

TEST_F(MemoryTest, Zq33OnBoardsWithTheirOwnBus) {
  Install(CpuPreset::kSkylakeX, 8);
  Tamber_Sim::HedtMemorySetup setup;
  setup.bus100 = true;
  setup.request_bus = 22;
  // On this layout request 0x114 gives ratio 20, and channel 3 lies on function 6.
  setup.request = 0x114;
  Tamber_Sim::AttachHedtMemory(machine(), setup);
  Zq33Memory memory;
  EXPECT_EQ(Value(memory, kMemoryRatio), 20u);
  EXPECT_EQ((*memory.GetChannelFunctions())[3].function, 6u);
  EXPECT_EQ(Channel(memory, 3, kCasLatency), 16u);
}

// Each high-end board as its fixture builds it: the reader finds the
// request register and the channels where that board has them.
TEST_F(MemoryTest, Zq33OnEveryHighEndBoardFixture) {
  // Each high-end board fixture gets a fresh machine, installed and torn down inside the loop.
  for (int board : {7, 8, 9, 10, 18, 19, 20, 21, 22}) {
    SCOPED_TRACE(board);
    Tamber_Sim::BoardFixture(board).Install(machine());
    ASSERT_TRUE(Ring0::Open());
    Zq33Memory memory;
    EXPECT_EQ(Value(memory, kDramClock), 800000u);
    // The fixtures leave every channel at the default timings, so channel 0's cl equals a
    // default-built DramTimings.
    EXPECT_EQ(Channel(memory, 0, kCasLatency), DramTimings().cl);
    Tamber_Hardware::ResetProcessWideState();
    TearDown();
    SetUp();
  }
}

TEST_F(MemoryTest, WithoutTheDriverOnlyTheTypeAndFirstChannelExist) {
  Install(CpuPreset::kSkylakeX, 3);
  Ring0::Close(false);
  Zq33Memory zq33;
  Z170Memory z170;
  // Both readers give the same answers with the driver closed.
  for (IMemory* memory : std::initializer_list<IMemory*>{&zq33, &z170}) {
    EXPECT_EQ(Value(*memory, kMemoryType), 1u);
    EXPECT_EQ(Value(*memory, kFirstChannel), 0u);
    for (int32_t id : {kChannelCount, kDramClock, kMemoryRatio}) EXPECT_EQ(Value(*memory, id), kNone);
    EXPECT_EQ(Channel(*memory, 0, kCasLatency), kNone);
  }
}

TEST_F(MemoryTest, TimingTables) {
  Install(CpuPreset::kSkylake, 3);
  Zq33Memory zq33;
  Z170Memory z170;
  std::vector<uint32_t> ids;
  EXPECT_TRUE(zq33.GetTimingIds(ids));
  // Ids are returned in the reader's display order, not in numeric order. The client list drops 7,
  // 12 and 14 and adds 15 and 16.
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 6, 7, 8, 14, 11, 13, 10, 12, 9}));
  ids.clear();
  EXPECT_TRUE(z170.GetTimingIds(ids));
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 6, 8, 15, 16, 11, 13, 10, 9}));
  // A name is returned only for an id in that reader's own list, and the same id 6 is named
  // differently by the two readers.
  EXPECT_EQ(z170.GetTimingName(7), std::nullopt);
  EXPECT_EQ(z170.GetTimingName(6), "RAS# to CAS# Delay (tRCD/tRP)");
  EXPECT_EQ(zq33.GetTimingName(6), "RAS# to CAS# Delay (tRCD)");
  EXPECT_EQ(zq33.GetTimingName(9), "Refresh Cmd Delay (tRFC)");
  EXPECT_EQ(zq33.GetTimingName(15), std::nullopt);
}

}  // namespace
}  // namespace Tamber::Testing

// The SMBus host controller driver against the simulated controller: its
// discovery, each transaction's register sequence, the failures, and the
// SMBus mutex with the hold flag.
#include "hardware/smbus/smbus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "sim/smbus/host_controller.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware {
namespace {

using Tamber_Platform::INamedMutex;
using Tamber_Platform::WaitResult;
using Tamber_Sim::AccessKind;
using Tamber_Sim::RegisterMapSlave;
using Tamber_Sim::SmbusHostController;
using Trace = std::vector<std::string>;

// The controller's port base: its 16 registers lie at kBase to kBase + 15, the window BusTrace
// keeps.
constexpr uint16_t kBase = 0xEFA0;
constexpr uint8_t kChip = 0x5A;  // a byte-register chip
// No slave is attached at this address, so a transaction to it finds no device.
constexpr uint8_t kNobody = 0x70;

// Counts what is done with the SMBus mutex's handles.
struct MutexCalls {
  // One entry per Wait on the SMBus mutex, in order, with its result, whether or not the mutex was
  // obtained.
  std::vector<WaitResult> waits;
  int releases = 0;
};

// Forwards each call to the wrapped mutex and records it in the shared MutexCalls; the MutexCalls
// is held by reference and must outlive the wrapper, as the fixture's member does.
class CountingMutex final : public INamedMutex {
 public:
  CountingMutex(std::unique_ptr<INamedMutex> inner, MutexCalls& calls) : inner_(std::move(inner)), calls_(calls) {}
  WaitResult Wait(uint32_t timeout_ms) override {
    const WaitResult result = inner_->Wait(timeout_ms);
    calls_.waits.push_back(result);
    return result;
  }
  bool Release() override {
    ++calls_.releases;
    return inner_->Release();
  }
  const std::string& Name() const override { return inner_->Name(); }

 private:
  std::unique_ptr<INamedMutex> inner_;
  MutexCalls& calls_;
};

// Gives the driver the machine's own mutexes, with the SMBus mutex counted and, when
// refuse_bus_mutexes is set, the SMBus and ISA-bus mutexes withheld.
class CountingMutexes final : public Tamber_Platform::IMutexes {
 public:
  CountingMutexes(std::unique_ptr<Tamber_Platform::IMutexes> inner, MutexCalls& calls)
      : inner_(std::move(inner)), calls_(calls) {}
  std::unique_ptr<INamedMutex> Create(const std::string& name) override {
    // Create and Open are both checked, so a refused bus mutex cannot be had by either route.
    return Refused(name) ? nullptr : Wrap(inner_->Create(name));
  }
  std::unique_ptr<INamedMutex> Open(const std::string& name) override {
    return Refused(name) ? nullptr : Wrap(inner_->Open(name));
  }
  // Its text is the reason the status log quotes in ABusMutexThatCannotBeHadLeavesThatBusUnused.
  std::string LastFailure() override { return "a link was planted there"; }

  // Bus mutexes that cannot be had (as when a link was planted in place of
  // a lock file).
  bool refuse_bus_mutexes = false;

 private:
  bool Refused(const std::string& name) const {
    return refuse_bus_mutexes && (name == SMBus::kMutexName || name == Ring0::kIsaBusMutexName);
  }
  std::unique_ptr<INamedMutex> Wrap(std::unique_ptr<INamedMutex> mutex) {
    // A null from the inner set, and every other mutex, passes through unwrapped, so only the
    // SMBus mutex's waits and releases are counted.
    if (!mutex || mutex->Name() != SMBus::kMutexName) return mutex;
    return std::make_unique<CountingMutex>(std::move(mutex), calls_);
  }
  std::unique_ptr<Tamber_Platform::IMutexes> inner_;
  MutexCalls& calls_;
};

class SMBusTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    // The same machine's services, with the mutexes counted.
    auto services = machine().MakeServices();
    auto mutexes = std::make_unique<CountingMutexes>(std::move(services->mutexes), mutex_calls);
    counting_mutexes = mutexes.get();
    services->mutexes = std::move(mutexes);
    Tamber_Platform::Install(std::move(services));
    // The byte chip sits at kChip and the clock chip at SMBus::kBlockAddress, the address the
    // block transfers are sent to.
    host = &Tamber_Sim::AttachSmbusController(machine(), kBase);
    chip = &host->AttachSlave<RegisterMapSlave>(kChip);
    clock_slave = &host->AttachSlave<RegisterMapSlave>(SMBus::kBlockAddress);
    host->SetRecording(true);
    chip->SetRecording(true);
    clock_slave->SetRecording(true);
    // Ring0 must be open before any bus access.
    ASSERT_TRUE(Ring0::Open());
  }

  // The instance, with the log cleared after its construction.
  SMBus& Bus() {
    SMBus* bus = SMBus::GetInstance();
    // Clearing the log after construction keeps discovery's accesses out of BusTrace and
    // PortAccesses.
    machine().log().Clear();
    return *bus;
  }

  // The accesses to the controller's registers, as "W name value" or
  // "R name value".
  Trace BusTrace() {
    // Names for the register offsets; status is 0, control 2, command 3, address 4, data0 5, data1
    // 6, block 7 and aux 13, and the others show as their hex digit.
    static const char* const kNames[16] = {"status", "1",     "control", "command", "address", "data0",
                                           "data1",  "block", "8",       "9",       "A",       "B",
                                           "C",      "aux",   "E",       "F"};
    Trace trace;
    for (const auto& a : machine().log().Entries({AccessKind::kPortRead, AccessKind::kPortWrite})) {
      // Accesses outside the controller's window are left out; a failed access gets " failed"
      // after its value.
      if (a.target < kBase || a.target >= kBase + 16u) continue;
      trace.push_back(Tamber::Text::Format("%s %s %02X%s", a.kind == AccessKind::kPortRead ? "R" : "W",
                                           kNames[a.target - kBase], static_cast<unsigned>(a.value),
                                           a.ok ? "" : " failed"));
    }
    return trace;
  }
  // Counts every port access, not only the controller's, so a zero means no port traffic at all.
  size_t PortAccesses() { return machine().log().Entries({AccessKind::kPortRead, AccessKind::kPortWrite}).size(); }
  uint64_t Now() { return machine().clock().Milliseconds(); }

  MutexCalls mutex_calls;
  CountingMutexes* counting_mutexes = nullptr;
  SmbusHostController* host = nullptr;
  RegisterMapSlave* chip = nullptr;
  RegisterMapSlave* clock_slave = nullptr;
};

// --- Discovery ------------------------------------------------------------------

struct DiscoveryCase {
  const char* name;
  int smbus_function;  // -1: none
  // The dword at config offset 0x08: PCI class 0x0C, subclass 0x05 (SMBus) and programming
  // interface in the top three bytes, revision in the low byte.
  uint32_t class_dword;
  // Written at offset 0x20; bit 0 set marks an I/O BAR.
  uint32_t bar;
  int other_function;  // a function of another class at 0:31.x, -1: none
  bool present;
};

class SMBusDiscoveryTest : public Tamber::Testing::SimulatedMachineTest,
                           public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(SMBusDiscoveryTest, FindsTheControllerInPciSpace) {
  const DiscoveryCase& c = GetParam();
  // Function 4 is taken by an audio-class function (0x040300) in BehindAnotherFunction4, so the
  // SMBus function must be found at 3.
  if (c.other_function >= 0) machine().pci().Add(0, 31, c.other_function).SetClass(0x040300, 0x10);
  if (c.smbus_function >= 0) {
    Tamber_Sim::PciFunction& f = machine().pci().Add(0, 31, c.smbus_function);
    f.Set32(0x08, c.class_dword);
    f.Set32(0x20, c.bar);
  }
  ASSERT_TRUE(Ring0::Open());
  SMBus* bus = SMBus::GetInstance();
  EXPECT_EQ(bus->IsPresent(), c.present);
  // The base is the I/O BAR with bits 0 and 1 and everything above 16 bits cleared: 0xF041 and
  // 0xFFFFF043 both give 0xF040.
  EXPECT_EQ(SMBus::GetBasePort(), c.present ? 0xF040 : 0);
  EXPECT_EQ(SMBus::GetMutex() != nullptr, c.present);
  // The SMBus mutex is made only when a controller is found.
  EXPECT_EQ(machine().mutexes().Exists(SMBus::kMutexName), c.present);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SMBusDiscoveryTest,
    ::testing::Values(DiscoveryCase{"AtFunction4", 4, 0x0C050000, 0xF041, -1, true},
                      DiscoveryCase{"AtFunction3", 3, 0x0C050000, 0xF041, -1, true},
                      DiscoveryCase{"BehindAnotherFunction4", 3, 0x0C050000, 0xF041, 4, true},
                      DiscoveryCase{"AnyRevision", 4, 0x0C0500A1, 0xF041, -1, true},
                      DiscoveryCase{"BaseBitsBeyondThePortCleared", 4, 0x0C050000, 0xFFFFF043, -1, true},
                      DiscoveryCase{"OtherInterface", 4, 0x0C050100, 0xF041, -1, false},
                      DiscoveryCase{"MemoryBar", 4, 0x0C050000, 0xF040, -1, false},
                      DiscoveryCase{"NoFunction", -1, 0, 0, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SMBusTest, NotPresentWhenTheBarCannotBeReadAndThenEveryTransactionFailsWithoutTraffic) {
  // Clears the base port and mutex that persist across instances, so discovery runs again against
  // the failing read.
  SMBus::ResetForTesting();
  // 0x00FC is bus 0, device 31, function 4 in the usual PCI encoding (31 << 3 | 4); the BAR read
  // at 0x20 there fails.
  machine().faults().FailPciRead(0x00FC, 0x20);
  SMBus& bus = Bus();
  EXPECT_FALSE(bus.IsPresent());
  uint8_t byte = 0x77;
  uint16_t word = 0x7777;
  std::vector<uint8_t> block;
  EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
  EXPECT_FALSE(bus.WriteByte(kChip, 0x10, 1));
  EXPECT_FALSE(bus.ReadWord(kChip, 0x10, &word));
  EXPECT_FALSE(bus.WriteWord(kChip, 0x10, 1));
  EXPECT_FALSE(bus.BlockRead(block));
  EXPECT_FALSE(bus.BlockWrite({1}));
  // Failed reads leave the caller's outputs as they were.
  EXPECT_EQ(byte, 0x77);
  EXPECT_EQ(word, 0x7777);
  EXPECT_EQ(PortAccesses(), 0u);
}

// --- Transactions ------------------------------------------------------------------

TEST_F(SMBusTest, ReadByteClearsTheStatusStartsAndPolls) {
  chip->SetByte(0x10, 0x33);
  // The first status poll shows the host busy; the next shows it done.
  host->SetBusyStatusReads(1);
  uint8_t value = 0;
  ASSERT_TRUE(Bus().ReadByte(kChip, 0x10, &value));
  EXPECT_EQ(value, 0x33);
  // The status is cleared with FF and checked idle before anything else; 5B is kChip with the read
  // bit; control 48 starts a byte-data transaction; data0 is read only after the done status.
  EXPECT_EQ(BusTrace(), (Trace{"W status FF", "R status 00", "W address 5B", "W command 10", "W control 48",
                               "R status 41", "R status 42", "R data0 33"}));
  // Byte transactions sleep 1 ms per status poll, so two polls cost 2 ms.
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 2u);
}

TEST_F(SMBusTest, WriteByteStartsWithTheValueAndWaitsForBusyToClear) {
  host->SetBusyStatusReads(2);
  ASSERT_TRUE(Bus().WriteByte(kChip | 1, 0x20, 0x44));  // the read bit is cleared
  // The value goes into data0 before control starts the transaction; the busy bit has to clear
  // before the transaction counts as done.
  EXPECT_EQ(BusTrace(), (Trace{"W status FF", "R status 00", "W address 5A", "W command 20", "W data0 44",
                               "W control 48", "R status 41", "R status 41", "R status 42"}));
  EXPECT_EQ(chip->writes(), (std::vector<RegisterMapSlave::WriteRecord>{
                                {Tamber_Sim::SmbusProtocol::kByteData, 0x20, {0x44}}}));
}

TEST_F(SMBusTest, WordTransactionsSpinOnTheStatusWithoutSleeping) {
  chip->SetWord(0x8B, 0xBEEF);
  host->SetBusyStatusReads(1);
  SMBus& bus = Bus();
  uint16_t value = 0;
  ASSERT_TRUE(bus.ReadWord(kChip, 0x8B, &value));
  EXPECT_EQ(value, 0xBEEF);
  // Control 4C starts a word transaction; data0 carries the low byte (EF) and data1 the high byte
  // (BE).
  EXPECT_EQ(BusTrace(), (Trace{"W status FF", "R status 00", "W address 5B", "W command 8B", "W control 4C",
                               "R status 41", "R status 42", "R data0 EF", "R data1 BE"}));
  machine().log().Clear();
  ASSERT_TRUE(bus.WriteWord(kChip, 0x21, 0x1234));
  EXPECT_EQ(BusTrace(), (Trace{"W status FF", "R status 00", "W address 5A", "W command 21", "W data0 34",
                               "W data1 12", "W control 4C", "R status 41", "R status 42"}));
  EXPECT_EQ(chip->GetWord(0x21), 0x1234);
  // Word transactions poll without sleeping, so the simulated sleep total stays 0.
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 0u);
}

TEST_F(SMBusTest, BlockReadUsesTheBufferAfterItsWaitAndClearsTheStatus) {
  clock_slave->SetBlock(0x2D, {0x10, 0x20, 0x30});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Bus().BlockRead(bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  // Aux 02 is written and control read before the start; control 54 starts the block read; data0
  // then gives the count (3) and block is read that many times; FE is written to the status at the
  // end.
  EXPECT_EQ(BusTrace(), (Trace{"W status FF", "R status 00", "W aux 02", "R control 00", "W address D3",
                               "W command 2D", "W control 54", "R status 42", "R data0 03", "R block 10", "R block 20",
                               "R block 30", "W status FE"}));
  // A block transfer waits 100 ms once and then reads the status a single time instead of polling.
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 100u);
}

TEST_F(SMBusTest, BlockWriteFillsTheBufferThenStarts) {
  ASSERT_TRUE(Bus().BlockWrite({0xA1, 0xA2}));
  // The count goes into data0 and the bytes into block before address D2 (write) and control 54
  // start the transfer.
  EXPECT_EQ(BusTrace(), (Trace{"W status FF", "R status 00", "W data0 02", "W aux 02", "R control 00",
                               "W block A1", "W block A2", "W address D2", "W command 2D", "W control 54",
                               "R status 42", "W status FE"}));
  EXPECT_EQ(clock_slave->GetBlock(0x2D), (std::vector<uint8_t>{0xA1, 0xA2}));
  EXPECT_EQ(machine().clock().SleptMilliseconds(), 100u);
}

// BlockRead needs an empty output vector and BlockWrite 1 to 32 bytes; the refusals happen before
// the mutex is taken, so only the 32-byte write makes a transaction and one wait and release.
TEST_F(SMBusTest, BlockTransfersRefuseBadListsWithoutTouchingTheBus) {
  SMBus& bus = Bus();
  std::vector<uint8_t> not_empty{1};
  EXPECT_FALSE(bus.BlockRead(not_empty));
  EXPECT_FALSE(bus.BlockWrite({}));
  EXPECT_FALSE(bus.BlockWrite(std::vector<uint8_t>(33, 0)));
  EXPECT_TRUE(bus.BlockWrite(std::vector<uint8_t>(32, 0)));
  EXPECT_EQ(not_empty, std::vector<uint8_t>{1});
  EXPECT_EQ(host->transactions().size(), 1u);
  EXPECT_TRUE(mutex_calls.waits.size() == 1 && mutex_calls.releases == 1);
}

// --- Failures ------------------------------------------------------------------------

TEST_F(SMBusTest, AnAbsentDeviceFailsEveryTransactionInsteadOfGivingStaleData) {
  SMBus& bus = Bus();
  // Leftover data registers that a read taking stale data would return.
  host->SetData(0x5E, 0x5E);
  uint8_t byte = 0x11;
  const uint64_t slept = machine().clock().SleptMilliseconds();
  EXPECT_FALSE(bus.ReadByte(kNobody, 0x00, &byte));
  EXPECT_EQ(byte, 0x11);
  EXPECT_EQ(machine().clock().SleptMilliseconds() - slept, 100u);  // polled the full 100 times
  uint16_t word = 0x2222;
  EXPECT_FALSE(bus.ReadWord(kNobody, 0x00, &word));
  EXPECT_EQ(word, 0x2222);
  EXPECT_FALSE(bus.WriteByte(kNobody, 0x00, 1));
  EXPECT_FALSE(bus.WriteWord(kNobody, 0x00, 1));
  // Each transaction let go of the mutex it took.
  EXPECT_EQ(mutex_calls.waits.size(), 4u);
  EXPECT_EQ(mutex_calls.releases, 4);
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(SMBus::kMutexName));
}

TEST_F(SMBusTest, AnInjectedBusErrorFailsTheTransaction) {
  SMBus& bus = Bus();
  chip->SetByte(0x10, 0x99);
  // The chip answers with a bus error until ClearFaults.
  chip->FailBusError();
  uint8_t byte = 0;
  uint16_t word = 0;
  EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
  EXPECT_FALSE(bus.ReadWord(kChip, 0x10, &word));
  EXPECT_FALSE(bus.WriteByte(kChip, 0x10, 1));
  EXPECT_FALSE(bus.WriteWord(kChip, 0x10, 1));
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(word, 0);
  EXPECT_TRUE(chip->writes().empty());
  chip->ClearFaults();
  // The first write of FF to the status clears what the failed transactions left.
  EXPECT_TRUE(bus.ReadByte(kChip, 0x10, &byte));  // the status left behind is cleared first
  EXPECT_EQ(byte, 0x99);
}

TEST_F(SMBusTest, AFailedTransactionIsAFailure) {
  SMBus& bus = Bus();
  chip->SetByte(0x10, 0x99);
  chip->SetWord(0x10, 0x9999);
  uint8_t byte = 0;
  uint16_t word = 0;
  std::vector<uint8_t> block;
  clock_slave->SetBlock(0x2D, {1});
  // Each status failure bit is tried on all six transaction kinds, each armed for the next
  // transaction only.
  for (uint8_t bits : {SmbusHostController::kFailed, SmbusHostController::kBusError}) {
    host->FailNextTransaction(bits);
    EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
    host->FailNextTransaction(bits);
    EXPECT_FALSE(bus.WriteByte(kChip, 0x10, 1));
    host->FailNextTransaction(bits);
    EXPECT_FALSE(bus.ReadWord(kChip, 0x10, &word));
    host->FailNextTransaction(bits);
    EXPECT_FALSE(bus.WriteWord(kChip, 0x10, 1));
    host->FailNextTransaction(bits);
    EXPECT_FALSE(bus.BlockRead(block));
    host->FailNextTransaction(bits);
    EXPECT_FALSE(bus.BlockWrite({1}));
  }
  // None of the failed transactions filled an output or reached a slave's write record.
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(word, 0);
  EXPECT_TRUE(block.empty());
  EXPECT_TRUE(chip->writes().empty());
  EXPECT_TRUE(clock_slave->writes().empty());
}

// A device that keeps the host busy: the transaction times out (100 polls of
// 1 ms for bytes, 100 ms of spinning for words, the 100 ms wait for blocks),
// ends the host's transaction with the kill bit and fails; the next
// transaction finds an idle host and works.
TEST_F(SMBusTest, ATimedOutTransactionIsKilledSoTheNextOneStartsClean) {
  struct Case {
    const char* what;
    bool block;  // the clock chip's block record, else the byte chip
    std::function<bool(SMBus&)> run;
    uint64_t slept_ms;
  };
  const Case cases[] = {
      {"byte read", false, [](SMBus& b) { uint8_t v = 0; return b.ReadByte(kChip, 0x10, &v); }, 100},
      {"byte write", false, [](SMBus& b) { return b.WriteByte(kChip, 0x10, 1); }, 100},
      {"word read", false, [](SMBus& b) { uint16_t v = 0; return b.ReadWord(kChip, 0x10, &v); }, 0},
      {"word write", false, [](SMBus& b) { return b.WriteWord(kChip, 0x10, 1); }, 0},
      {"block read", true, [](SMBus& b) { std::vector<uint8_t> v; return b.BlockRead(v); }, 100},
      {"block write", true, [](SMBus& b) { return b.BlockWrite({1}); }, 100},
  };
  // The clock chip's block, so the block transfers succeed once the stuck fault is spent.
  clock_slave->SetBlock(SMBus::kBlockCommand, {7});
  SMBus& bus = Bus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (c.block ? clock_slave : chip)->FailStuckBusy(RegisterMapSlave::kAnyCommand, 1);
    const uint64_t slept = machine().clock().SleptMilliseconds();
    const uint64_t start = Now();
    EXPECT_FALSE(c.run(bus));
    EXPECT_EQ(machine().clock().SleptMilliseconds() - slept, c.slept_ms);
    // The 100 ms timeout may overrun by at most a tick of the simulated clock.
    EXPECT_GE(Now() - start, 100u);
    EXPECT_LT(Now() - start, 102u);
    EXPECT_EQ(host->status() & SmbusHostController::kBusy, 0) << "the transaction was ended";
    EXPECT_TRUE(c.run(bus)) << "the next transaction runs";
  }
}

// A host left busy must never pass for a finished transaction: after a word
// read that timed out on a slow device, the next write reaches the chip.
TEST_F(SMBusTest, AWriteAfterATimedOutReadReachesTheChip) {
  chip->SetWord(0x8B, 0xBEEF);
  SMBus& bus = Bus();
  // The host reads busy long past the word read's 100 ms of spinning, so that read times out.
  host->SetBusyStatusReads(1'000'000);  // far beyond 100 ms of status reads
  uint16_t word = 0;
  EXPECT_FALSE(bus.ReadWord(kChip, 0x8B, &word));
  EXPECT_EQ(word, 0);
  // The host is idle again; the write must start a real transaction and not be taken as finished
  // from the busy left behind.
  host->SetBusyStatusReads(0);
  ASSERT_TRUE(bus.WriteByte(kChip, 0x20, 0x44));
  EXPECT_EQ(chip->writes(), (std::vector<RegisterMapSlave::WriteRecord>{
                                {Tamber_Sim::SmbusProtocol::kByteData, 0x20, {0x44}}}));
}

// Another agent's transaction in progress: nothing is started over it (a
// start while busy would be lost), nothing of its data is taken for ours,
// and it is not killed.
TEST_F(SMBusTest, AnotherAgentsTransactionInProgressFailsEveryTransactionWithoutTouchingIt) {
  chip->SetWord(0x8B, 0xBEEF);
  SMBus& bus = Bus();
  host->SetBusyStatusReads(1'000'000);
  // The other agent's word read is started by writing the registers directly, not through the
  // driver.
  host->Write(SmbusHostController::kAddress, kChip | 1);
  host->Write(SmbusHostController::kCommand, 0x8B);
  host->Write(SmbusHostController::kControl, 0x4C);  // the other agent's word read
  // Clears the record of that start, so any transaction the driver starts would show in
  // transactions().
  host->ClearTransactions();
  uint16_t word = 0;
  uint8_t byte = 0;
  std::vector<uint8_t> block;
  EXPECT_FALSE(bus.ReadWord(kChip, 0x10, &word));
  EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
  EXPECT_FALSE(bus.WriteByte(kChip, 0x10, 1));
  EXPECT_FALSE(bus.WriteWord(kChip, 0x10, 1));
  EXPECT_FALSE(bus.BlockRead(block));
  EXPECT_FALSE(bus.BlockWrite({1}));
  EXPECT_EQ(word, 0);
  EXPECT_EQ(byte, 0);
  EXPECT_TRUE(block.empty());
  EXPECT_TRUE(host->transactions().empty());
  EXPECT_NE(host->status() & SmbusHostController::kBusy, 0) << "the other agent's transaction still runs";
  EXPECT_TRUE(chip->writes().empty());
}

TEST_F(SMBusTest, AFailedPortReadFailsTheTransaction) {
  SMBus& bus = Bus();
  chip->SetByte(0x10, 0x00);
  uint8_t byte = 0x55;
  // Each fault fails one access at that port: data0 here, then the status, data1 and a block byte.
  machine().faults().FailPortRead(kBase + 5, 1);  // data 0
  EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
  EXPECT_EQ(byte, 0x55);
  machine().faults().FailPortRead(kBase + 0, 1);  // the status
  EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
  uint16_t word = 0x5555;
  machine().faults().FailPortRead(kBase + 6, 1);  // data 1
  EXPECT_FALSE(bus.ReadWord(kChip, 0x10, &word));
  EXPECT_EQ(word, 0x5555);
  std::vector<uint8_t> block;
  clock_slave->SetBlock(0x2D, {1, 2});
  machine().faults().FailPortRead(kBase + 7, 1);  // a block byte
  EXPECT_FALSE(bus.BlockRead(block));
  // A block read that fails partway returns no bytes at all.
  EXPECT_TRUE(block.empty());
  // All four failed transactions released the mutex they took.
  EXPECT_EQ(mutex_calls.releases, 4);
}

TEST_F(SMBusTest, AFailedPortWriteStopsBeforeTheStart) {
  machine().faults().FailPortWrite(kBase + 5, 1);  // data 0
  EXPECT_FALSE(Bus().WriteByte(kChip, 0x10, 0x44));
  // The failed write of data0 comes before control, so no transaction is started.
  EXPECT_TRUE(host->transactions().empty());
}

struct BadBlock {
  const char* name;
  std::vector<uint8_t> bytes;  // what the chip sends
  bool no_ack;
};

class SMBusBlockReadTest : public SMBusTest, public ::testing::WithParamInterface<BadBlock> {};

TEST_P(SMBusBlockReadTest, FailsAndReturnsNoBytes) {
  clock_slave->SetBlock(0x2D, GetParam().bytes);
  if (GetParam().no_ack) clock_slave->FailNoAck();
  // A stale count of 4 in data0: the driver must go by the count the chip sends, so a count of 0
  // or 33 still fails.
  host->SetData(4, 0);  // a stale count
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(Bus().BlockRead(bytes));
  EXPECT_TRUE(bytes.empty());
  // The status is cleared with FE even when the block read fails.
  EXPECT_EQ(BusTrace().back(), "W status FE");
}

INSTANTIATE_TEST_SUITE_P(Cases, SMBusBlockReadTest,
                         ::testing::Values(BadBlock{"NoAcknowledge", {1, 2, 3}, true},
                                           BadBlock{"CountZero", {}, false},
                                           BadBlock{"Count33", std::vector<uint8_t>(33, 1), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SMBusTest, ABlockWriteThatEndsWithAnErrorFails) {
  clock_slave->FailNoAck();
  EXPECT_FALSE(Bus().BlockWrite({1, 2, 3}));
  EXPECT_EQ(BusTrace().back(), "W status FE");
}

// --- The SMBus mutex ---------------------------------------------------------------------

TEST_F(SMBusTest, AMutexHeldByAnotherProgramFailsTheTransactionWithoutTraffic) {
  SMBus& bus = Bus();
  // Held for 150 ms: the first wait times out at 100 ms, and the next wait obtains it after the
  // remaining 50 ms.
  machine().mutexes().HoldByOtherProgram(SMBus::kMutexName, 150);
  uint8_t byte = 0;
  const uint64_t start = Now();
  EXPECT_FALSE(bus.ReadByte(kChip, 0x10, &byte));
  EXPECT_EQ(Now() - start, 100u);
  EXPECT_EQ(PortAccesses(), 0u);
  EXPECT_EQ(mutex_calls.waits, std::vector<WaitResult>{WaitResult::Timeout});
  // A mutex that was not obtained is not released.
  EXPECT_EQ(mutex_calls.releases, 0);
  // 50 ms later the other program lets go within the next wait.
  EXPECT_TRUE(bus.WriteByte(kChip, 0x10, 1));
  EXPECT_EQ(mutex_calls.releases, 1);
}

// A bus lock that cannot be had means that bus is not used: the SMBus is not
// present and the Super I/O work does not go ahead; the status log says why.
TEST_F(SMBusTest, ABusMutexThatCannotBeHadLeavesThatBusUnused) {
  // Ring0 is closed and reset so that reopening asks for the bus mutexes again, now refused.
  Ring0::Close(false);
  Ring0::ResetForTesting();
  counting_mutexes->refuse_bus_mutexes = true;
  ASSERT_TRUE(Ring0::Open());
  EXPECT_FALSE(Ring0::IsaBusGuard(100).ok());

  machine().log().Clear();
  SMBus* bus = SMBus::GetInstance();
  EXPECT_FALSE(bus->IsPresent());
  uint8_t byte = 0;
  EXPECT_FALSE(bus->ReadByte(kChip, 0x10, &byte));
  EXPECT_FALSE(bus->WriteByte(kChip, 0x10, 1));
  // No port is touched once both bus mutexes are refused.
  EXPECT_EQ(PortAccesses(), 0u);
  EXPECT_TRUE(chip->writes().empty());
  const std::string& log = Ring0::GetStatusLog();
  // Each log line quotes the reason from LastFailure.
  EXPECT_NE(log.find("Status: the ISA-bus mutex cannot be had (a link was planted there); the Super I/O chips are "
                     "not used\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Status: the SMBus mutex cannot be had (a link was planted there); the SMBus is not used\n"),
            std::string::npos)
      << log;
}

TEST_F(SMBusTest, AnAbandonedMutexCountsAsObtained) {
  SMBus& bus = Bus();
  machine().mutexes().AbandonByOtherProgram(SMBus::kMutexName);
  EXPECT_TRUE(bus.WriteByte(kChip, 0x10, 1));
  // An abandoned mutex is held by this process afterwards, so the transaction runs and releases it
  // once.
  EXPECT_EQ(mutex_calls.waits, std::vector<WaitResult>{WaitResult::Abandoned});
  EXPECT_EQ(mutex_calls.releases, 1);
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(SMBus::kMutexName));
}

TEST_F(SMBusTest, WithTheHoldFlagTransactionsNeitherWaitNorRelease) {
  SMBus& bus = Bus();
  // Start-up: wait for the mutex without limit and hold it for the run.
  ASSERT_EQ(SMBus::GetMutex()->Wait(Tamber_Platform::kInfinite), WaitResult::Acquired);
  SMBus::SetHoldFlag(true);
  // The counts are reset after the test's own wait, so anything left is the driver's.
  mutex_calls = {};
  uint8_t byte = 0;
  uint16_t word = 0;
  std::vector<uint8_t> block;
  clock_slave->SetBlock(0x2D, {1});
  EXPECT_TRUE(bus.ReadByte(kChip, 0x10, &byte));
  EXPECT_TRUE(bus.WriteByte(kChip, 0x10, 1));
  EXPECT_TRUE(bus.ReadWord(kChip, 0x10, &word));
  EXPECT_TRUE(bus.WriteWord(kChip, 0x10, 1));
  EXPECT_TRUE(bus.BlockRead(block));
  EXPECT_TRUE(bus.BlockWrite({1}));
  // A failed transaction with the flag set does not release either.
  EXPECT_FALSE(bus.ReadByte(kNobody, 0x10, &byte));
  EXPECT_TRUE(mutex_calls.waits.empty());
  EXPECT_EQ(mutex_calls.releases, 0);
  // The count of 1 is the test's own acquire; the driver added no nested one.
  EXPECT_EQ(machine().mutexes().RecursionCount(SMBus::kMutexName), 1u);

  // Deleting and making the instance again does not wait either.
  SMBus::DeleteInstance();
  SMBus::GetInstance();
  EXPECT_TRUE(mutex_calls.waits.empty());

  // Shut-down: clear the flag and let go.
  SMBus::SetHoldFlag(false);
  EXPECT_TRUE(SMBus::GetMutex()->Release());
  EXPECT_FALSE(machine().mutexes().OwnedByThisProcess(SMBus::kMutexName));
}

TEST_F(SMBusTest, GetInstanceBuildsUnderTheMutexAndReleasesItOnlyWhenTaken) {
  SMBus::GetInstance();
  // The first instance is built with no wait, since there is no mutex yet to wait for.
  EXPECT_TRUE(mutex_calls.waits.empty());  // no mutex before the first construction
  SMBus::DeleteInstance();
  EXPECT_NE(SMBus::GetMutex(), nullptr);  // the mutex and the base port stay
  EXPECT_EQ(SMBus::GetBasePort(), kBase);

  SMBus* again = SMBus::GetInstance();
  EXPECT_TRUE(again->IsPresent());
  // A later construction waits on the mutex once and releases it once.
  EXPECT_EQ(mutex_calls.waits, std::vector<WaitResult>{WaitResult::Acquired});
  EXPECT_EQ(mutex_calls.releases, 1);
  // GetInstance returns the existing object without waiting again.
  EXPECT_EQ(SMBus::GetInstance(), again);

  // Another program never lets go: the wait fails, the instance is built all
  // the same, and nothing is released that was not taken.
  SMBus::DeleteInstance();
  // Held with no end, the wait gives Error rather than Timeout.
  machine().mutexes().HoldByOtherProgram(SMBus::kMutexName);
  mutex_calls = {};
  EXPECT_NE(SMBus::GetInstance(), nullptr);
  EXPECT_EQ(mutex_calls.waits, std::vector<WaitResult>{WaitResult::Error});
  EXPECT_EQ(mutex_calls.releases, 0);
}

TEST_F(SMBusTest, ClosingTheComputerDeletesTheInstance) {
  // Opening the computer makes the SMBus instance, and closing it deletes the instance.
  Computer computer(nullptr);
  computer.Open();
  SMBus* bus = SMBus::GetInstance();
  ASSERT_NE(bus, nullptr);
  computer.Close(false);
  EXPECT_NE(SMBus::GetMutex(), nullptr);
  // The mutex and the base port outlive the deleted instance.
  EXPECT_EQ(SMBus::GetBasePort(), kBase);
  mutex_calls = {};
  SMBus::GetInstance();  // a new object, built under the mutex that stayed
  EXPECT_EQ(mutex_calls.waits.size(), 1u);
}

}  // namespace
}  // namespace Tamber_Hardware

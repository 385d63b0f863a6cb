// The simulated SMBus host controller at its registers, and the
// register-map slave that chip models build on.
#include <gtest/gtest.h>

#include "sim/machine.h"
#include "sim/smbus/host_controller.h"

namespace Tamber_Sim {
namespace {

using C = SmbusHostController;

// Drives the simulated SMBus host controller through its registers as a driver would: write
// address, command and control to start a transaction, poll status, then read the data registers
// or the block buffer. The fixture attaches one register-map slave at 0x5A and turns on recording
// in host and slave, so tests can compare the transactions the host ran with the writes the slave
// acknowledged. Register accesses advance the shared virtual clock. The last test attaches a
// controller to a whole machine and reaches it through PCI configuration space and ports.
class SmbusControllerTest : public ::testing::Test {
 protected:
  SmbusControllerTest() : host(&clock) {
    slave = &host.AttachSlave<RegisterMapSlave>(0x5A);
    host.SetRecording(true);
    slave->SetRecording(true);
  }

  // Starts a transaction the way a driver does.
  void Start(uint8_t address, uint8_t command, uint8_t control) {
    // The low address bit selects direction: 0x5B reads from the slave at 0x5A and 0x5A writes to
    // it, as the recorded transaction for 0x71 shows.
    host.Write(C::kAddress, address);
    host.Write(C::kCommand, command);
    // Control goes last, since writing it starts the transaction.
    host.Write(C::kControl, control);
  }

  VirtualClock clock;
  SmbusHostController host;
  RegisterMapSlave* slave = nullptr;
};

TEST_F(SmbusControllerTest, StatusBitsClearByWritingOneAndInUseIsASemaphore) {
  EXPECT_EQ(host.Read(C::kStatus), 0x00);  // in use was clear: this read takes it
  EXPECT_EQ(host.Read(C::kStatus), C::kInUse);
  slave->SetByte(0x10, 0x33);
  Start(0x5B, 0x10, 0x48);
  // Control 0x48 runs a byte-data transaction, which completes at once when no busy reads are
  // configured.
  EXPECT_EQ(host.Read(C::kStatus), C::kInUse | C::kInterrupt);
  host.Write(C::kStatus, C::kInterrupt);  // only the bit written as 1 clears
  EXPECT_EQ(host.Read(C::kStatus), C::kInUse);
  host.Write(C::kStatus, 0xFF);
  EXPECT_EQ(host.status(), 0x00);
}

TEST_F(SmbusControllerTest, BusyLastsTheConfiguredStatusReads) {
  slave->SetWord(0x8B, 0x1234);
  host.SetBusyStatusReads(2);
  // Control 0x4C is word data: the low byte returns in Data0 and the high byte in Data1.
  Start(0x5B, 0x8B, 0x4C);
  // Two status reads show busy, the third shows completion.
  EXPECT_EQ(host.Read(C::kStatus) & (C::kBusy | C::kInterrupt), C::kBusy);
  EXPECT_EQ(host.Read(C::kStatus) & (C::kBusy | C::kInterrupt), C::kBusy);
  EXPECT_EQ(host.data0(), 0x00);  // data appears only when the transfer ends
  EXPECT_EQ(host.Read(C::kStatus) & (C::kBusy | C::kInterrupt), C::kInterrupt);
  EXPECT_EQ(host.Read(C::kData0), 0x34);
  // With this read, eight register accesses have run, three writes to start, three status reads
  // and two data reads, 8000 ns of bus time in all.
  EXPECT_EQ(host.Read(C::kData1), 0x12);
  // Each register access took bus time.
  EXPECT_EQ(clock.Nanoseconds() - VirtualClock::kStartNanoseconds, 8'000u);
}

TEST_F(SmbusControllerTest, ErrorsLeaveTheDataRegistersStale) {
  // Preloads the data registers so failed transfers can be seen to leave them as they were.
  host.SetData(0xAA, 0xBB);
  Start(0x71, 0x00, 0x4C);  // nobody at 0x70
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kDeviceError);
  // One bus error for register 0x10.
  slave->FailBusError(0x10, 1);
  // Writing 0xFE clears every status bit but bit 0 before the next start.
  host.Write(C::kStatus, 0xFE);
  Start(0x5B, 0x10, 0x48);
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kBusError);
  slave->FailNoAck();
  host.Write(C::kStatus, 0xFE);
  Start(0x5B, 0x10, 0x48);
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kDeviceError);
  EXPECT_EQ(host.data0(), 0xAA);
  EXPECT_EQ(host.data1(), 0xBB);
  // Each of the three attempts is recorded, failed ones included; the first splits the read bit
  // out of 0x71.
  EXPECT_EQ(host.transactions().size(), 3u);
  EXPECT_EQ(host.transactions()[0],
            (C::Transaction{0x70, true, SmbusProtocol::kWordData, 0x00, SmbusResponse::kNoAck}));
}

TEST_F(SmbusControllerTest, AStuckSlaveKeepsTheHostBusyUntilKilled) {
  slave->FailStuckBusy(0x10);
  Start(0x5A, 0x10, 0x48);
  // A stuck slave keeps the host busy for as many polls as the driver makes.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(host.Read(C::kStatus) & C::kBusy, C::kBusy);
  host.Write(C::kControl, 0x02);  // kill
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kFailed);
  // The killed write never reaches the slave's log.
  EXPECT_TRUE(slave->writes().empty());
}

TEST_F(SmbusControllerTest, AStartWhileBusyIsLost) {
  slave->SetWord(0x8B, 0x1234);
  host.SetBusyStatusReads(3);
  Start(0x5B, 0x8B, 0x4C);  // someone's word read, still running
  // This start arrives while the word read is busy and is dropped.
  Start(0x5A, 0x20, 0x48);  // a byte write over it
  while ((host.Read(C::kStatus) & C::kBusy) != 0) {
  }
  EXPECT_EQ(host.transactions().size(), 1u);
  EXPECT_TRUE(slave->writes().empty());
  EXPECT_EQ(host.data0(), 0x34);  // the first transaction's data
}

TEST_F(SmbusControllerTest, BlockReadFillsTheBufferAndReadingControlResetsItsIndex) {
  slave->SetBlock(0x2D, {1, 2, 3, 4});
  Start(0x5B, 0x2D, 0x54);  // without the 32-byte buffer: not modelled, failed
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kFailed);
  host.Write(C::kStatus, 0xFE);
  // Aux control bit 0x02 turns on the 32-byte block buffer.
  host.Write(C::kAuxControl, 0x02);
  Start(0x5B, 0x2D, 0x54);
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kInterrupt);
  // Data0 holds the block's byte count.
  EXPECT_EQ(host.Read(C::kData0), 4);
  EXPECT_EQ(host.Read(C::kBlockData), 1);
  EXPECT_EQ(host.Read(C::kBlockData), 2);
  host.Read(C::kControl);
  EXPECT_EQ(host.Read(C::kBlockData), 1);
}

TEST_F(SmbusControllerTest, BlockReadPassesOnTheCountTheSlaveSent) {
  host.Write(C::kAuxControl, 0x02);
  slave->SetBlock(0x2D, std::vector<uint8_t>(40, 7));
  Start(0x5B, 0x2D, 0x54);
  host.Read(C::kStatus);
  // The slave's count of 40, more than the 32-byte buffer, still reaches Data0.
  EXPECT_EQ(host.Read(C::kData0), 40);
}

TEST_F(SmbusControllerTest, BlockWriteSendsTheBufferedCount) {
  host.Write(C::kAuxControl, 0x02);
  host.Write(C::kData0, 3);
  // Reading control rewinds the buffer index so the block writes start at its first byte.
  host.Read(C::kControl);
  // Four bytes are buffered but Data0 asks for 3, so only 9, 8, 7 are sent.
  for (uint8_t b : {9, 8, 7, 6}) host.Write(C::kBlockData, b);
  Start(0x5A, 0x2D, 0x54);
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kInterrupt);
  EXPECT_EQ(slave->GetBlock(0x2D), (std::vector<uint8_t>{9, 8, 7}));
  ASSERT_EQ(slave->writes().size(), 1u);
  EXPECT_EQ(slave->writes()[0], (RegisterMapSlave::WriteRecord{SmbusProtocol::kBlock, 0x2D, {9, 8, 7}}));
  host.Write(C::kStatus, 0xFE);
  host.Write(C::kData0, 33);  // more than the buffer holds
  Start(0x5A, 0x2D, 0x54);
  EXPECT_EQ(host.Read(C::kStatus) & 0x1F, C::kFailed);
}

TEST_F(SmbusControllerTest, SlaveLogsAcknowledgedWritesAndFaultsCountDown) {
  slave->FailNoAck(0x20, 1);
  host.Write(C::kData0, 0x11);
  Start(0x5A, 0x20, 0x48);  // refused once
  host.Write(C::kStatus, 0xFE);
  // The retry is acknowledged and stored.
  Start(0x5A, 0x20, 0x48);
  host.Write(C::kData0, 0x22);
  host.Write(C::kData1, 0x33);
  Start(0x5A, 0x21, 0x4C);
  EXPECT_EQ(slave->GetByte(0x20), 0x11);
  // Word data puts Data0 in the low byte and Data1 in the high: 0x22 and 0x33 give 0x3322.
  EXPECT_EQ(slave->GetWord(0x21), 0x3322);
  EXPECT_EQ(slave->GetByte(0x21), 0x00);  // words are kept apart from bytes
  // The refused first write is absent: the log holds acknowledged writes.
  EXPECT_EQ(slave->writes(), (std::vector<RegisterMapSlave::WriteRecord>{
                                 {SmbusProtocol::kByteData, 0x20, {0x11}},
                                 {SmbusProtocol::kWordData, 0x21, {0x22, 0x33}},
                             }));
}

TEST(SmbusMachine, AttachPutsTheControllerOnTheBusAndInPciSpace) {
  auto m = std::make_shared<Machine>();
  // Port base 0xF040, on function 3 of bus 0, device 31.
  SmbusHostController& host = AttachSmbusController(*m, 0xF040, 3);
  host.AttachSlave<RegisterMapSlave>(0xA0).SetByte(0x02, 0x0C);
  uint32_t value = 0;
  ASSERT_TRUE(m->ReadPci(PciAddress(0, 31, 3), 0x08, 4, value));
  EXPECT_EQ(value & 0xFFFFFF00u, 0x0C050000u);
  ASSERT_TRUE(m->ReadPci(PciAddress(0, 31, 3), 0x20, 4, value));
  // The base address register at 0x20 reads the port base with bit 0 set.
  EXPECT_EQ(value, 0xF041u);
  // Registers sit at offsets from the base: address at +4, command at +3, control at +2, and Data0
  // at +5, read once the byte read of 0xA0 has run.
  m->WritePort(0xF044, 0xA1);
  m->WritePort(0xF043, 0x02);
  m->WritePort(0xF042, 0x48);
  EXPECT_EQ(m->ReadPort(0xF045), 0x0C);
}

}  // namespace
}  // namespace Tamber_Sim

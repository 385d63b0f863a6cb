#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "hardware/driver/ring0.h"
#include "hardware/smbus/smbus.h"
#include "sim/clock/clock_chips.h"
#include "sim/smbus/host_controller.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Sim {

// Chip writes in failure messages: "byte 0x91 = 00" or "block 0x2D = E8 03 ...".
inline void PrintTo(const RegisterMapSlave::WriteRecord& write, std::ostream* out) {
  static const char* const kProtocols[] = {"byte", "word", "block"};
  *out << kProtocols[static_cast<int>(write.protocol)] << " 0x" << std::hex << int{write.command} << " =";
  for (uint8_t byte : write.data) *out << ' ' << int{byte};
  *out << std::dec;
}

}  // namespace Tamber_Sim

namespace Tamber::Testing {

// A simulated machine with its SMBus host controller and the driver open;
// clock chips are attached by each test.
class ClockChipTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    host_ = &Tamber_Sim::AttachSmbusController(machine());
    host_->SetRecording(true);
    ASSERT_TRUE(Ring0::Open());
    // The SMBus object, as the application's start-up makes it: the clocks
    // use the one that exists.
    ASSERT_TRUE(Tamber_Hardware::SMBus::GetInstance()->IsPresent());
  }

  Tamber_Sim::SmbusHostController& host() { return *host_; }

  // The SMBus transactions since the last call, as the controller ran them.
  std::vector<Tamber_Sim::SmbusHostController::Transaction> TakeTransactions() {
    std::vector<Tamber_Sim::SmbusHostController::Transaction> taken = host_->transactions();
    host_->ClearTransactions();
    return taken;
  }

  // A byte-register write, as the chip's write log holds it.
  static Tamber_Sim::RegisterMapSlave::WriteRecord ByteWrite(uint8_t reg, uint8_t value) {
    return {Tamber_Sim::SmbusProtocol::kByteData, reg, {value}};
  }
  static Tamber_Sim::RegisterMapSlave::WriteRecord BlockWrite(std::vector<uint8_t> bytes) {
    return {Tamber_Sim::SmbusProtocol::kBlock, Tamber_Sim::BlockClockChip::kRecordCommand, std::move(bytes)};
  }

 private:
  Tamber_Sim::SmbusHostController* host_ = nullptr;
};

}  // namespace Tamber::Testing

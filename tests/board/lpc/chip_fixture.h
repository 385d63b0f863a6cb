#pragma once

#include <cstdint>
#include <vector>

#include "hardware/driver/ring0.h"
#include "sim/smbus/host_controller.h"
#include "tests/support/simulated_machine.h"

namespace Tamber::Testing {

// A simulated machine with an SMBus host controller and the driver open;
// each test attaches the sensor chips it needs.
class SensorChipTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    host_ = &Tamber_Sim::AttachSmbusController(machine());
    host_->SetRecording(true);
    ASSERT_TRUE(Ring0::Open());
    machine().log().Clear();
  }

  Tamber_Sim::SmbusHostController& host() { return *host_; }

  // The 8-bit addresses of the SMBus transactions run so far, in order.
  std::vector<uint8_t> SmbusAddresses() const {
    std::vector<uint8_t> addresses;
    for (const auto& transaction : host_->transactions()) addresses.push_back(transaction.address);
    return addresses;
  }
  bool Addressed(uint8_t address) const {
    for (const auto& transaction : host_->transactions())
      if (transaction.address == address) return true;
    return false;
  }

  // Port accesses (reads and writes) to `port` since the log was cleared.
  size_t PortAccesses(uint16_t port) {
    size_t count = 0;
    for (const auto& access :
         machine().log().Entries({Tamber_Sim::AccessKind::kPortRead, Tamber_Sim::AccessKind::kPortWrite}))
      if (access.target == port) ++count;
    return count;
  }
  // Every port access, outside the SMBus controller's registers.
  size_t SuperIOPortAccesses() {
    size_t count = 0;
    for (const auto& access :
         machine().log().Entries({Tamber_Sim::AccessKind::kPortRead, Tamber_Sim::AccessKind::kPortWrite}))
      if (access.target < Tamber_Sim::kDefaultSmbusBase ||
          access.target >= Tamber_Sim::kDefaultSmbusBase + Tamber_Sim::SmbusHostController::kPortCount)
        ++count;
    return count;
  }

 private:
  Tamber_Sim::SmbusHostController* host_ = nullptr;
};

}  // namespace Tamber::Testing

#pragma once

#include <memory>

#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "platform/platform.h"
#include "sim/boards/board_fixture.h"
#include "sim/machine.h"

namespace Tamber_Bench {

// A simulated machine of board `model`, installed as the services every
// hardware call reaches, with the driver open. When it ends, every
// process-wide singleton goes back to its start state and the services are
// removed; declare it before what runs on it.
class SimulatedBoard {
 public:
  explicit SimulatedBoard(int model) : fixture_(model) {
    fixture_.Install(*machine_);
    Tamber_Platform::Install(machine_->MakeServices());
    Ring0::Open();
  }
  ~SimulatedBoard() {
    Tamber_Hardware::ResetProcessWideState();
    Tamber_Platform::Uninstall();
  }
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  Tamber_Sim::Machine& machine() { return *machine_; }
  Tamber_Sim::BoardFixture& fixture() { return fixture_; }

 private:
  std::shared_ptr<Tamber_Sim::Machine> machine_ = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Sim::BoardFixture fixture_;
};

}  // namespace Tamber_Bench

#include "tests/support/simulated_machine.h"

#include "hardware/process_state.h"
#include "platform/platform.h"

namespace Tamber::Testing {

void SimulatedMachineTest::SetUp() {
  machine_ = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Platform::Install(machine_->MakeServices());
  // A test that ran without a simulated machine may have left process-wide
  // state behind (an opened driver, a status log): start from nothing.
  Tamber_Hardware::ResetProcessWideState();
}

void SimulatedMachineTest::TearDown() {
  Tamber_Hardware::ResetProcessWideState();
  Tamber_Platform::Uninstall();
  machine_.reset();
}

}  // namespace Tamber::Testing

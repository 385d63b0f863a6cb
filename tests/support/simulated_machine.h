#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "sim/machine.h"

namespace Tamber::Testing {

// Installs a fresh simulated machine for each test and, when the test ends,
// returns every process-wide singleton to its start state and removes the
// services. The machine stays reachable through machine() to set up state,
// inject faults and inspect what happened.
class SimulatedMachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Tamber_Sim::Machine& machine() { return *machine_; }
  std::shared_ptr<Tamber_Sim::Machine> machine_ptr() { return machine_; }

 private:
  std::shared_ptr<Tamber_Sim::Machine> machine_;
};

}  // namespace Tamber::Testing

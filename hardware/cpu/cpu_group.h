#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/cpu/core_topology.h"
#include "hardware/cpu/cpuid.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/model/computer.h"
#include "hardware/model/igroup.h"

namespace Tamber_Hardware {
class ISettings;
class SMBIOS;
}  // namespace Tamber_Hardware

namespace Tamber_Hardware_CPU {

// Keys in the order a 17-bucket hash map of the minimal-standard generator
// visits them: buckets 0 to 16, the key inserted last first within a bucket.
// `keys` are in the order they were first met. Core ids 0 to 7 come out as
// 0, 5, 2, 7, 4, 1, 6, 3.
std::vector<uint32_t> HashMapOrder(const std::vector<uint32_t>& keys);

// The processor group: finds the logical processors, takes a CPUID snapshot
// of each, groups them into packages and cores by their APIC ids and makes
// one processor per package (IntelCPU for Intel, GenericCPU otherwise).
class CPUGroup : public Tamber_Hardware::IGroup {
 public:
  // `smbios` may be null; it is handed on to each Intel processor, the
  // settings store to every processor.
  CPUGroup(Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings);
  ~CPUGroup() override;

  CPUGroup(const CPUGroup&) = delete;
  CPUGroup& operator=(const CPUGroup&) = delete;

  std::vector<Tamber_Hardware::IHardware*> GetHardware() const override;
  // The "CPUID" section.
  void GetReport(std::string& report) override;
  void Close() override {}

  // The packages, each its cores in group order.
  const std::vector<std::unique_ptr<CoreList>>& GetTopology() const { return packages_; }
  const std::vector<std::unique_ptr<GenericCPU>>& GetProcessors() const { return hardware_; }

 private:
  void AppendThread(std::string& report, const CPUID& thread) const;

  std::vector<std::unique_ptr<CPUID>> threads_;      // ascending logical processor
  std::vector<std::unique_ptr<CoreList>> packages_;  // each processor refers to its own
  std::vector<std::unique_ptr<GenericCPU>> hardware_;
};

// The factory the application gives the computer for its processor group.
Tamber_Hardware::Computer::GroupFactory MakeCPUGroupFactory();

}  // namespace Tamber_Hardware_CPU

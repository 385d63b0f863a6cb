// The memory timing readers on the simulated machine: what a construction
// costs in physical dwords and configuration reads (at most 40 dwords for the
// high-end controller, 18 for the client one), and what the once-a-second
// DRAM clock request costs (at most one mailbox exchange or one
// clock-library call).
#include <memory>

#include <benchmark/benchmark.h>

#include "board/memory/z170_memory.h"
#include "board/memory/zq33_memory.h"
#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "platform/platform.h"
#include "sim/clock/clock_library.h"
#include "sim/cpu/presets.h"
#include "sim/machine.h"
#include "sim/smbios/table_builder.h"

namespace {

using Tamber_Sim::AccessKind;

template <class Reader>
void ReadOn(benchmark::State& state, Tamber_Sim::CpuPreset preset) {
  auto machine = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Sim::OcMailbox* mailbox = Tamber_Sim::InstallCpuPreset(*machine, preset);
  if (mailbox) mailbox->SetBaseClockKhz(100000);
  Tamber_Sim::InstallTypicalClockLibrary(machine->clock_library());
  Tamber_Sim::SmbiosTableBuilder tables;
  Tamber_Sim::SmbiosTableBuilder::MemoryDevice module;
  module.size = 8192;
  for (int i = 0; i < 4; ++i) tables.AddMemoryDevice(module);
  tables.AddEnd();
  machine->smbios() = tables.Build();
  Tamber_Platform::Install(machine->MakeServices());
  Ring0::Open();
  {
    uint64_t dwords = 0, config_reads = 0, constructions = 0;
    for (auto _ : state) {
      state.PauseTiming();
      machine->log().Clear();
      state.ResumeTiming();
      Reader reader;
      benchmark::DoNotOptimize(reader);
      state.PauseTiming();
      dwords += machine->log().Entries({AccessKind::kMemoryRead}).size();
      config_reads += machine->log().Entries({AccessKind::kPciRead}).size();
      ++constructions;
      state.ResumeTiming();
    }
    // One DRAM clock request, as a page's timer makes it.
    Reader reader;
    machine->log().Clear();
    const uint32_t library_calls_before = static_cast<uint32_t>(machine->clock_library().call_count());
    uint32_t khz = 0;
    reader.GetValue(Tamber_Hardware_Memory::kDramClock, &khz);
    uint64_t mailbox_writes = 0;
    for (const auto& a : machine->log().Entries({AccessKind::kMsrWrite})) mailbox_writes += a.target == 0x150;
    const double n = constructions ? static_cast<double>(constructions) : 1.0;
    state.counters["dwords_per_construction"] = static_cast<double>(dwords) / n;
    state.counters["config_reads_per_construction"] = static_cast<double>(config_reads) / n;
    // A mailbox read is one exchange of two runs (two requests).
    state.counters["mailbox_exchanges_per_clock_read"] = static_cast<double>(mailbox_writes) / 2.0;
    state.counters["library_calls_per_clock_read"] =
        static_cast<double>(machine->clock_library().call_count() - library_calls_before);
  }
  Tamber_Hardware::ResetProcessWideState();
  Tamber_Platform::Uninstall();
}

void BM_ClientReaderOnCoffeeLake(benchmark::State& state) {
  ReadOn<Tamber_Hardware_Memory::Z170Memory>(state, Tamber_Sim::CpuPreset::kCoffeeLake);
}
void BM_HighEndReaderOnSkylakeX(benchmark::State& state) {
  Tamber_Hardware_Memory::Zq33Memory::ResetDeviceChoiceForTesting();
  ReadOn<Tamber_Hardware_Memory::Zq33Memory>(state, Tamber_Sim::CpuPreset::kSkylakeX);
}

BENCHMARK(BM_ClientReaderOnCoffeeLake);
BENCHMARK(BM_HighEndReaderOnSkylakeX);

}  // namespace

// One full refresh of an Intel processor on the simulated machine: the cost
// of IntelCPU::Update itself (the machine's time is virtual, so the 1 ms
// sleeps before the voltage reads take none), with what it costs the
// hardware as counters per refresh: MSR accesses (next to the fewest the
// shown sensors need: a thermal status and a performance status per core,
// the package's thermal status and uncore ratio), affinity changes and time
// slept. Each processor runs on a host that serves a request on the
// processor it runs on (a driver: the thread is pinned per access) and on
// one that addresses processors (Linux's /dev/cpu/N/msr: no pinning, except
// for the mailbox transaction that must stay on one processor).
//
// BM_RefreshWithSilentClockChip: the refresh on a board whose clock chip
// never acknowledges, with the time each refresh holds the thread (sleeps,
// bus waits and polls of the machine's virtual time) and the SMBus
// transactions it makes (a chip that answers is asked once a core).
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/simulated_board.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "hardware/smbus/smbus.h"
#include "platform/platform.h"
#include "sim/cpu/presets.h"
#include "sim/machine.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/smbus_slave.h"

namespace {

enum class Host { kDriver, kLinux };

void RefreshOn(benchmark::State& state, Tamber_Sim::CpuPreset preset, Tamber_Sim::Numbering numbering, Host host) {
  auto machine = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Sim::InstallCpuPreset(*machine, preset, Tamber_Sim::CpuPresetOptions().WithNumbering(numbering));
  machine->SetAddressesProcessors(host == Host::kLinux);
  machine->log().SetRecording(false);  // counts only, as in a long run
  Tamber_Platform::Install(machine->MakeServices());
  Ring0::Open();
  {
    Tamber::PersistentSettings settings;
    Tamber_Hardware_CPU::CPUGroup group(nullptr, &settings);
    auto& cpu = *group.GetProcessors().at(0);
    const auto cores = static_cast<double>(cpu.GetCoreCount());

    uint64_t msr_accesses = 0, affinity_changes = 0, slept_ms = 0, refreshes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      machine->log().Clear();
      const unsigned changes_before = machine->affinity().ThreadMaskChanges();
      const uint64_t slept_before = machine->clock().SleptMilliseconds();
      state.ResumeTiming();

      cpu.Update();

      state.PauseTiming();
      msr_accesses += machine->log().Count({Tamber_Sim::AccessKind::kMsrRead, Tamber_Sim::AccessKind::kMsrWrite});
      affinity_changes += machine->affinity().ThreadMaskChanges() - changes_before;
      slept_ms += machine->clock().SleptMilliseconds() - slept_before;
      ++refreshes;
      // About a second between refreshes, as the main dialog's timer runs.
      machine->clock().AdvanceMilliseconds(1000);
      state.ResumeTiming();
    }
    const double n = refreshes ? static_cast<double>(refreshes) : 1.0;
    state.counters["msr_accesses_per_refresh"] = static_cast<double>(msr_accesses) / n;
    state.counters["msr_accesses_needed"] = 2 * cores + 2;
    state.counters["affinity_changes_per_refresh"] = static_cast<double>(affinity_changes) / n;
    state.counters["virtual_ms_slept_per_refresh"] = static_cast<double>(slept_ms) / n;
    state.counters["cores"] = cores;
  }
  Tamber_Hardware::ResetProcessWideState();
  Tamber_Platform::Uninstall();
}

void BM_RefreshCoffeeLake(benchmark::State& state) {
  RefreshOn(state, Tamber_Sim::CpuPreset::kCoffeeLake, Tamber_Sim::Numbering::kCoreByCore, Host::kDriver);
}
void BM_RefreshCoffeeLakeOnLinux(benchmark::State& state) {
  RefreshOn(state, Tamber_Sim::CpuPreset::kCoffeeLake, Tamber_Sim::Numbering::kSiblingsApart, Host::kLinux);
}
void BM_RefreshHaswellE(benchmark::State& state) {
  RefreshOn(state, Tamber_Sim::CpuPreset::kHaswellE, Tamber_Sim::Numbering::kCoreByCore, Host::kDriver);
}
void BM_RefreshHaswellEOnLinux(benchmark::State& state) {
  RefreshOn(state, Tamber_Sim::CpuPreset::kHaswellE, Tamber_Sim::Numbering::kSiblingsApart, Host::kLinux);
}

void BM_RefreshWithSilentClockChip(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  Tamber_Bench::SimulatedBoard board(model);
  Tamber_Sim::Machine& machine = board.machine();
  machine.log().SetRecording(false);
  Tamber_Sim::SmbusHostController& host = *board.fixture().smbus();
  dynamic_cast<Tamber_Sim::RegisterMapSlave&>(*host.SlaveAt(0xD2)).FailNoAck();
  Tamber_Hardware::SMBus::GetInstance();  // as the program makes it at start-up
  {
    Tamber::PersistentSettings settings;
    Tamber_Hardware_CPU::CPUGroup group(Tamber_Hardware::SMBIOS::GetInstance(), &settings);
    auto& cpu = *group.GetProcessors().at(0);
    uint64_t blocked_ns = 0, transactions = 0, refreshes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const uint64_t before_ns = machine.clock().Nanoseconds();
      const uint64_t transactions_before = host.transaction_count();
      state.ResumeTiming();

      cpu.Update();

      state.PauseTiming();
      blocked_ns += machine.clock().Nanoseconds() - before_ns;
      transactions += host.transaction_count() - transactions_before;
      ++refreshes;
      machine.clock().AdvanceMilliseconds(1000);
      state.ResumeTiming();
    }
    const double n = refreshes ? static_cast<double>(refreshes) : 1.0;
    state.counters["virtual_ms_blocked_per_refresh"] = static_cast<double>(blocked_ns) / 1e6 / n;
    state.counters["smbus_transactions_per_refresh"] = static_cast<double>(transactions) / n;
    state.counters["cores"] = static_cast<double>(cpu.GetCoreCount());
  }
}

BENCHMARK(BM_RefreshCoffeeLake);
BENCHMARK(BM_RefreshCoffeeLakeOnLinux);
BENCHMARK(BM_RefreshHaswellE);
BENCHMARK(BM_RefreshHaswellEOnLinux);
// A Skylake-X on a board clock chip, a Sandy Bridge-E on the SLG505YC264C.
BENCHMARK(BM_RefreshWithSilentClockChip)->Arg(8)->Arg(30)->Iterations(600);

}  // namespace

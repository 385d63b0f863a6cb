// What reading the board's sensor chips costs on the simulated machine: per
// refresh of each chip, and for one detection, the bus traffic and the time
// slept, as counters beside the least the shown readings need.
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "board/lpc/chip_ids.h"
#include "board/lpc/ec.h"
#include "board/lpc/f718xx.h"
#include "board/lpc/lpcio.h"
#include "board/lpc/smbus_monitors.h"
#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "platform/platform.h"
#include "sim/machine.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/sensor_monitors.h"
#include "sim/superio/superio_chip.h"

namespace {

using Tamber_Sim::AccessKind;

struct Bench {
  std::shared_ptr<Tamber_Sim::Machine> machine = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Sim::SmbusHostController* host = nullptr;

  explicit Bench(bool with_smbus = true) {
    Tamber_Platform::Install(machine->MakeServices());
    if (with_smbus) host = &Tamber_Sim::AttachSmbusController(*machine);
    Ring0::Open();
  }
  ~Bench() {
    Tamber_Hardware::ResetProcessWideState();
    Tamber_Platform::Uninstall();
  }
};

// Runs `work` once per iteration and reports, per run, the port accesses
// outside the SMBus controller, the SMBus transactions and the virtual time
// slept; `needed` is the least number of register reads the readings need.
void Measure(benchmark::State& state, Bench& bench, const std::function<void()>& work, double needed,
             const char* needed_name) {
  uint64_t port_accesses = 0, transactions = 0, slept = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.machine->log().Clear();
    if (bench.host) bench.host->ClearTransactions();
    const uint64_t slept_before = bench.machine->clock().SleptMilliseconds();
    state.ResumeTiming();

    work();

    state.PauseTiming();
    for (const auto& access : bench.machine->log().Entries({AccessKind::kPortRead, AccessKind::kPortWrite}))
      if (access.target < Tamber_Sim::kDefaultSmbusBase ||
          access.target >= Tamber_Sim::kDefaultSmbusBase + Tamber_Sim::SmbusHostController::kPortCount)
        ++port_accesses;
    if (bench.host) transactions += bench.host->transaction_count();
    slept += bench.machine->clock().SleptMilliseconds() - slept_before;
    ++runs;
    bench.machine->clock().AdvanceMilliseconds(1000);
    state.ResumeTiming();
  }
  const double n = runs ? static_cast<double>(runs) : 1.0;
  state.counters["superio_port_accesses"] = static_cast<double>(port_accesses) / n;
  state.counters["smbus_transactions"] = static_cast<double>(transactions) / n;
  state.counters["virtual_ms_slept"] = static_cast<double>(slept) / n;
  state.counters[needed_name] = needed;
}

void BM_FintekRefresh(benchmark::State& state) {
  Bench bench;
  Tamber_Sim::AttachFintekChip(*bench.machine, 0x2E, 0x0290);
  Tamber_Hardware_LPC::F718XX chip(Tamber_Hardware_LPC::kChipF71889AD, 0x0290, 0x2E, 0x2F);
  // 9 voltages, 3 temperatures, 3 fans of two bytes: 18 registers, an index
  // write and a data read each.
  Measure(state, bench, [&] { chip.Update(); }, 18 * 2, "needed_port_accesses");
}

void BM_EmbeddedControllerRefresh(benchmark::State& state) {
  Bench bench;
  Tamber_Sim::SuperIOChip& sim = Tamber_Sim::AttachSuperIOChip(*bench.machine, 0x4E, 0xFF, 0xFF);
  sim.EnableEmbeddedController();
  Tamber_Hardware_LPC::EC chip;
  // 63 RAM bytes of 11 window writes and a read each. Board 0 shows 14
  // voltages, 3 temperatures and 8 fans: 47 bytes.
  Measure(state, bench, [&] { chip.Update(); }, 47 * 12, "needed_port_accesses");
}

void BM_BoardMonitorRefresh(benchmark::State& state) {
  Bench bench;
  bench.host->AttachSlave<Tamber_Sim::BoardMonitorChip>(0x50);
  Tamber_Hardware_LPC::Zq16 chip;
  Measure(state, bench, [&] { chip.Update(); }, 3 * 2, "needed_smbus_transactions");
}

void BM_Lpc1224Refresh(benchmark::State& state) {
  Bench bench;
  bench.host->AttachSlave<Tamber_Sim::Lpc1224MonitorChip>(0x92);
  Tamber_Hardware_LPC::LPC122x chip;
  Measure(state, bench, [&] { chip.Update(); }, 8 * 2, "needed_smbus_transactions");
}

void BM_Nct7802yRefresh(benchmark::State& state) {
  Bench bench;
  bench.host->AttachSlave<Tamber_Sim::Nct7802yChip>(0x58);
  Tamber_Hardware_LPC::NCT7802Y chip(0x58);
  // Five voltage pairs and three fans; the read of 0x13 is the one extra.
  Measure(state, bench, [&] { chip.Update(); }, 5 * 2 + 3, "needed_smbus_transactions");
}

// Detection on a board without any sensor chip (board model 1: every probe
// but the embedded controller's runs).
void BM_DetectionNothingFound(benchmark::State& state) {
  Bench bench;
  Measure(state, bench, [] { Tamber_Hardware_LPC::LPCIO detector(1); }, 0, "chips");
}

// The same without an SMBus controller: no transaction runs, and what is
// slept is the NCT7802Y probe's own pauses (two failed bank-register reads
// of 100 ms at each of its two addresses).
void BM_DetectionNothingFoundNoSmbus(benchmark::State& state) {
  Bench bench(false);
  Measure(state, bench, [] { Tamber_Hardware_LPC::LPCIO detector(1); }, 0, "chips");
}

// Detection on a board with a Fintek chip, the board monitor and two
// NCT7802Y.
void BM_DetectionFullBoard(benchmark::State& state) {
  Bench bench;
  Tamber_Sim::AttachFintekChip(*bench.machine, 0x2E, 0x0290);
  bench.host->AttachSlave<Tamber_Sim::BoardMonitorChip>(0x50);
  bench.host->AttachSlave<Tamber_Sim::Nct7802yChip>(0x58);
  bench.host->AttachSlave<Tamber_Sim::Nct7802yChip>(0x5A);
  Measure(state, bench, [] { Tamber_Hardware_LPC::LPCIO detector(3); }, 4, "chips");
}

// Board model 0: the two Super I/O pairs and the embedded controller.
void BM_DetectionBoard0(benchmark::State& state) {
  Bench bench;
  Tamber_Sim::FintekChip fintek = Tamber_Sim::AttachFintekChip(*bench.machine, 0x4E, 0x0290, 0x01);
  fintek.config.EnableEmbeddedController();
  Measure(state, bench, [] { Tamber_Hardware_LPC::LPCIO detector(0); }, 2, "chips");
}

BENCHMARK(BM_FintekRefresh);
BENCHMARK(BM_EmbeddedControllerRefresh);
BENCHMARK(BM_BoardMonitorRefresh);
BENCHMARK(BM_Lpc1224Refresh);
BENCHMARK(BM_Nct7802yRefresh);
BENCHMARK(BM_DetectionNothingFound);
BENCHMARK(BM_DetectionNothingFoundNoSmbus);
BENCHMARK(BM_DetectionFullBoard);
BENCHMARK(BM_DetectionBoard0);

}  // namespace

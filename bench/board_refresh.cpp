// One refresh of every simulated board's sensor chips, as the main dialog's
// timer runs it: each board sensor hardware reads its chip and converts its
// readings. The counters give what the hardware costs per refresh (SMBus
// transactions, Super I/O port accesses, time slept) next to the minimum the
// shown sensors need: one SMBus byte transaction per byte of data on the
// SMBus monitors, one index write and one data read per Fintek register, and
// six port accesses per byte through the embedded controller's window
// (address low, address high, data: a select and an access each).
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/simulated_board.h"
#include "board/lpc/chip_ids.h"
#include "board/mainboard/mainboard.h"
#include "board/mainboard/superio_hardware.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/isensor.h"
#include "hardware/process_state.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "platform/platform.h"
#include "sim/boards/board_fixture.h"
#include "sim/machine.h"
#include "sim/smbus/host_controller.h"

namespace {

using Tamber_Hardware::SensorType;
using namespace Tamber_Hardware_LPC;

struct Minimum {
  double smbus = 0;
  double ports = 0;
};

// What the shown sensors of one chip need at least.
Minimum MinimumFor(const Tamber_Hardware_Mainboard::SuperIOHardware& hardware) {
  double voltages = 0, temperatures = 0, fans = 0;
  for (const Tamber_Hardware::ISensor* sensor : hardware.GetSensors()) {
    if (sensor->GetSensorType() == SensorType::Voltage) ++voltages;
    if (sensor->GetSensorType() == SensorType::Temperature) ++temperatures;
    if (sensor->GetSensorType() == SensorType::Fan) ++fans;
  }
  Minimum m;
  switch (hardware.GetChip()->GetChip()) {
    case kChipEmbeddedController: m.ports = 6 * (2 * voltages + temperatures + 2 * fans); break;
    case kChipFintekRevision1:
    case kChipF71889AD: m.ports = 2 * (voltages + temperatures + 2 * fans); break;
    default: m.smbus = 2 * voltages + 2 * fans; break;  // NCT7802Y, board monitor, LPC1224
  }
  return m;
}

bool IsSuperIOPort(uint64_t port) {
  return (port >= 0x2E && port <= 0x2F) || (port >= 0x4E && port <= 0x4F) || (port >= 0x0A05 && port <= 0x0A06);
}

void BM_BoardRefresh(benchmark::State& state) {
  const int model = static_cast<int>(state.range(0));
  Tamber_Bench::SimulatedBoard board(model);
  Tamber_Sim::Machine* machine = &board.machine();
  Tamber_Sim::BoardFixture& fixture = board.fixture();
  {
    Tamber::PersistentSettings settings;
    Tamber_Hardware_Mainboard::Mainboard mainboard(Tamber_Hardware::SMBIOS::GetInstance(), &settings);
    Minimum minimum;
    double shown = 0;
    for (Tamber_Hardware::IHardware* sub : mainboard.GetSubHardware()) {
      const auto& hardware = dynamic_cast<const Tamber_Hardware_Mainboard::SuperIOHardware&>(*sub);
      const Minimum m = MinimumFor(hardware);
      minimum.smbus += m.smbus;
      minimum.ports += m.ports;
      shown += static_cast<double>(hardware.GetSensors().size());
    }

    uint64_t transactions = 0, ports = 0, slept_ms = 0, refreshes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      machine->log().Clear();
      fixture.smbus()->ClearTransactions();
      const uint64_t slept_before = machine->clock().SleptMilliseconds();
      state.ResumeTiming();

      for (Tamber_Hardware::IHardware* sub : mainboard.GetSubHardware()) sub->Update();

      state.PauseTiming();
      transactions += fixture.smbus()->transaction_count();
      for (const Tamber_Sim::Access& access :
           machine->log().Entries({Tamber_Sim::AccessKind::kPortRead, Tamber_Sim::AccessKind::kPortWrite})) {
        if (IsSuperIOPort(access.target)) ++ports;
      }
      slept_ms += machine->clock().SleptMilliseconds() - slept_before;
      ++refreshes;
      machine->clock().AdvanceMilliseconds(1000);
      state.ResumeTiming();
    }
    const double n = refreshes ? static_cast<double>(refreshes) : 1.0;
    state.counters["smbus_transactions"] = static_cast<double>(transactions) / n;
    state.counters["smbus_minimum"] = minimum.smbus;
    state.counters["superio_port_accesses"] = static_cast<double>(ports) / n;
    state.counters["superio_port_minimum"] = minimum.ports;
    state.counters["virtual_ms_slept"] = static_cast<double>(slept_ms) / n;
    state.counters["shown_sensors"] = shown;
  }
}

BENCHMARK(BM_BoardRefresh)->DenseRange(0, Tamber_Sim::BoardFixture::kModelCount - 1)->Iterations(20);

}  // namespace

// One voltage write through each kind of regulator control on the simulated
// SMBus: the cost of SetSoftwareValue itself, with the bus transactions it
// runs and the virtual time it sleeps as counters, next to the transactions
// the chip's protocol needs at least (the register writes and the reads
// whose values the writes depend on).
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "board/controls/chl_controls.h"
#include "board/controls/ir_controls.h"
#include "board/controls/isl_controls.h"
#include "board/controls/offset_dac_controls.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/hardware.h"
#include "hardware/model/sensor.h"
#include "hardware/process_state.h"
#include "hardware/settings/persistent_settings.h"
#include "platform/platform.h"
#include "sim/machine.h"
#include "sim/regulators/chl_regulator.h"
#include "sim/regulators/f72262_dac.h"
#include "sim/regulators/ir35204_regulator.h"
#include "sim/regulators/ir_vid_regulator.h"
#include "sim/regulators/isl_regulator.h"
#include "sim/regulators/up1816p_dac.h"
#include "sim/smbus/host_controller.h"

namespace {

class BenchHardware final : public Tamber_Hardware::Hardware {
 public:
  explicit BenchHardware(Tamber_Hardware::ISettings* settings)
      : Hardware("Board", Tamber_Hardware::Identifier({"lpc", "board"}), settings) {}
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::SuperIO; }
  void Update() override {}
};

using Factory = std::function<std::unique_ptr<Tamber_Hardware::IControl>(
    Tamber_Sim::SmbusHostController&, const Tamber_Hardware::Sensor&, Tamber_Hardware::ISettings*)>;

void WriteThrough(benchmark::State& state, const Factory& make, float low, float high, double minimum) {
  auto machine = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Sim::SmbusHostController& host = Tamber_Sim::AttachSmbusController(*machine);
  machine->log().SetRecording(false);  // as a simulated run: nothing reads the requests here
  Tamber_Platform::Install(machine->MakeServices());
  Ring0::Open();
  {
    Tamber::PersistentSettings settings;
    BenchHardware hardware(&settings);
    Tamber_Hardware::Sensor sensor("Vcore", 0, Tamber_Hardware::SensorType::Voltage, &hardware, &settings);
    auto control = make(host, sensor, &settings);
    uint64_t transactions = 0, slept_ms = 0, writes = 0;
    bool flip = false;
    for (auto _ : state) {
      state.PauseTiming();
      host.ClearTransactions();
      const uint64_t slept_before = machine->clock().SleptMilliseconds();
      flip = !flip;
      state.ResumeTiming();

      benchmark::DoNotOptimize(control->SetSoftwareValue(flip ? low : high));

      state.PauseTiming();
      transactions += host.transaction_count();
      slept_ms += machine->clock().SleptMilliseconds() - slept_before;
      ++writes;
      state.ResumeTiming();
    }
    const double n = writes ? static_cast<double>(writes) : 1.0;
    state.counters["smbus_transactions"] = static_cast<double>(transactions) / n;
    state.counters["minimum_transactions"] = minimum;
    state.counters["virtual_ms_per_write"] = static_cast<double>(slept_ms) / n;
  }
  Tamber_Hardware::ResetProcessWideState();
  Tamber_Platform::Uninstall();
}

void BM_CHL8325A(benchmark::State& state) {
  // 0xC0, VID, extension, enable.
  WriteThrough(
      state,
      [](auto& host, const auto& sensor, auto* settings) {
        host.template AttachSlave<Tamber_Sim::ChlRegulator>(0x64);
        return std::make_unique<Tamber_Hardware_LPC::CHL8325A>(sensor, settings);
      },
      1.3f, 1.4f, 4);
}
BENCHMARK(BM_CHL8325A);

void BM_IR35201(benchmark::State& state) {
  // The flag register read and written, the VID register.
  WriteThrough(
      state,
      [](auto& host, const auto& sensor, auto* settings) {
        host.template AttachSlave<Tamber_Sim::Ir35204Regulator>(0x60);
        return std::make_unique<Tamber_Hardware_LPC::IR35201>(sensor, settings, 0x60, 700, 1600, 5, 1050, 0, 2, 0);
      },
      1.05f, 1.055f, 3);
}
BENCHMARK(BM_IR35201);

void BM_IR3570B(benchmark::State& state) {
  // 0xE4 read and written, 0x3D, low and high registers; the low register's
  // old value is read as well, to put it back after a failed high write.
  WriteThrough(
      state,
      [](auto& host, const auto& sensor, auto* settings) {
        host.template AttachSlave<Tamber_Sim::IrVidRegulator>(0x64, Tamber_Sim::Ir3570bLoop1(25),
                                                              Tamber_Sim::kIr3570bLoop2);
        return std::make_unique<Tamber_Hardware_LPC::IR3570B>(sensor, settings, 0x64, 800, 2000, 1200, 25, 1);
      },
      1.2f, 1.3f, 5);
}
BENCHMARK(BM_IR3570B);

void BM_ISL95138Trim(benchmark::State& state) {
  // PAGE, 0xF0 read, cleared, VOUT_TRIM, VOUT_COMMAND, 0xF0 final.
  WriteThrough(
      state,
      [](auto& host, const auto& sensor, auto* settings) {
        host.template AttachSlave<Tamber_Sim::IslRegulator>(0xC6);
        return std::make_unique<Tamber_Hardware_LPC::ISL95138>(sensor, settings, 0xC6, -500, 500, 10, 0, 10, 1,
                                                               Tamber_Hardware_LPC::ISL95138::kVoutTrimChoice);
      },
      -0.05f, 0.05f, 6);
}
BENCHMARK(BM_ISL95138Trim);

void BM_F72262(benchmark::State& state) {
  // The channel register: the code comes from the table built once.
  WriteThrough(
      state,
      [](auto& host, const auto& sensor, auto* settings) {
        host.template AttachSlave<Tamber_Sim::F72262Dac>(0x6A);
        return std::make_unique<Tamber_Hardware_LPC::F72262>(sensor, settings, 0x6A, 2, 1200, 3000, 1200, 2490);
      },
      1.3f, 2.8f, 1);
}
BENCHMARK(BM_F72262);

void BM_UP1816P(benchmark::State& state) {
  WriteThrough(
      state,
      [](auto& host, const auto& sensor, auto* settings) {
        host.template AttachSlave<Tamber_Sim::Up1816pDac>(0x22);
        return std::make_unique<Tamber_Hardware_LPC::UP1816P>(sensor, settings, 0x22, 1, 900, 1400, 1050, 0);
      },
      0.95f, 1.35f, 1);
}
BENCHMARK(BM_UP1816P);

}  // namespace

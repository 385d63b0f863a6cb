// The LED controller on a simulated board: what detection, reading the state
// and writing a new one cost in SMBus transactions and in time slept on the
// user-interface thread (the machine's time is virtual, so the sleeps take
// none here, but they are counted: each byte transaction polls at least
// once, 1 ms). The minimum a state needs: 5 reads; a new state: 7 payload
// writes (mode, three colour bytes, parameter, the commit pair), plus 4
// unlock-and-lock sections of 3 writes and 2 reads each: 27. A controller
// that never answers costs 10 attempts of a full byte read and 50 ms each.
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/simulated_board.h"
#include "board/led/brim_led_ctrl.h"
#include "board/led/brim_led_protocol.h"
#include "hardware/driver/ring0.h"
#include "hardware/process_state.h"
#include "hardware/smbus/smbus.h"
#include "platform/platform.h"
#include "sim/boards/board_fixture.h"
#include "sim/smbus/led_controller.h"
#include "sim/machine.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/smbus_slave.h"

namespace {

enum class Work { kDetect, kGetState, kSetState, kDetectSilent };

void Led(benchmark::State& state, Work work) {
  Tamber_Bench::SimulatedBoard board(8);
  Tamber_Sim::Machine* machine = &board.machine();
  Tamber_Sim::BoardFixture& fixture = board.fixture();
  machine->log().SetRecording(false);  // as a simulated run: nothing reads the requests here
  Tamber_Hardware::SMBus::GetInstance();
  Tamber_Sim::RegisterMapSlave* led = fixture.led();
  if (work == Work::kDetectSilent) led->FailNoAck();
  {
    Control::BrimLedCtrl ctrl;
    uint64_t transactions = 0, slept_ms = 0, runs = 0;
    uint32_t mode = 0, colour = 0;
    uint8_t parameter = 0;
    for (auto _ : state) {
      fixture.smbus()->ClearTransactions();
      const uint64_t slept_before = machine->clock().SleptMilliseconds();
      switch (work) {
        case Work::kDetect:
        case Work::kDetectSilent: {
          Control::BrimLedCtrl detected;
          benchmark::DoNotOptimize(detected.IsPresent());
          break;
        }
        case Work::kGetState:
          benchmark::DoNotOptimize(ctrl.GetState(&mode, &colour, &parameter));
          break;
        case Work::kSetState:
          benchmark::DoNotOptimize(ctrl.SetState(5, 0x0000FF00, 4));
          break;
      }
      transactions += fixture.smbus()->transaction_count();
      slept_ms += machine->clock().SleptMilliseconds() - slept_before;
      ++runs;
    }
    const double n = runs ? static_cast<double>(runs) : 1.0;
    state.counters["smbus_transactions"] = static_cast<double>(transactions) / n;
    state.counters["virtual_ms_slept"] = static_cast<double>(slept_ms) / n;
  }
}

void BM_LedDetect(benchmark::State& state) { Led(state, Work::kDetect); }
void BM_LedGetState(benchmark::State& state) { Led(state, Work::kGetState); }
void BM_LedSetState(benchmark::State& state) { Led(state, Work::kSetState); }
// A controller that never answers: what the LED page's construction costs.
void BM_LedDetectNeverAnswers(benchmark::State& state) { Led(state, Work::kDetectSilent); }

BENCHMARK(BM_LedDetect);
BENCHMARK(BM_LedGetState);
BENCHMARK(BM_LedSetState);
BENCHMARK(BM_LedDetectNeverAnswers)->Iterations(20);

}  // namespace

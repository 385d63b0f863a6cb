// One tick of a shown page, as the program runs it on a simulated board: the
// main dialog's refresh of the model (not timed), then the page's own display
// timer, which fills its texts from the model. With the board's readings
// held at one step nothing the page shows changes, and the counter gives the
// allocations of the page's refresh per tick; with them drifting, what
// changing readings cost.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/simulated_board.h"
#include "app/cpu_page.h"
#include "app/monitoring_page.h"
#include "app/profile.h"
#include "app/update_visitor.h"
#include "board/mainboard/mainboard.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/process_state.h"
#include "hardware/settings/persistent_settings.h"
#include "platform/platform.h"
#include "sim/boards/board_fixture.h"
#include "sim/boards/board_sensors.h"
#include "sim/machine.h"
#include "ui/testing.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

enum class Readings { kHeld, kDrifting };

template <class Page>
void PageTick(benchmark::State& state, Readings readings) {
  const int model = static_cast<int>(state.range(0));
  Tamber_Bench::SimulatedBoard board(model);
  Tamber_Sim::BoardFixture& fixture = board.fixture();
  Tamber_UI::Testing::EnsureApplication();
  {
    auto owned = std::make_unique<Tamber::PersistentSettings>();
    Tamber::PersistentSettings* settings = owned.get();
    Tamber_Hardware::Computer computer(std::move(owned));
    computer.SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
    computer.SetMainboardGroupFactory(Tamber_Hardware_Mainboard::MakeMainboardGroupFactory([](std::string_view) {}));
    Orlo_Utility::CProfile profile(&computer, settings, [](Tamber_Hardware::IHardware& hardware) {
      auto* mainboard = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(&hardware);
      return mainboard ? mainboard->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
    });
    computer.Open();
    computer.SetCPUEnabled(true);
    computer.SetMainboardEnabled(true);
    Tamber_GUI::UpdateVisitor visitor;
    computer.Accept(&visitor);

    Page page(&profile);
    Tamber_UI::Testing::CreateModeless(page);
    page.PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE);
    Tamber_UI::Testing::ProcessPostedMessages();
    Tamber_Sim::BoardSensorSet* sensors = fixture.sensors();
    const uint64_t held = sensors ? sensors->step() : 0;
    auto refresh = [&] {
      if (sensors && readings == Readings::kHeld) sensors->Apply(held);
      computer.Accept(&visitor);
    };
    // The held readings shown (the processor's clocks take two refreshes).
    for (int i = 0; i < 2; ++i) {
      refresh();
      Tamber_UI::Testing::FireTimer(page, Page::kTimer);
    }

    uint64_t allocations = 0, ticks = 0;
    for (auto _ : state) {
      state.PauseTiming();
      refresh();
      const uint64_t before = g_allocations.load();
      state.ResumeTiming();

      Tamber_UI::Testing::FireTimer(page, Page::kTimer);

      state.PauseTiming();
      allocations += g_allocations.load() - before;
      ++ticks;
      state.ResumeTiming();
    }
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks ? ticks : 1);
    page.DestroyWindow();
    computer.Close(false);
  }
}

void BM_MonitoringTick(benchmark::State& state, Readings readings) { PageTick<CMonitoring>(state, readings); }
void BM_CpuTick(benchmark::State& state, Readings readings) { PageTick<CCpu>(state, readings); }

BENCHMARK_CAPTURE(BM_MonitoringTick, held, Readings::kHeld)->Arg(0)->Arg(10)->Arg(13)->Iterations(200);
BENCHMARK_CAPTURE(BM_MonitoringTick, drifting, Readings::kDrifting)->Arg(0)->Iterations(200);
BENCHMARK_CAPTURE(BM_CpuTick, held, Readings::kHeld)->Arg(0)->Iterations(200);

}  // namespace

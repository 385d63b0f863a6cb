// The CPU page on simulated boards and on this machine.

#include <sched.h>

#include <gtest/gtest.h>

#include "app/cpu_page.h"
#include "app/info_format.h"
#include "common/text.h"
#include "hardware/cpu/cpuid.h"
#include "hardware/model/isensor.h"
#include "hardware/process_state.h"
#include "platform/linux/mutexes.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "tests/app/page_fixture.h"
#include "tests/support/temp_dir.h"

namespace Tamber_App_Testing {
namespace {

using Tamber::Text::Format;
using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;
using Tamber_Sim::CpuPreset;

// Adds helpers on top of PageTest for measuring clocks and for finding one of the processor's
// sensors.
class CpuPageTest : public PageTest {
 protected:
  // Two refreshes a virtual second apart, so the clocks are measured.
  void RefreshTwice() {
    for (int tick = 0; tick < 2; ++tick) {
      // The sleep goes through the platform's clock, which the fixture simulates, so the test does
      // not wait a real second.
      Tamber_Platform::Time().Sleep(1000);
      Refresh();
    }
  }
  // Returns the first processor sensor whose type and index both match, or nullptr when none does.
  ISensor* ProcessorSensor(SensorType type, int index) {
    for (ISensor* sensor : cpu()->GetSensors())
      if (sensor->GetSensorType() == type && sensor->GetIndex() == index) return sensor;
    return nullptr;
  }
};

// One board to show; board picks the simulated board, and logo is the bitmap id the page must
// show.
struct IdentityCase {
  int board;
  std::optional<CpuPreset> cpu;  // in place of the board's own
  const char* processor_version;  // the SMBIOS text with that processor
  std::vector<std::string> texts;  // 1101 to 1114, then 1120 to 1127, 1129, 1130
  int logo;
};

TEST_F(CpuPageTest, ShowsTheIdentificationOfEachProcessor) {
  const IdentityCase cases[] = {
      // Coffee Lake on a Z390 board (CPUID and MSRs recorded on a real i7-8700K).
      {0, {}, nullptr,
       {"Intel Core i7-8700K", "Coffee Lake", "95 W", "Socket 1151 LGA", "14 nm", "", "100.0 °C",
        "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz", "6", "E", "A", "6", "9E", "U0",
        "6 x 32 KBytes", "8-way", "6 x 32 KBytes", "8-way", "6 x 256 KBytes", "4-way", "12 MBytes", "16-way",
        "6", "12"},
       Tamber_Resources::IDB_CPU_I7},
      // Skylake-X on an X299 board: a 1 MiB level 2 and an 11-way 8.25 MiB
      // level 3, and the high-end i7 logo.
      {7, {}, nullptr,
       {"Intel Core i7-7800X", "Skylake-X", "122 W", "Socket 2066 LGA", "14 nm", "", "100.0 °C",
        "Intel(R) Core(TM) i7-7800X CPU @ 3.50GHz", "6", "5", "4", "6", "55", "H0",
        "6 x 32 KBytes", "8-way", "6 x 32 KBytes", "8-way", "6 x 1 MBytes", "16-way", "8.250 MBytes", "11-way",
        "6", "12"},
       Tamber_Resources::IDB_CPU_I7_X},
      // Haswell-E on an X99 board.
      {18, CpuPreset::kHaswellE, "Intel(R) Core(TM) i7-5820K CPU @ 3.30GHz",
       {"Intel Core i7-5820K", "Haswell-E/EP", "140 W", "Socket 2011-3 LGA", "22 nm", "", "94.0 °C",
        "Intel(R) Core(TM) i7-5820K CPU @ 3.30GHz", "6", "F", "2", "6", "3F", "M0",
        "6 x 32 KBytes", "8-way", "6 x 32 KBytes", "8-way", "6 x 256 KBytes", "8-way", "15 MBytes", "20-way",
        "6", "12"},
       Tamber_Resources::IDB_CPU_I7},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.board);
    // The lambda changes the board's description only for the fields a case sets, so the first two
    // cases keep their board's own processor.
    UseBoard(c.board, [&c](Tamber_Sim::BoardDescription& d) {
      if (c.cpu) d.cpu = *c.cpu;
      if (c.processor_version) d.processor_version = c.processor_version;
    });
    auto page = MakePage<CCpu>();
    // The texts are gathered in the same order as IdentityCase::texts, so the sixth one is field
    // 1106, the still-empty core voltage.
    std::vector<std::string> shown = Texts(*page, 1101, 1114);
    for (const std::string& text : Texts(*page, 1120, 1127)) shown.push_back(text);
    shown.push_back(page->GetDlgItemText(1129));
    shown.push_back(page->GetDlgItemText(1130));
    // Core Voltage (1106) is filled by the timer.
    EXPECT_EQ(shown, c.texts);
    EXPECT_EQ(page->GetDlgItem(1116).GetBitmap(), c.logo);
    // The logo, at its bitmap's own size, stays clear of every field.
    const Tamber_UI::Rect logo = page->GetDlgItem(1116).GetRect();
    // Two rectangles overlap only when each one starts before the other ends on both axes, so
    // fields that merely touch the logo's edge pass.
    for (int id = 1101; id <= 1130; ++id) {
      const Tamber_UI::Rect field = page->GetDlgItem(id).GetRect();
      if (id == 1116) continue;
      EXPECT_FALSE(logo.left < field.right && field.left < logo.right && logo.top < field.bottom &&
                   field.top < logo.bottom)
          << id;
    }
    EXPECT_NE(page->GetDlgItemText(1115).find("SSE4.2, x2APIC, AES, AVX"), std::string::npos);
    const Tamber_UI::Control selection = page->GetDlgItem(1128);
    // Six logical processors give six entries, the last one numbered 6; the first is selected and
    // the list is disabled.
    EXPECT_EQ(selection.GetCount(), 6);
    EXPECT_EQ(selection.GetLBText(5), "Processor #6");
    EXPECT_EQ(selection.GetCurSel(), 0);
    EXPECT_FALSE(selection.IsWindowEnabled());
    // The page is destroyed before TearDown, and SetUp then gives the next case a fresh fixture
    // and board.
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(CpuPageTest, ShowsTheInstructionsOnceWhenMadeTwice) {
  UseBoard(0);
  auto first = MakePage<CCpu>();
  auto second = MakePage<CCpu>();
  EXPECT_EQ(second->GetDlgItemText(1115), first->GetDlgItemText(1115));
  const std::string text = first->GetDlgItemText(1115);
  // find and rfind agree only when the word occurs at most once, so a list filled twice by the two
  // pages would fail here.
  EXPECT_EQ(text.find("x2APIC"), text.rfind("x2APIC"));
}

TEST_F(CpuPageTest, ClocksComeFromTheBusAndTheFirstCoresSensors) {
  UseBoard(0);
  // The first core (logical processor 0) runs at ratio 41, the others at 30.
  Tamber_Sim::StoredMsr* status = machine().processors().FindStoredMsr(0x198);
  ASSERT_NE(status, nullptr);
  const auto& lp0 = machine().processors().topology().Processor(0);
  const uint64_t first = status->Peek(lp0);
  // PokeAll comes first and Poke second, because PokeAll would also overwrite processor 0's ratio
  // of 41.
  status->PokeAll((first & ~uint64_t{0xFF00}) | 30u << 8);
  status->Poke(lp0, (first & ~uint64_t{0xFF00}) | 41u << 8);
  // The two refreshes happen before the page is made, so the clock sensors already hold measured
  // values.
  RefreshTwice();
  auto page = MakePage<CCpu>();
  const ISensor* bus = ProcessorSensor(SensorType::Clock, 0);
  const ISensor* core1 = ProcessorSensor(SensorType::Clock, 3);
  ASSERT_NE(bus, nullptr);
  ASSERT_NE(core1, nullptr);
  // A zero core clock would make the check of field 1117 below say little, so it must hold a
  // value.
  ASSERT_NE(core1->GetValue(), 0.0f);
  // Initialisation only starts the timer. A tick that meets a core clock
  // before the bus clock shows the core from the next tick on.
  EXPECT_EQ(page->GetDlgItemText(1117), "");
  ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CCpu::kTimer));
  ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CCpu::kTimer));
  // Both clock fields show their sensor's value with two decimals and the MHz unit.
  EXPECT_EQ(page->GetDlgItemText(1119), Format("%.2f MHz", static_cast<double>(bus->GetValue())));
  EXPECT_EQ(page->GetDlgItemText(1117), Format("%.2f MHz", static_cast<double>(core1->GetValue())));
  // 4098 MHz over 99.95 MHz, and the limits 8 and 83 the processor reports.
  EXPECT_EQ(page->GetDlgItemText(1118), "x 41.0 ( 8 - 83 )");
  EXPECT_EQ(page->GetDlgItemText(1190), "");

  // A processor that cannot answer its limits: the preset range.
  machine().faults().FailMsrRead(0xCE);
  ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CCpu::kTimer));
  EXPECT_EQ(page->GetDlgItemText(1118), "x 41.0 ( 8 - 80 )");
}

TEST_F(CpuPageTest, CoreVoltageFromTheBoardsSensorTheProcessorsOrTheRegister) {
  struct Case {
    int board;
    const char* source;
  };
  // Each case names where field 1106 must take its value from on that board.
  const Case cases[] = {
      {1, "board"},
      // The embedded controller of board 0 names its rail "CPU VCore": not
      // the name looked for.
      {0, "register"},
      {21, "processor"},
      {25, "processor"},
      {36, "register"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    UseBoard(c.board);
    RefreshTwice();
    auto page = MakePage<CCpu>();
    // The register now says 1.000 V; the sensors still hold what the last
    // refresh read.
    Tamber_Sim::StoredMsr* status = machine().processors().FindStoredMsr(0x198);
    ASSERT_NE(status, nullptr);
    // Only the low 32 bits are kept; 8192 placed above them is what the test expects to see as
    // 1.000 V.
    const uint64_t low = status->Peek(machine().processors().topology().Processor(0)) & 0xFFFFFFFFu;
    status->PokeAll(uint64_t{8192} << 32 | low);
    ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CCpu::kTimer));
    float expected = 0;
    // The board's rail is searched for by the exact name CPU Vcore, and the first voltage sensor
    // with that name across the mainboard's sub-hardware wins.
    if (std::string(c.source) == "board") {
      const ISensor* vcore = nullptr;
      for (auto* hardware : mainboard()->GetSubHardware())
        for (ISensor* sensor : hardware->GetSensors())
          if (!vcore && sensor->GetSensorType() == SensorType::Voltage && sensor->GetName() == "CPU Vcore")
            vcore = sensor;
      ASSERT_NE(vcore, nullptr);
      expected = vcore->GetValue();
    } else if (std::string(c.source) == "processor") {
      const ISensor* voltage = nullptr;
      // For the processor source, the first voltage sensor the processor has is the expected
      // value.
      for (ISensor* sensor : cpu()->GetSensors())
        if (!voltage && sensor->GetSensorType() == SensorType::Voltage) voltage = sensor;
      ASSERT_NE(voltage, nullptr);
      expected = voltage->GetValue();
    } else {
      expected = 1.0f;
    }
    if (std::string(c.source) != "register") {
      // The sensor's value must differ from the register's 1.0, so a match proves the page used
      // the sensor and not the register.
      EXPECT_NE(expected, 1.0f);
    }
    EXPECT_EQ(page->GetDlgItemText(1106), Format("%.3f V", static_cast<double>(expected)));
    // No voltage at all: the last text stays.
    if (std::string(c.source) == "register") {
      // Once the register cannot be read either, no voltage is left at all, and the next tick must
      // leave the old text in place.
      machine().faults().FailMsrRead(0x198);
      ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CCpu::kTimer));
      EXPECT_EQ(page->GetDlgItemText(1106), Format("%.3f V", static_cast<double>(expected)));
    }
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(CpuPageTest, AProcessorOfAnotherVendorShowsNoClocks) {
  // The same board is given the AMD preset in place of its own processor.
  UseBoard(36, [](Tamber_Sim::BoardDescription& d) { d.cpu = CpuPreset::kAmd; });
  RefreshTwice();
  auto page = MakePage<CCpu>();
  ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CCpu::kTimer));
  EXPECT_EQ(page->GetDlgItemText(1101), "AMD Ryzen 7 1700X");
  // The five fields 1109 to 1113 show the AMD processor's identification numbers.
  EXPECT_EQ(Texts(*page, 1109, 1113), (std::vector<std::string>{"15", "1", "1", "23", "1"}));
  // The core voltage and the three clock fields stay empty, and no logo is shown.
  for (int id : {1106, 1117, 1118, 1119}) EXPECT_EQ(page->GetDlgItemText(id), "") << id;
  EXPECT_EQ(page->GetDlgItem(1116).GetBitmap(), 0);
}

TEST_F(CpuPageTest, TimerRunsFromInitialisationThenWhileShown) {
  UseBoard(0);
  auto page = MakePage<CCpu>();
  using Timers = std::map<unsigned, unsigned>;
  // Right after it is made the page runs one timer, id 1, at 1000 ms.
  EXPECT_EQ(Tamber_UI::Testing::RunningTimers(*page), (Timers{{1, 1000}}));
  // The message is posted, so it takes effect only once the posted messages are processed, and the
  // timer must then be stopped.
  page->PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_INACTIVE);
  Tamber_UI::Testing::ProcessPostedMessages();
  EXPECT_TRUE(Tamber_UI::Testing::RunningTimers(*page).empty());

  // Shown again: the fields are refreshed at once and the timer runs.
  RefreshTwice();
  page->PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE);
  Tamber_UI::Testing::ProcessPostedMessages();
  EXPECT_EQ(Tamber_UI::Testing::RunningTimers(*page), (Timers{{1, 1000}}));
  // The clock fields are filled without any timer firing, so the activation itself refreshed them.
  EXPECT_NE(page->GetDlgItemText(1117), "");
  EXPECT_NE(page->GetDlgItemText(1119), "");
}

TEST_F(CpuPageTest, ValuesAreBlueAndLabelsKeepTheirColour) {
  UseBoard(0);
  auto page = MakePage<CCpu>();
  for (int id : {1101, 1106, 1115, 1117, 1127, 1130})
    EXPECT_EQ(page->GetDlgItem(id).QueryCtlColor().text_color, Tamber_UI::RGB(0, 0, 255)) << id;
  // The labels, all with id -1 here, get no colour from the page, so they keep their own.
  EXPECT_EQ(page->GetDlgItem(-1).QueryCtlColor().text_color, std::nullopt);
}

// This machine's own processor, through the Linux backend: the page shows
// what CPUID says, whatever the vendor.
class CpuPageNativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tamber_UI::Testing::EnsureApplication();
    std::unique_ptr<Tamber_Platform::Services> services = Tamber_Platform::MakeNativeServices();
    // The native services are used, but their mutexes are replaced by ones kept in the temporary
    // locks_ folder.
    services->mutexes = std::make_unique<Tamber_Platform::Linux::Mutexes>(locks_.str());
    Tamber_Platform::Install(std::move(services));
    Ring0::Open();
  }
  void TearDown() override {
    // Teardown runs in the reverse order of setup: the profile goes before the computer it was
    // built from, and Ring0 is closed before the process state is reset and the services are
    // removed.
    profile_.reset();
    if (computer_) computer_->Close(false);
    computer_.reset();
    Ring0::Close(false);
    Tamber_Hardware::ResetProcessWideState();
    Tamber_Platform::Uninstall();
  }
  Tamber::Testing::TempDir locks_;
  std::unique_ptr<Tamber_Hardware::Computer> computer_;
  std::unique_ptr<Orlo_Utility::CProfile> profile_;
};

TEST_F(CpuPageNativeTest, ShowsThisMachinesProcessor) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // The page's CPUID is read for processor 0, so a process that may not run there skips instead of
  // failing.
  if (!CPU_ISSET(0, &allowed)) GTEST_SKIP() << "processor 0 is outside this process's affinity";
  auto settings = std::make_unique<Tamber::PersistentSettings>();
  // The settings pointer is kept before ownership moves into the Computer, so the profile can be
  // handed the same store.
  Tamber::PersistentSettings* store = settings.get();
  computer_ = std::make_unique<Tamber_Hardware::Computer>(std::move(settings));
  // The processor group factory is set before Open, and the processor is enabled after it.
  computer_->SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
  profile_ = std::make_unique<Orlo_Utility::CProfile>(computer_.get(), store);
  computer_->Open();
  computer_->SetCPUEnabled(true);
  auto* processor = dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(profile_->GetProcessor());
  ASSERT_NE(processor, nullptr);

  CCpu page(profile_.get());
  ASSERT_TRUE(Tamber_UI::Testing::CreateModeless(page));
  // CPUID is read here for processor 0, which the affinity check above allows.
  const Tamber_Hardware_CPU::CPUID cpuid(0);
  EXPECT_EQ(page.GetDlgItemText(1101), Tamber_GUI::DisplayedProcessorName(processor->GetName()));
  EXPECT_NE(page.GetDlgItemText(1101), "");
  // Family and extended family are shown in decimal, while extended model and stepping are shown
  // in hexadecimal.
  EXPECT_EQ(page.GetDlgItemText(1109), Format("%d", static_cast<int>(cpuid.GetFamily())));
  EXPECT_EQ(page.GetDlgItemText(1112), Format("%d", static_cast<int>(cpuid.GetFamilyExtended())));
  EXPECT_EQ(page.GetDlgItemText(1113), Format("%X", cpuid.GetModelExtended()));
  EXPECT_EQ(page.GetDlgItemText(1111), Format("%X", cpuid.GetStepping()));
  EXPECT_EQ(page.GetDlgItemText(1129), Format("%d", processor->GetCoreCount()));
  // The core count is both the text of field 1129 and the number of entries in the processor list
  // 1128.
  EXPECT_EQ(page.GetDlgItem(1128).GetCount(), processor->GetCoreCount());
  // Every x86 processor of this century reports SSE2.
  EXPECT_NE(page.GetDlgItemText(1115).find("SSE2"), std::string::npos);
}

}  // namespace
}  // namespace Tamber_App_Testing

// A whole report of a simulated machine, byte for byte as the file holds it.
//
// The processor group is the real one, on a simulated Core i7-8700K; the
// mainboard group is a stand-in with a sensor chip as sub-hardware. To rewrite the golden file after a deliberate change, run
// the test with TAMBER_UPDATE_GOLDEN=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/text.h"
#include "hardware/cpu/cpu_group.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/model/element.h"
#include "hardware/model/parameter.h"
#include "hardware/report/report.h"
#include "hardware/settings/persistent_settings.h"
#include "hardware/smbios/smbios.h"
#include "platform/platform.h"
#include "sim/cpu/presets.h"
#include "sim/smbios/table_builder.h"
#include "tests/hardware/report/report_fixtures.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"

namespace Tamber_Hardware {
namespace {

using Testing::ReportGroup;
using Testing::ReportHardware;

// The expected file lives under the test data directory given at build time as
// TAMBER_TEST_DATA_DIR.
const std::filesystem::path kGolden =
    std::filesystem::path(TAMBER_TEST_DATA_DIR) / "report" / "simulated_machine.report";

// Runs on the machine of SimulatedMachineTest, whose driver host and SMBIOS data the test sets
// through machine().
class ReportGoldenTest : public Tamber::Testing::SimulatedMachineTest {};

// Updates every hardware of the computer, as the refresh does.
class Updater : public IVisitor {
 public:
  // The computer hands each hardware its traversal reaches to VisitHardware, which updates its
  // readings; sensors and parameters need nothing.
  void VisitComputer(IComputer* computer) override { computer->Traverse(this); }
  void VisitHardware(IHardware* hardware) override { hardware->Update(); }
  void VisitSensor(ISensor*) override {}
  void VisitParameter(IParameter*) override {}
};

TEST_F(ReportGoldenTest, WholeReportMatchesTheGoldenFile) {
  // The expected file embeds the default version texts, so a build with other versions skips
  // instead of failing.
  if (std::string(TAMBER_FILE_VERSION) != "1.0.0.1" || std::string(TAMBER_PRODUCT_VERSION) != "1.0.0.1")
    GTEST_SKIP() << "the golden file holds the default version texts";

  // Installs a CPU preset on the simulated machine, for the real processor group to detect.
  Tamber_Sim::InstallCpuPreset(machine(), Tamber_Sim::CpuPreset::kCoffeeLake);
  // The driver could not be opened at the first try: its log is reported.
  machine().driver_host().SetModel(Tamber_Platform::DriverModel::kKernelInterfaces);
  machine().driver_host().SetDeviceFailure("cannot open /dev/port: Permission denied");
  // The failed open must come first, so its message is in the status log by the time the report is
  // built.
  ASSERT_FALSE(Ring0::Open());
  machine().driver_host().SetDeviceFailure("");
  // With the failure cleared, the second open succeeds.
  ASSERT_TRUE(Ring0::Open());
  // Fixes the system text, so the report does not depend on the host's operating system.
  SetSystemTextSource([] {
    return std::optional<std::string>("Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit");
  });

  Tamber_Sim::SmbiosTableBuilder tables(3, 1);
  tables.AddBios("Orlo Inc.", "F5", "08/14/2019");
  tables.AddSystem("Orlo", "Tamber Test PC", "1.0", "TS-0001", "Desktop");
  tables.AddBaseboard("Orlo", "Z390 Vexa", "x.x", "BB-0001");
  Tamber_Sim::SmbiosTableBuilder::Processor cpu;
  cpu.version = "Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz";
  // The chained assignment sets the core count, the enabled cores and the thread count all to 8.
  cpu.core_count = cpu.core_enabled = cpu.thread_count = 8;
  tables.AddProcessor(cpu);
  for (const char* slot : {"ChannelA-DIMM0", "ChannelB-DIMM0"}) {
    Tamber_Sim::SmbiosTableBuilder::MemoryDevice dimm;
    dimm.size = 8192;
    dimm.speed_mhz = 3200;
    dimm.device_locator = slot;
    dimm.bank_locator = "BANK 0";
    dimm.manufacturer = "Kingston";
    dimm.part_number = "KHX3200C16D4/8GX";
    tables.AddMemoryDevice(dimm);
  }
  // An OEM entry and the end marker finish the table list before Build.
  tables.AddOemVariant('1').AddEnd();
  // The built tables become the simulated machine's SMBIOS data, which GetInstance then reports
  // from.
  machine().smbios() = tables.Build();
  SMBIOS* smbios = SMBIOS::GetInstance();

  // The computer gets its own settings store, while the report hardware uses the separate store
  // below.
  Computer computer(std::make_unique<Tamber::PersistentSettings>());
  Computer::Settings store;

  auto mainboard = std::make_unique<ReportGroup>();
  ReportHardware& board = mainboard->AddHardware("Z390 Vexa", Identifier({"mainboard"}), &store);
  // The board's section is fixed here: a heading, then the SMBIOS report appended to it.
  std::string board_section = "Mainboard\n\n";
  smbios->GetReport(board_section);
  board.SetSection(board_section);
  // Two parameters with defaults 10 and 20. The second is changed to 56 below, so the report shows
  // a parameter off its default.
  const std::vector<ParameterDescription> divider = {{"Ri", "Divider resistor", 10.0f},
                                                      {"Rf", "Divider resistor", 20.0f}};
  // Sub-hardware of the board, with a fixed register dump as its section.
  ReportHardware& chip = board.AddSubHardware("Test Chip", Identifier({"lpc", "testchip"}),
                                              "Test Chip registers\n\n     00 01\n00   5A A5\n\n");
  // A single reading, so the value, minimum and maximum all coincide.
  chip.AddSensor("CPU VCore", 0, SensorType::Voltage).SetValue(1.232f);
  Sensor& plus12 = chip.AddSensor("+12V", 1, SensorType::Voltage, &divider);
  plus12.SetValue(12.096f);
  (*plus12.GetParameters())[1]->SetValue(56.0f);
  chip.AddSensor("System Fan", 0, SensorType::Fan).SetValue(1171.875f);

  // The real CPU group factory is installed, then the computer is opened and the CPU enabled, and
  // the mainboard group is added last.
  computer.SetCPUGroupFactory(Tamber_Hardware_CPU::MakeCPUGroupFactory());
  computer.Open();
  computer.SetCPUEnabled(true);
  computer.Add(std::move(mainboard));
  // Two refreshes a second apart, so the counter frequency is measured too.
  for (int tick = 0; tick < 2; ++tick) {
    // Each refresh follows a 1000 ms sleep on the platform clock.
    Tamber_Platform::Time().Sleep(1000);
    Updater updater;
    // Accept on the computer reaches the Updater's VisitComputer, which traverses to every
    // hardware.
    computer.Accept(&updater);
  }
  std::string report;
  computer.GetReport(report);

  Tamber::Testing::TempDir dir;
  const auto written = dir / Report::kFileName;
  // The report goes through WriteReportFile, so the comparison covers the file encoding as well as
  // the text.
  ASSERT_TRUE(Report::WriteReportFile(written, report));
  const std::string bytes = Tamber::Testing::ReadFile(written);
  // Only when TAMBER_UPDATE_GOLDEN is exactly 1 do the fresh bytes replace the expected file; the
  // comparison below then passes.
  if (const char* update = std::getenv("TAMBER_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(kGolden.parent_path());
    Tamber::Testing::WriteFile(kGolden, bytes);
  }
  ASSERT_TRUE(std::filesystem::exists(kGolden)) << kGolden;
  const std::string golden = Tamber::Testing::ReadFile(kGolden);
  // Compared with == so that a mismatch prints the readable report text, not the raw file bytes.
  EXPECT_TRUE(bytes == golden) << "the report differs from " << kGolden << "; it reads:\n" << report;
}

}  // namespace
}  // namespace Tamber_Hardware

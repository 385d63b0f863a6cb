// The text report: its frame, the sensor and parameter trees, the sections,
// the version and system texts, and the report file.
#include "hardware/report/report.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/computer.h"
#include "hardware/model/parameter.h"
#include "tests/hardware/report/report_fixtures.h"
#include "tests/support/locale.h"
#include "tests/support/simulated_machine.h"
#include "tests/support/temp_dir.h"

namespace Tamber_Hardware {
namespace {

using Testing::ReportGroup;
using Testing::ReportHardware;

// The 80-dash rule that separates the report's sections.
const std::string kRule(80, '-');

// Builds the expected opening of a report: title, rule, both version lines, then a system section
// only when the system text is not empty.
std::string Header(const std::string& system) {
  std::string text = "\nOrlo Tamber Tuning Utility Report\n\n" + kRule + "\n\n";
  text += std::string("File Version: ") + TAMBER_FILE_VERSION + "\n";
  text += std::string("Product Version: ") + TAMBER_PRODUCT_VERSION + "\n\n";
  if (!system.empty()) text += kRule + "\n\nOperation System: " + system + "\n\n";
  return text;
}

class ReportTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  // Gives every test the same system text, so the expected headers do not depend on the host.
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    SetSystemTextSource([] { return std::optional<std::string>("Test OS 1.0, 64-bit"); });
  }
  // The store for the test hardware; the computers here are built with a null settings pointer.
  Computer::Settings settings;
};

TEST_F(ReportTest, AComputerWithoutHardwareGivesTheFrameAndEmptyTrees) {
  // A computer with null settings and no groups still reports the header and the empty Sensors and
  // Parameters sections.
  Computer computer(nullptr);
  // GetReport appends, so text already in the string stays in front.
  std::string report = "kept";
  computer.GetReport(report);
  EXPECT_EQ(report, "kept" + Header("Test OS 1.0, 64-bit") + kRule + "\n\nSensors\n\n\n" + kRule +
                        "\n\nParameters\n\n\n");

  // No system text: no system section.
  SetSystemTextSource([] { return std::nullopt; });
  // A group without hardware adds nothing to the trees.
  auto group = std::make_unique<ReportGroup>();
  computer.Add(std::move(group));
  report.clear();
  computer.GetReport(report);
  // With no system text, the header ends after the product version.
  EXPECT_EQ(report, Header("") + kRule + "\n\nSensors\n\n\n" + kRule + "\n\nParameters\n\n\n");
}

TEST_F(ReportTest, TheDriverLogHasItsOwnSection) {
  machine().driver_host().SetModel(Tamber_Platform::DriverModel::kKernelInterfaces);
  // The device failure makes Ring0::Open fail, leaving a non-empty status log.
  machine().driver_host().SetDeviceFailure("no access to /dev/port");
  ASSERT_FALSE(Ring0::Open());
  Computer computer(nullptr);
  std::string report;
  computer.GetReport(report);
  const std::string log = Ring0::GetStatusLog();
  ASSERT_FALSE(log.empty());
  // The Ring0 section sits between the header and Sensors and holds the log as it is.
  const std::string expected = kRule + "\n\nRing0\n\n" + log + "\n\n" + kRule + "\n\nSensors\n\n";
  EXPECT_NE(report.find(Header("Test OS 1.0, 64-bit") + expected), std::string::npos) << report;
}

TEST_F(ReportTest, SensorAndParameterTrees) {
  ReportHardware board("Board", Identifier({"mainboard"}), &settings);
  Sensor& core = board.AddSensor("CPU Core #1", 0, SensorType::Temperature);
  core.SetValue(40);
  core.SetValue(52);
  // Current 45, minimum 40 and maximum 52, printed in that order below.
  core.SetValue(45);
  board.AddSensor("Temp\xC3\xA9rature", 1, SensorType::Temperature);  // never read; é is one unit
  const std::vector<ParameterDescription> offsets = {{"Offset", "Added to the reading", 0.0f},
                                                     {"Factor", "Scales the reading", 1.25f}};
  Sensor& fan = board.AddSensor("Fan \xF0\x9F\x8C\x80", 0, SensorType::Fan, &offsets);  // a two-unit character
  fan.SetValue(1234.5f);
  (*fan.GetParameters())[0]->SetValue(-2.5f);
  // An empty description list still gives a parameter array, so this sensor appears in the
  // parameter tree, while sensors without an array do not.
  const std::vector<ParameterDescription> none;
  board.AddSensor("A name longer than fourteen", 0, SensorType::Voltage, &none);
  ReportHardware& chip = board.AddSubHardware("Chip", Identifier({"lpc", "chip"}));
  chip.AddSensor("VIN0", 0, SensorType::Voltage, &offsets).SetValue(1.0125f);

  std::string sensors;
  // The indent is empty at the top level, and each nested level adds a bar and two spaces.
  Report::AppendSensorTree(board, "", sensors);
  // A sensor line pads the name to 14 UTF-16 units, then writes a colon and three 8-wide columns:
  // value, minimum and maximum. A longer name is not cut. An unread sensor shows 0 and its
  // starting extremes.
  EXPECT_EQ(sensors,
            "|\n"
            "+- Board (/mainboard)\n"
            "|  +- CPU Core #1    :       45       40       52 (/mainboard/temperature/0)\n"
            "|  +- Temp\xC3\xA9rature    :        0  3.4E+38 -3.4E+38 (/mainboard/temperature/1)\n"
            "|  +- Fan \xF0\x9F\x8C\x80         :   1234.5   1234.5   1234.5 (/mainboard/fan/0)\n"
            "|  +- A name longer than fourteen :        0  3.4E+38 -3.4E+38 (/mainboard/voltage/0)\n"
            "|  |\n"
            "|  +- Chip (/lpc/chip)\n"
            "|  |  +- VIN0           :   1.0125   1.0125   1.0125 (/lpc/chip/voltage/0)\n");

  std::string parameters;
  Report::AppendParameterTree(board, "", parameters);
  // Each listed sensor comes after a spacer line. A parameter line gives the name, the default and
  // then the current value, in shortest form such as 1.25 or -2.5.
  EXPECT_EQ(parameters,
            "|\n"
            "+- Board (/mainboard)\n"
            "|  |\n"
            "|  +- Fan \xF0\x9F\x8C\x80 (/mainboard/fan/0)\n"
            "|  |  +- Offset : 0 : -2.5\n"
            "|  |  +- Factor : 1.25 : 1.25\n"
            "|  |\n"
            "|  +- A name longer than fourteen (/mainboard/voltage/0)\n"
            "|  |\n"
            "|  +- Chip (/lpc/chip)\n"
            "|  |  |\n"
            "|  |  +- VIN0 (/lpc/chip/voltage/0)\n"
            "|  |  |  +- Offset : 0 : 0\n"
            "|  |  |  +- Factor : 1.25 : 1.25\n");
}

TEST_F(ReportTest, NumbersAreWrittenInTheCLocale) {
  // Under ScopedCommaLocale the tree must still write 1.25 with a point.
  Tamber::Testing::ScopedCommaLocale comma;
  ReportHardware board("Board", Identifier({"mainboard"}), &settings);
  board.AddSensor("Vcore", 0, SensorType::Voltage).SetValue(1.25f);
  std::string sensors;
  Report::AppendSensorTree(board, "", sensors);
  EXPECT_NE(sensors.find("    1.25     1.25     1.25"), std::string::npos) << sensors;
}

TEST_F(ReportTest, SectionsFollowTheTreesGroupByGroup) {
  Computer computer(nullptr);
  auto first = std::make_unique<ReportGroup>("CPUID\n");
  ReportHardware& cpu = first->AddHardware("CPU", Identifier({"cpu", "0"}), &settings, "CPU section\n");
  cpu.AddSubHardware("Core", Identifier({"cpu", "0", "core"}), "core section\n")
      .AddSubHardware("Deeper", Identifier({"cpu", "0", "deeper"}), "deeper section\n");
  first->AddHardware("Silent", Identifier({"silent"}), &settings);
  auto second = std::make_unique<ReportGroup>();
  second->AddHardware("Board", Identifier({"mainboard"}), &settings, "board section\n");
  computer.Add(std::move(first));
  computer.Add(std::move(second));
  std::string report;
  computer.GetReport(report);
  const std::string tail = "\n" + kRule + "\n\nParameters\n\n";
  // Asserts the report goes on past a blank line after the Parameters heading.
  const size_t sections = report.find("\n\n", report.find(tail) + tail.size());
  ASSERT_NE(sections, std::string::npos);
  // The last parameter tree line, its blank line, then the sections.
  EXPECT_EQ(report.substr(report.find("+- Board (/mainboard)\n", report.find(tail))),
            "+- Board (/mainboard)\n\n" + kRule + "\n\nCPUID\n" + kRule + "\n\nCPU section\n" + kRule +
                "\n\ncore section\n" + kRule + "\n\ndeeper section\n" + kRule + "\n\nboard section\n");
}

TEST(VersionInfoTest, AnswersTheBuildsVersions) {
  // Only the two version keys have values; any other key, and the empty key, give an empty text.
  EXPECT_EQ(GetVersionInfoString("FileVersion"), TAMBER_FILE_VERSION);
  EXPECT_EQ(GetVersionInfoString("ProductVersion"), TAMBER_PRODUCT_VERSION);
  EXPECT_EQ(GetVersionInfoString("CompanyName"), "");
  EXPECT_EQ(GetVersionInfoString(""), "");
}

TEST(LinuxSystemTest, OsReleaseNames) {
  using Tamber_Platform::Linux::ParseOsReleaseName;
  // PRETTY_NAME wins over NAME, and its quotes are stripped.
  EXPECT_EQ(ParseOsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // Without PRETTY_NAME, NAME and VERSION are joined by a space; a comment line is skipped and
  // single quotes are stripped.
  EXPECT_EQ(ParseOsReleaseName("# comment\nNAME=Fedora\nVERSION='39 (Workstation Edition)'\n"),
            "Fedora 39 (Workstation Edition)");
  // Backslash escapes inside double quotes are undone, and the trailing carriage return is
  // dropped.
  EXPECT_EQ(ParseOsReleaseName("PRETTY_NAME=\"A \\\"quoted\\\" name\"\r\n"), "A \"quoted\" name");
  // A last line without a newline is still read.
  EXPECT_EQ(ParseOsReleaseName("NAME=Alpine"), "Alpine");
  // With neither name key the answer is empty; blank and malformed lines are ignored.
  EXPECT_EQ(ParseOsReleaseName("ID=debian\n\nnot a line\n"), "");
}

TEST(LinuxSystemTest, SystemLine) {
  using Info = Tamber_Platform::Linux::SystemInfo;
  // The layout is the pretty name, the kernel release in parentheses, then the word size judged
  // from the machine: x86_64 gives 64-bit.
  EXPECT_EQ(FormatLinuxSystem(Info{"Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64", "x86_64"}),
            "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit");
  // An empty pretty name falls back to the kernel name, and i686 gives 32-bit.
  EXPECT_EQ(FormatLinuxSystem(Info{"", "Linux", "5.10.0", "i686"}), "Linux (kernel 5.10.0), 32-bit");
  EXPECT_EQ(FormatLinuxSystem(Info{"Raspbian", "Linux", "6.1", "armv7l"}), "Raspbian (kernel 6.1), 32-bit");
  // With no kernel release and an unrecognised machine, the text is just the name.
  EXPECT_EQ(FormatLinuxSystem(Info{"Distro", "Linux", "", "riscv"}), "Distro");
  // With every field empty there is no text at all.
  EXPECT_EQ(FormatLinuxSystem(Info{}), std::nullopt);
}

TEST(LinuxSystemTest, ReadsOsReleaseUnderARoot) {
  Tamber::Testing::TempDir root;
  // Under the given root, usr/lib/os-release is read while etc/os-release is missing, and the
  // latter wins once it exists.
  root.Write("usr/lib/os-release", "PRETTY_NAME=\"Fallback OS\"\n");
  EXPECT_EQ(Tamber_Platform::Linux::ReadSystemInfo(root.path()).pretty_name, "Fallback OS");
  root.Write("etc/os-release", "PRETTY_NAME=\"First OS\"\n");
  const Tamber_Platform::Linux::SystemInfo info = Tamber_Platform::Linux::ReadSystemInfo(root.path());
  EXPECT_EQ(info.pretty_name, "First OS");
  // Nothing under the root supplies the kernel fields, so only their presence is checked.
  EXPECT_EQ(info.kernel_name, "Linux");
  EXPECT_FALSE(info.kernel_release.empty());
}

TEST(WindowsVersionTest, EditionTable) {
  struct Case {
    WindowsVersionInfo info;
    std::string text;
  };
  // v builds an info with build 1234, taking the other fields from its arguments in this order:
  // major, minor, product type, suite mask, architecture, product code, R2 flag and service pack.
  auto v = [](uint32_t major, uint32_t minor, uint8_t type, uint16_t suite, uint16_t arch, uint32_t product = 0,
              bool r2 = false, std::string sp = "") {
    WindowsVersionInfo i;
    i.major = major;
    i.minor = minor;
    i.build = 1234;
    i.product_type = type;
    i.suite_mask = suite;
    i.architecture = arch;
    i.product_info = product;
    i.server_r2 = r2;
    i.service_pack = std::move(sp);
    return i;
  };
  const Case cases[] = {
      {v(6, 1, 1, 0, 9, 1, false, "Service Pack 1"),
       "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 1234), 64-bit"},
      {v(6, 0, 1, 0, 0, 3), "Microsoft Windows Vista Home Premium Edition (build 1234), 32-bit"},
      {v(6, 0, 3, 0, 9, 8), "Microsoft Windows Server 2008 Datacenter Edition (build 1234), 64-bit"},
      {v(6, 1, 2, 0, 9, 14), "Microsoft Windows Server 2008 R2 Enterprise Edition (core installation) (build 1234), 64-bit"},
      {v(6, 2, 1, 0, 9, 48), "Microsoft Windows 8 Professional (build 1234), 64-bit"},
      {v(6, 2, 3, 0, 6, 99), "Microsoft Windows Server 2012  (build 1234)"},
      {v(6, 3, 1, 0, 9, 48), "Microsoft Professional (build 1234), 64-bit"},
      {v(10, 0, 1, 0, 9, 48), "Microsoft  (build 1234), 64-bit"},
      {v(5, 2, 3, 0, 0, 0, true), "Microsoft Windows Server 2003 R2, Standard Edition (build 1234)"},
      {v(5, 2, 3, 0x2000, 0), "Microsoft Windows Storage Server 2003Standard Edition (build 1234)"},
      {v(5, 2, 3, 0x8000, 0), "Microsoft Windows Home ServerStandard Edition (build 1234)"},
      {v(5, 2, 1, 0, 9), "Microsoft Windows XP Professional x64 Edition (build 1234)"},
      {v(5, 2, 3, 0x0080, 6), "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 1234)"},
      {v(5, 2, 3, 0x0002, 6), "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 1234)"},
      {v(5, 2, 3, 0, 6), "Microsoft Windows Server 2003,  (build 1234)"},
      {v(5, 2, 3, 0x0082, 9), "Microsoft Windows Server 2003, Datacenter x64 Edition (build 1234)"},
      {v(5, 2, 3, 0x0002, 9), "Microsoft Windows Server 2003, Enterprise x64 Edition (build 1234)"},
      {v(5, 2, 3, 0, 9), "Microsoft Windows Server 2003, Standard x64 Edition (build 1234)"},
      {v(5, 2, 3, 0x4080, 0), "Microsoft Windows Server 2003, Compute Cluster Edition (build 1234)"},
      {v(5, 2, 3, 0x0082, 0), "Microsoft Windows Server 2003, Datacenter Edition (build 1234)"},
      {v(5, 2, 3, 0x0402, 0), "Microsoft Windows Server 2003, Enterprise Edition (build 1234)"},
      {v(5, 2, 3, 0x0400, 0), "Microsoft Windows Server 2003, Web Edition (build 1234)"},
      {v(5, 1, 1, 0x0200, 0, 0, false, "Service Pack 3"), "Microsoft Windows XP Home Edition Service Pack 3 (build 1234)"},
      {v(5, 1, 1, 0, 0), "Microsoft Windows XP Professional (build 1234)"},
      {v(5, 0, 1, 0, 0), "Microsoft Windows 2000 Professional (build 1234)"},
      {v(5, 0, 3, 0x0080, 0), "Microsoft Windows 2000 Datacenter Server (build 1234)"},
      {v(5, 0, 3, 0x0002, 0), "Microsoft Windows 2000 Advanced Server (build 1234)"},
      {v(5, 0, 2, 0, 0), "Microsoft Windows 2000 Server (build 1234)"},
      {v(5, 3, 1, 0, 0), "Microsoft  (build 1234)"},
  };
  for (const Case& c : cases) {
    // Each formatting must print nothing to standard output; only a refused version prints.
    testing::internal::CaptureStdout();
    EXPECT_EQ(FormatWindowsVersion(c.info), c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  // Editions by product code.
  const std::pair<uint32_t, const char*> editions[] = {
      {2, "Home Basic Edition"}, {4, "Enterprise Edition"}, {6, "Business Edition"}, {7, "Standard Edition"},
      {9, "Small Business Server"}, {10, "Enterprise Edition"}, {11, "Starter Edition"},
      {12, "Datacenter Edition (core installation)"}, {13, "Standard Edition (core installation)"},
      {15, "Enterprise Edition for Itanium-based Systems"}, {17, "Web Server Edition"},
      {18, "Cluster Server Edition"}, {25, "Small Business Server Premium Edition"}, {5, ""}, {16, ""}};
  // Each product code is tried as major 6, minor 1; codes 5 and 16 give no edition text.
  for (const auto& [code, edition] : editions)
    EXPECT_EQ(FormatWindowsVersion(v(6, 1, 1, 0, 9, code)),
              std::string("Microsoft Windows 7 ") + edition + " (build 1234), 64-bit")
        << code;
}

TEST(WindowsVersionTest, OlderOrOtherPlatformsAreNotDescribed) {
  WindowsVersionInfo nt4;
  nt4.major = 4;
  WindowsVersionInfo consumer;
  consumer.major = 5;
  consumer.platform_id = 1;
  // Major 4, and major 5 with platform_id 1, are refused: the result is no text, with a message on
  // standard output.
  for (const WindowsVersionInfo& info : {nt4, consumer}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(FormatWindowsVersion(info), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "This sample does not support this version of Windows.\n");
  }
}

TEST(WindowsVersionTest, TheTextFitsA256CharacterBuffer) {
  WindowsVersionInfo info;
  info.major = 6;
  info.minor = 1;
  // A 300-character service pack is cut, so the whole text is 255 characters and fits a
  // 256-character buffer.
  info.service_pack = std::string(300, 'x');
  const std::optional<std::string> text = FormatWindowsVersion(info);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 255u);
  EXPECT_EQ(text->substr(0, 22), "Microsoft Windows 7  x");
}

TEST(ReportFileTest, WritesUtf16WithByteOrderMarkAndCrLf) {
  Tamber::Testing::TempDir dir;
  const auto path = dir / Report::kFileName;
  Tamber::Testing::WriteFile(path, "an older, longer report");
  // The UTF-8 input is written as UTF-16 with a byte order mark, and each newline as CR LF. That
  // gives 14 bytes: two for the mark, and two for each of A, CR, LF, é, CR and LF.
  ASSERT_TRUE(Report::WriteReportFile(path, "A\n\xC3\xA9\n"));
  EXPECT_EQ(Tamber::Testing::ReadFile(path), std::string("\xFF\xFE" "A\0\r\0\n\0\xE9\0\r\0\n\0", 14));
  // The older, longer content leaves no tail, and the directory holds only that file afterwards.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{Report::kFileName});
  // A missing parent directory is not created, and the write answers false.
  EXPECT_FALSE(Report::WriteReportFile(dir / "missing" / Report::kFileName, "x"));
}

}  // namespace
}  // namespace Tamber_Hardware

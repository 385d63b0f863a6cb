/*
 * Builds the plain-text report: a header with the version strings, an optional operating-system
 * line and driver log, then a sensor tree, a parameter tree, and each group's and hardware's own
 * sections, each opened by an 80-dash rule. It also turns Linux system facts or Windows version
 * facts into a one-line system text. That text comes from a mutex-guarded, replaceable source, so
 * a test can supply its own. WriteReportFile saves a finished report as UTF-16LE through
 * ReplaceFile.
 */
#include "hardware/report/report.h"

#include <cstdio>
#include <mutex>

#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/igroup.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/isensor.h"
#include "hardware/settings/file_replace.h"

#ifndef TAMBER_FILE_VERSION
// Without a definition from the build, both version lines print an empty value.
#define TAMBER_FILE_VERSION ""
#endif
#ifndef TAMBER_PRODUCT_VERSION
#define TAMBER_PRODUCT_VERSION ""
#endif

namespace Tamber_Hardware {
namespace {

using Tamber::Text::AppendFormat;
using Tamber::Text::Format;

constexpr size_t kSensorNameWidth = 14;
constexpr size_t kSystemTextUnits = 255;  // a 256-character buffer with its terminator

// The mutex guards only reads and writes of source, not calls to it.
struct SystemSource {
  std::mutex lock;
  SystemTextSource source;
};

// A function-local static, built on first use.
SystemSource& TheSystemSource() {
  static SystemSource source;
  return source;
}

// Used whenever no source is installed.
std::optional<std::string> RunningSystemText() {
  return FormatLinuxSystem(Tamber_Platform::Linux::ReadSystemInfo());
}

}  // namespace

namespace Report {

void AppendNewSection(std::string& report) {
  report.append(80, '-');
  report += "\n\n";
}

// Prints one hardware line and then a row per active sensor. Each row has the name padded to 14
// characters, then value, min and max as %8.6G (width 8, six significant digits, so 45.5 prints as
// "    45.5"), then the sensor's identifier. Sub-hardware recurses with the prefix "|  ".
void AppendSensorTree(const IHardware& hardware, const std::string& prefix, std::string& report) {
  AppendFormat(report, "%s|\n", prefix.c_str());
  AppendFormat(report, "%s+- %s (%s)\n", prefix.c_str(), hardware.GetName().c_str(),
               hardware.GetIdentifier().ToString().c_str());
  for (const ISensor* sensor : hardware.GetSensors()) {
    const std::string name = Tamber::Text::PadRight(sensor->GetName(), kSensorNameWidth);
    AppendFormat(report, "%s|  +- %s : %8.6G %8.6G %8.6G (%s)\n", prefix.c_str(), name.c_str(),
                 static_cast<double>(sensor->GetValue()), static_cast<double>(sensor->GetMin()),
                 static_cast<double>(sensor->GetMax()), sensor->GetIdentifier().ToString().c_str());
  }
  for (const IHardware* sub : hardware.GetSubHardware()) AppendSensorTree(*sub, "|  ", report);
}

void AppendParameterTree(const IHardware& hardware, const std::string& prefix, std::string& report) {
  AppendFormat(report, "%s|\n", prefix.c_str());
  AppendFormat(report, "%s+- %s (%s)\n", prefix.c_str(), hardware.GetName().c_str(),
               hardware.GetIdentifier().ToString().c_str());
  const std::string sensor_prefix = prefix + "|  ";
  const std::string parameter_prefix = sensor_prefix + "|  ";
  for (const ISensor* sensor : hardware.GetSensors()) {
    const ParameterArray* parameters = sensor->GetParameters();
    // A sensor built without descriptions gets no line at all. One built with an empty array still
    // gets its heading line.
    if (parameters == nullptr) continue;
    AppendFormat(report, "%s|\n", sensor_prefix.c_str());
    AppendFormat(report, "%s+- %s (%s)\n", sensor_prefix.c_str(), sensor->GetName().c_str(),
                 sensor->GetIdentifier().ToString().c_str());
    for (const std::unique_ptr<IParameter>& parameter : *parameters) {
      // The default comes first, then the current value, as in "100 : 95".
      const std::string values = Format("%G : %G", static_cast<double>(parameter->GetDefaultValue()),
                                        static_cast<double>(parameter->GetValue()));
      AppendFormat(report, "%s+- %s : %s\n", parameter_prefix.c_str(), parameter->GetName().c_str(),
                   values.c_str());
    }
  }
  for (const IHardware* sub : hardware.GetSubHardware()) AppendParameterTree(*sub, "|  ", report);
}

// Depth-first: the hardware's own section comes before those of its sub-hardware. A hardware with
// an empty section adds no rule.
void AppendHardwareSection(IHardware& hardware, std::string& report) {
  std::string section;
  hardware.GetReport(section);
  if (!section.empty()) {
    AppendNewSection(report);
    report += section;
  }
  for (IHardware* sub : hardware.GetSubHardware()) AppendHardwareSection(*sub, report);
}

// The groups are walked three times, so every sensor tree comes before any parameter tree, and
// both trees come before any group or hardware section.
void Build(const std::vector<IGroup*>& groups, std::string& report) {
  report += "\nOrlo Tamber Tuning Utility Report\n\n";
  report.append(80, '-');
  report += "\n\n";
  report += "File Version: " + GetVersionInfoString("FileVersion") + "\n";
  report += "Product Version: " + GetVersionInfoString("ProductVersion") + "\n\n";

  std::string system;
  if (GetOSDisplayString(system)) {
    AppendNewSection(report);
    report += "Operation System: " + system + "\n\n";
  }

  // The section is left out when the driver log is empty.
  const std::string& driver_log = Ring0::GetStatusLog();
  if (!driver_log.empty()) {
    AppendNewSection(report);
    report += "Ring0\n\n" + driver_log + "\n\n";
  }

  AppendNewSection(report);
  report += "Sensors\n\n";
  for (IGroup* group : groups)
    for (IHardware* hardware : group->GetHardware()) AppendSensorTree(*hardware, "", report);
  report += "\n";

  AppendNewSection(report);
  report += "Parameters\n\n";
  for (IGroup* group : groups)
    for (IHardware* hardware : group->GetHardware()) AppendParameterTree(*hardware, "", report);
  report += "\n";

  // Each group's own section is followed straight away by its hardware's sections, before the next
  // group starts.
  for (IGroup* group : groups) {
    std::string section;
    group->GetReport(section);
    if (!section.empty()) {
      AppendNewSection(report);
      report += section;
    }
    for (IHardware* hardware : group->GetHardware()) AppendHardwareSection(*hardware, report);
  }
}

Tamber::FileResult WriteReportFile(const std::filesystem::path& path, std::string_view text) {
  // The text is encoded to UTF-16LE file bytes first and then handed whole to ReplaceFile; its
  // result is passed back unchanged.
  return Tamber::ReplaceFile(path, Tamber::Text::EncodeUtf16LeFile(text));
}

}  // namespace Report

// Only these two names are known; any other name gives an empty text.
std::string GetVersionInfoString(std::string_view name) {
  if (name == "FileVersion") return TAMBER_FILE_VERSION;
  if (name == "ProductVersion") return TAMBER_PRODUCT_VERSION;
  return {};
}

// The source is copied under the lock and called after the lock is released. A slow source
// therefore does not hold the mutex, and a source may call SetSystemTextSource without deadlock.
// On failure, text is left untouched.
bool GetOSDisplayString(std::string& text) {
  SystemTextSource source;
  {
    SystemSource& s = TheSystemSource();
    std::lock_guard<std::mutex> guard(s.lock);
    source = s.source;
  }
  const std::optional<std::string> found = source ? source() : RunningSystemText();
  if (!found) return false;
  text = *found;
  return true;
}

// An empty source makes GetOSDisplayString fall back to the running system.
void SetSystemTextSource(SystemTextSource source) {
  SystemSource& s = TheSystemSource();
  std::lock_guard<std::mutex> guard(s.lock);
  s.source = std::move(source);
}

// pretty_name is used, or kernel_name when it is empty; if both are empty, no text results. On
// machine: "x86_64" and "aarch64" hold "64" and give 64-bit. "i686" (four characters, 'i', then
// "86") and "armv7l" give 32-bit. Any other machine adds no bitness. The "64" test comes first, so
// "arm64" counts as 64-bit.
std::optional<std::string> FormatLinuxSystem(const Tamber_Platform::Linux::SystemInfo& info) {
  const std::string& name = info.pretty_name.empty() ? info.kernel_name : info.pretty_name;
  if (name.empty()) return std::nullopt;
  std::string text = name;
  if (!info.kernel_release.empty()) text += " (kernel " + info.kernel_release + ")";
  const std::string& machine = info.machine;
  if (machine.find("64") != std::string::npos)
    text += ", 64-bit";
  else if ((machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") || machine.rfind("arm", 0) == 0)
    text += ", 32-bit";
  return text;
}

namespace {

// Suite flags and product types of the Windows version queries.
constexpr uint16_t kSuiteEnterprise = 0x0002;
constexpr uint16_t kSuiteDatacenter = 0x0080;
constexpr uint16_t kSuitePersonal = 0x0200;
constexpr uint16_t kSuiteBlade = 0x0400;
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteComputeServer = 0x4000;
constexpr uint16_t kSuiteHomeServer = 0x8000;
constexpr uint8_t kWorkstation = 1;
constexpr uint16_t kArchitectureX86 = 0;
constexpr uint16_t kArchitectureItanium = 6;
constexpr uint16_t kArchitectureX64 = 9;
constexpr uint32_t kPlatformNt = 2;

// An unlisted product code gives an empty edition, leaving the trailing space of the version name.
const char* EditionOfProduct(uint32_t product) {
  switch (product) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 10: return "Enterprise Edition";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    case 48: return "Professional";
    default: return "";
  }
}

// Minor versions other than 0 to 2 produce the edition alone.
std::string Windows6Name(const WindowsVersionInfo& info) {
  const bool workstation = info.product_type == kWorkstation;
  std::string text;
  switch (info.minor) {
    case 0: text = workstation ? "Windows Vista " : "Windows Server 2008 "; break;
    case 1: text = workstation ? "Windows 7 " : "Windows Server 2008 R2 "; break;
    case 2: text = workstation ? "Windows 8 " : "Windows Server 2012 "; break;
    default: break;
  }
  return text + EditionOfProduct(info.product_info);
}

std::string Windows52Name(const WindowsVersionInfo& info) {
  const uint16_t suite = info.suite_mask;
  const bool workstation = info.product_type == kWorkstation;
  std::string text;
  // The R2 flag wins over every suite bit. Storage and Home Server are checked before the x64
  // workstation case.
  if (info.server_r2)
    text = "Windows Server 2003 R2, ";
  else if ((suite & kSuiteStorageServer) != 0)
    text = "Windows Storage Server 2003";
  else if ((suite & kSuiteHomeServer) != 0)
    text = "Windows Home Server";
  else if (workstation && info.architecture == kArchitectureX64)
    text = "Windows XP Professional x64 Edition";
  else
    text = "Windows Server 2003, ";
  // Workstations stop here, so the x64 XP text gets no edition suffix.
  if (workstation) return text;

  const bool datacenter = (suite & kSuiteDatacenter) != 0;
  const bool enterprise = (suite & kSuiteEnterprise) != 0;
  if (info.architecture == kArchitectureItanium) {
    if (datacenter)
      text += "Datacenter Edition for Itanium-based Systems";
    else if (enterprise)
      text += "Enterprise Edition for Itanium-based Systems";
  } else if (info.architecture == kArchitectureX64) {
    text += datacenter ? "Datacenter x64 Edition" : enterprise ? "Enterprise x64 Edition" : "Standard x64 Edition";
  } else if ((suite & kSuiteComputeServer) != 0) {
    text += "Compute Cluster Edition";
  } else if (datacenter) {
    text += "Datacenter Edition";
  } else if (enterprise) {
    text += "Enterprise Edition";
  } else if ((suite & kSuiteBlade) != 0) {
    text += "Web Edition";
  } else {
    text += "Standard Edition";
  }
  return text;
}

std::string Windows5Name(const WindowsVersionInfo& info) {
  // For major 5, only minors 0 to 2 are named; others yield an empty name.
  if (info.minor == 2) return Windows52Name(info);
  if (info.minor == 1)
    return std::string("Windows XP ") + ((info.suite_mask & kSuitePersonal) != 0 ? "Home Edition" : "Professional");
  if (info.minor == 0) {
    std::string text = "Windows 2000 ";
    if (info.product_type == kWorkstation)
      text += "Professional";
    else if ((info.suite_mask & kSuiteDatacenter) != 0)
      text += "Datacenter Server";
    else if ((info.suite_mask & kSuiteEnterprise) != 0)
      text += "Advanced Server";
    else
      text += "Server";
    return text;
  }
  return {};
}

}  // namespace

std::optional<std::string> FormatWindowsVersion(const WindowsVersionInfo& info) {
  // Non-NT platforms and versions below 5 print a message to stdout and give no text, so
  // GetOSDisplayString leaves its system section out.
  if (info.platform_id != kPlatformNt || info.major < 5) {
    std::fputs("This sample does not support this version of Windows.\n", stdout);
    std::fflush(stdout);
    return std::nullopt;
  }
  std::string text = "Microsoft ";
  // A major version above 6 gets only "Microsoft ", the service pack and the build.
  if (info.major == 6)
    text += Windows6Name(info);
  else if (info.major == 5)
    text += Windows5Name(info);
  if (!info.service_pack.empty()) text += " " + info.service_pack;
  // Build 7601, for example, appends " (build 7601)".
  AppendFormat(text, " (build %u)", info.build);
  // The bitness is added only from version 6 on; a 5.x name carries x64 in the edition instead.
  if (info.major >= 6) {
    if (info.architecture == kArchitectureX64)
      text += ", 64-bit";
    else if (info.architecture == kArchitectureX86)
      text += ", 32-bit";
  }
  // The text lives in a buffer of 256 UTF-16 characters.
  std::u16string wide = Tamber::Text::Utf8ToUtf16(text);
  // The limit counts UTF-16 units, not UTF-8 bytes. A 300-unit text keeps its first 255 units and
  // is converted back.
  if (wide.size() > kSystemTextUnits) {
    wide.resize(kSystemTextUnits);
    text = Tamber::Text::Utf16ToUtf8(wide);
  }
  return text;
}

}  // namespace Tamber_Hardware

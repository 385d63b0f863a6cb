#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/settings/file_result.h"
#include "platform/linux/system_info.h"

namespace Tamber_Hardware {

class IGroup;
class IHardware;

// The text report of the whole machine: the frame that IComputer::GetReport
// builds around the groups' and hardware's own sections, the version and
// system texts of its header, and the file it is written to.
namespace Report {

inline constexpr const char* kFileName = "Tamber_Report.txt";

// Appends the whole report for the groups, in order: the header with the
// version and system lines, the driver's status log, the sensor and
// parameter trees, then each group's section and its hardware's sections.
void Build(const std::vector<IGroup*>& groups, std::string& report);

// A new section: a rule of 80 hyphens and two line feeds.
void AppendNewSection(std::string& report);

// The sensor tree of a hardware and its sub-hardware, each line started
// with `prefix`.
void AppendSensorTree(const IHardware& hardware, const std::string& prefix, std::string& report);
// The parameter tree of a hardware and its sub-hardware.
void AppendParameterTree(const IHardware& hardware, const std::string& prefix, std::string& report);
// The hardware's own section (when not empty) and then its sub-hardware's.
void AppendHardwareSection(IHardware& hardware, std::string& report);

// Writes the report as UTF-16LE with a byte-order mark and CRLF line ends,
// replacing the file at `path` whole (through a temporary file beside it).
Tamber::FileResult WriteReportFile(const std::filesystem::path& path, std::string_view text);

}  // namespace Report

// A text of the program's version: "FileVersion" and "ProductVersion" are
// the versions the build defines; any other name gives an empty text.
std::string GetVersionInfoString(std::string_view name);

// The text of the report's "Operation System" line; false when there is
// none. Describes the running system unless a source was set.
bool GetOSDisplayString(std::string& text);

// Where GetOSDisplayString takes its text from (tests set a fixed one); an
// empty source restores the running system's description.
using SystemTextSource = std::function<std::optional<std::string>()>;
void SetSystemTextSource(SystemTextSource source);

// --- Linux ------------------------------------------------------------------

// "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit": the
// name (the kernel's name when unknown), the kernel release and the width of
// the machine (none for a machine it does not know). Nothing when not even
// the kernel's name is known.
std::optional<std::string> FormatLinuxSystem(const Tamber_Platform::Linux::SystemInfo& info);

// --- Windows ----------------------------------------------------------------

// What the Windows version queries answer.
struct WindowsVersionInfo {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platform_id = 2;      // 2: the NT platform
  uint8_t product_type = 1;      // 1: workstation
  uint16_t suite_mask = 0;
  std::string service_pack;      // empty: none
  uint16_t architecture = 9;     // 0 x86, 6 Itanium, 9 x64
  uint32_t product_info = 0;     // the edition code of the product-information query (6.x)
  bool server_r2 = false;        // the Server 2003 R2 system metric
};

// The Windows version text ("Microsoft Windows 7 Ultimate Edition Service
// Pack 1 (build 7601), 64-bit"), at most 255 UTF-16 units. Nothing for a
// platform other than NT or a version below 5, for which "This sample does
// not support this version of Windows.\n" goes to standard output.
std::optional<std::string> FormatWindowsVersion(const WindowsVersionInfo& info);

}  // namespace Tamber_Hardware

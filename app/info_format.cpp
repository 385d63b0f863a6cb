/*
 * Pure formatting helpers that turn raw hardware values into the texts the CPU, Mainboard and
 * Memory pages show. They keep no state and talk to no device: callers read the registers or
 * tables and pass in the numbers. Sizes pick the largest unit that keeps the value below 1024 and
 * switch to a three- or one-decimal form only when the value is not a whole multiple of that unit.
 * Lookups that find no match return an empty text, 0, "Unknown" or no value.
 */
#include "app/info_format.h"

#include "common/text.h"
#include "resources/resource_ids.h"

namespace Tamber_GUI {

using Tamber::Text::Format;

std::string FormatCacheSize(uint64_t bytes) {
  const uint64_t kib = bytes >> 10;
  if (kib < 1024) {
    if (bytes % 1024 == 0) return Format("%d KBytes", static_cast<int>(kib));
    return Format("%.3f KBytes", static_cast<double>(bytes) / 1024.0);
  }
  if ((bytes >> 20) < 1024) {
    if (kib % 1024 == 0) return Format("%d MBytes", static_cast<int>(bytes >> 20));
    return Format("%.3f MBytes", static_cast<double>(kib) / 1024.0);
  }
  return {};
}

std::string FormatLithography(uint32_t picometres) {
  // The test is strictly above 1000: 14000 gives "14 nm", while exactly 1000 gives "1000 pm".
  if (picometres > 1000 && picometres % 1000 == 0) return Format("%d nm", static_cast<int>(picometres / 1000));
  return Format("%d pm", static_cast<int>(picometres));
}

std::string DisplayedProcessorName(const std::string& name) {
  // The match ignores case and may sit anywhere in the name; any other name is returned unchanged.
  if (Tamber::Text::AsciiLower(name).find("i7-7900x") != std::string::npos) return "Intel Core i9-7900X";
  return name;
}

int ProcessorLogoFor(const std::string& shown_name, const std::string& reported_name,
                     Tamber_Hardware_CPU::Microarchitecture microarchitecture) {
  using namespace Tamber_Resources;
  using Tamber_Hardware_CPU::kKabyLakeX;
  using Tamber_Hardware_CPU::kSkylakeX;
  // These tests are case-sensitive and checked in the order i9, i7, i5, so the first brand found
  // decides the logo.
  const auto has = [&shown_name](const char* part) { return shown_name.find(part) != std::string::npos; };
  if (has("Core i9")) {
    // Only here is the reported name lowered, so the extreme test matches whatever case the
    // processor reports.
    const bool extreme = Tamber::Text::AsciiLower(reported_name).find("i9-7980xe") != std::string::npos;
    return microarchitecture == kSkylakeX && extreme ? IDB_CPU_I9_XE : IDB_CPU_I9;
  }
  if (has("Core i7"))
    return microarchitecture == kSkylakeX || microarchitecture == kKabyLakeX ? IDB_CPU_I7_X : IDB_CPU_I7;
  if (has("Core i5")) return microarchitecture == kKabyLakeX ? IDB_CPU_I5_X : IDB_CPU_I5;
  return 0;
}

std::string FormatMultiplier(float core_mhz, float bus_mhz, uint32_t minimum, uint32_t maximum) {
  // The ratio is shown rounded to one decimal, for example 4300 / 100 gives "x 43.0", followed by
  // the minimum and maximum ratios as given.
  const float multiplier = core_mhz / bus_mhz;
  return Format("x %.1f ( %d - %d )", static_cast<double>(multiplier), static_cast<int>(minimum),
                static_cast<int>(maximum));
}

std::string GetPciVendorName(uint16_t vendor_id) { return vendor_id == 0x8086 ? "Intel" : ""; }

std::string GetPciDeviceName(uint16_t vendor_id, uint16_t device_id) {
  if (vendor_id != 0x8086) return {};
  struct Row {
    uint16_t id;
    const char* name;
  };
  // The search is a linear scan for the first row whose id equals the device id; several ids may
  // share one name.
  static constexpr Row kNames[] = {
      {0x0C00, "Haswell"},         {0x0E00, "Ivy Bridge-E"},  {0x1610, "Broadwell-U"},   {0x191F, "Skylake"},
      {0x1D41, "X79"},             {0x2020, "Skylake-X"},     {0x2F00, "Haswell-E"},     {0x3C00, "Sandy Bridge-E"},
      {0x3EC2, "Coffee Lake"},     {0x3EC4, "Coffee Lake"},   {0x3ED0, "Coffee Lake"},   {0x591F, "Kaby Lake"},
      {0x6F00, "Broadwell-E"},     {0x8C44, "Lynx Point-LP"}, {0x8CC4, "Z97"},           {0x8D47, "X99"},
      {0xA145, "Skylake PCH"},     {0xA2C0, "Kaby Lake PCH"}, {0xA2C5, "Z270"},          {0xA2C9, "Z390"},
      {0xA2D2, "X299"},            {0xA301, "Cannon Lake PCH"}, {0xA305, "Z390"},        {0xA308, "B360"},
  };
  for (const Row& row : kNames)
    if (row.id == device_id) return row.name;
  return {};
}

std::string ChannelCountText(uint32_t channels) {
  switch (channels) {
    case 1: return "Single";
    case 2: return "Dual";
    case 3: return "Triple";
    case 4: return "Quad";
    default: return "Unknown";
  }
}

// Example with 8 devices: the field is 0b11 and slot mask 0x05 (0b0101) has bits in channel 0
// (bits 1:0) and channel 1 (bits 3:2), so the result is 2. With 4 devices the same mask tests bits
// 0 to 3 one at a time, and bits 0 and 2 are set, so the result is again 2.
uint32_t ChannelsFromSlotMask(uint8_t slot_mask, size_t device_count) {
  unsigned bits_per_channel = 0;
  if (device_count == 8) bits_per_channel = 2;
  if (device_count == 4) bits_per_channel = 1;
  if (bits_per_channel == 0) return 0;
  // The field is one bit wide for 1 bit per channel and two bits wide for 2; only channels 0 to 3
  // are ever counted.
  const unsigned field = (1u << bits_per_channel) - 1;
  uint32_t channels = 0;
  for (unsigned channel = 0; channel < 4; ++channel)
    if ((slot_mask >> (channel * bits_per_channel) & field) != 0) ++channels;
  return channels;
}

std::string MemoryTypeText(uint32_t code) {
  if (code == 0) return "DDR3";
  if (code == 1) return "DDR4";
  return "Unknown";
}

std::optional<std::string> CommandRateText(uint32_t code, bool one_and_a_half_reserved) {
  switch (code) {
    case 0: return "1T";
    case 1: return one_and_a_half_reserved ? "Reserved" : "1.5T";
    case 2: return "2T";
    case 3: return "3T";
    default: return std::nullopt;
  }
}

std::string FormatMemorySize(uint64_t kilobytes) {
  // 0x100000 KB is 1 GiB. For example, 8388608 KB divides by 1048576 with no remainder and gives
  // "8 GBytes"; 1572864 KB gives "1.5 GBytes".
  if (kilobytes < 0x100000) {
    if (kilobytes % 1024 == 0) return Format("%d MBytes", static_cast<int>(kilobytes / 1024));
    return Format("%.1f MBytes", static_cast<double>(kilobytes) / 1024.0);
  }
  if (kilobytes % 1048576 == 0) return Format("%d GBytes", static_cast<int>(kilobytes / 1048576));
  return Format("%.1f GBytes", static_cast<double>(kilobytes) / 1048576.0);
}

std::string FormatMegahertz(double mhz) { return Format("%.1f MHz", mhz); }

}  // namespace Tamber_GUI

/*
 * Maps a sensor type code to its display name by indexing a table ordered like the enum values 0
 * to 10. Any code outside that range gives "Unknown".
 */
#include "hardware/model/types.h"

#include <array>

namespace Tamber_Hardware {

std::string_view SensorTypeToString(SensorType type) {
  static constexpr std::array<std::string_view, 11> kNames = {
      "Voltage", "Clock", "Temperature", "Load", "Fan", "Flow",
      "Control", "Level", "Factor",      "Power", "Data",
  };
  const auto code = static_cast<std::int32_t>(type);
  // Checking the range first keeps codes such as -1 or 11 from indexing past the table.
  if (code < 0 || code >= static_cast<std::int32_t>(kNames.size())) return "Unknown";
  return kNames[static_cast<std::size_t>(code)];
}

}  // namespace Tamber_Hardware

/*
 * Maps string resource ids to fixed text, using a function-local static map that is built on the
 * first call. Any id it does not list gives an empty string.
 */
#include <map>

#include "resources/resource_ids.h"
#include "resources/resources.h"

namespace Tamber_Resources {

std::string LoadString(int id) {
  // The IDS_VOLTAGE_RANGE entry is a printf-style format that takes a string, two numbers and a
  // string, in that order.
  static const std::map<int, std::string> kStrings = {
      {IDS_ABOUTBOX, "&About Tamber..."},
      {IDS_CAPTURE_TIP, "Hotkey: F5"},
      {IDS_BCLK_TIP, "Orlo recommends applying 103 or less when setting the BCLK."},
      {IDS_LOAD_ON_STARTUP_KEY, "/Settings/LoadOnStartup"},
      {IDS_VOLTAGE_RANGE,
       "%s voltage range is from %.3fV to %.3fV.\n\n%sV is out of range.\n\nPlease check again."},
  };
  auto it = kStrings.find(id);
  return it == kStrings.end() ? std::string() : it->second;
}

}  // namespace Tamber_Resources

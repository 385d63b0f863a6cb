#pragma once

// The application's profile in the user's settings: values by section and
// entry under the maker's and the application's names (registry key
// "Software\Orlo\Tamber" on Windows; QSettings("Orlo", "Tamber") here).

#include <cstdint>
#include <string>
#include <string_view>

namespace Tamber_UI {

// The stored text, or `default_value` when the entry does not exist.
std::string GetProfileString(std::string_view section, std::string_view entry,
                             std::string_view default_value = {});
// The stored 32-bit number, or `default_value` when the entry does not exist
// or does not hold a 32-bit number.
uint32_t GetProfileInt(std::string_view section, std::string_view entry, int default_value);
// False when the value could not be stored.
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);

}  // namespace Tamber_UI

#pragma once

#include <string>
#include <string_view>

#include "hardware/model/identifier.h"

namespace Tamber_Hardware {

class ISettings;

// The user-given name of a hardware or sensor, kept in the settings under the
// element's identifier + /name. A name saved earlier replaces the default from
// the start.
class SavedName {
 public:
  // Throws std::invalid_argument for a null store.
  SavedName(std::string_view default_name, const Identifier& owner, ISettings* settings);

  const std::string& Get() const { return name_; }

  // A non-empty text becomes the name; an empty one restores the default.
  // Either way the resulting name is saved (an empty text does not remove
  // the key).
  void Set(std::string_view name);

  ISettings* GetSettings() const { return settings_; }

 private:
  std::string default_name_;
  std::string name_;
  std::string key_;
  ISettings* settings_;  // not owned
};

}  // namespace Tamber_Hardware

/*
 * Keeps a user-given name in step with the settings store under the owner's identifier plus /name.
 * The name is loaded once when built and written back on every Set.
 */
#include "hardware/model/saved_name.h"

#include <stdexcept>

#include "hardware/settings/settings.h"

namespace Tamber_Hardware {

SavedName::SavedName(std::string_view default_name, const Identifier& owner, ISettings* settings)
    : default_name_(default_name), key_(Identifier(owner, {"name"}).ToString()), settings_(settings) {
  if (settings_ == nullptr) throw std::invalid_argument("settings store is null");
  // An absent key yields default_name_.
  name_ = settings_->GetString(key_, default_name_);
}

void SavedName::Set(std::string_view name) {
  name_ = name.empty() ? default_name_ : std::string(name);
  settings_->SetString(key_, name_);
}

}  // namespace Tamber_Hardware

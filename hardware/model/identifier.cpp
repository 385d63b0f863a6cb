/*
 * Builds identifier paths from parts. Every public constructor funnels into the private one, which
 * copies the parts, rejects any part holding a space or "/", and only then appends "/" + part to
 * the base text.
 */
#include "hardware/model/identifier.h"

#include <stdexcept>
#include <utility>

namespace Tamber_Hardware {

// An empty base makes the text start with the first "/", so {"intelcpu", "0"} gives "/intelcpu/0".
Identifier::Identifier(std::initializer_list<std::string_view> parts) : Identifier(std::string(), parts) {}

Identifier::Identifier(const Identifier& base, std::initializer_list<std::string_view> parts)
    : Identifier(base.text_, parts) {}

Identifier::Identifier(std::string base_text, std::initializer_list<std::string_view> parts) {
  parts_.reserve(parts.size());
  for (std::string_view part : parts) parts_.emplace_back(part);
  // The check runs before text_ is built, so a bad part throws while the text is still unset.
  CheckIdentifiers(parts_);
  text_ = std::move(base_text);
  for (const std::string& part : parts_) {
    text_ += '/';
    text_ += part;
  }
}

// Both the space and the "/" are refused because the text joins the parts with "/" alone, and
// nothing else would keep the parts apart.
void Identifier::CheckIdentifiers(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part.find(' ') != std::string::npos)
      throw std::invalid_argument("identifier part \"" + part + "\" contains a space");
    if (part.find('/') != std::string::npos)
      throw std::invalid_argument("identifier part \"" + part + "\" contains a \"/\"");
  }
}

std::int32_t Identifier::CompareTo(const Identifier& /*other*/) const { return 0; }

}  // namespace Tamber_Hardware

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Tamber_Hardware {

// The path that names an element of the model and prefixes every settings key
// the element stores: "/" before every part, as in /intelcpu/0/temperature/1.
//
// A part holding a space or a "/" is refused with std::invalid_argument; an
// empty part is allowed (the parts "a" and "" give "/a/").
class Identifier {
 public:
  // "/" + part for each part.
  explicit Identifier(std::initializer_list<std::string_view> parts);

  // The base's text followed by "/" + part for each added part.
  Identifier(const Identifier& base, std::initializer_list<std::string_view> parts);

  Identifier(const Identifier&) = default;
  Identifier(Identifier&&) = default;
  Identifier& operator=(const Identifier&) = default;
  Identifier& operator=(Identifier&&) = default;

  // The full path.
  const std::string& ToString() const { return text_; }

  // The parts given to the constructor, in order; for an identifier built on
  // a base, only the added parts.
  const std::vector<std::string>& GetParts() const { return parts_; }

  // Identifiers carry no order: this answers 0 for every argument. Settings
  // keys are compared as texts (ToString), never through this.
  std::int32_t CompareTo(const Identifier& other) const;

 private:
  Identifier(std::string base_text, std::initializer_list<std::string_view> parts);

  static void CheckIdentifiers(const std::vector<std::string>& parts);

  std::string text_;
  std::vector<std::string> parts_;
};

}  // namespace Tamber_Hardware

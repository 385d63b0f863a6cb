#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tamber_Hardware {

// The store of every user choice: text keys (element identifiers plus a last
// part, and a few fixed keys) mapped to text values. Keys compare exactly
// (letter case matters). Numbers are kept as formatted text; every getter
// returns its default, unconverted, when the key is absent.
class ISettings {
 public:
  virtual ~ISettings() = default;

  virtual bool Contains(std::string_view key) const = 0;
  // True when a key was removed.
  virtual bool Remove(std::string_view key) = 0;

  virtual void SetFloat(std::string_view key, float value) = 0;
  // Radix 8, 10 or 16; any other radix stores the empty text.
  virtual void SetIntRadix(std::string_view key, std::uint32_t value, int radix) = 0;
  virtual void SetInt(std::string_view key, std::int32_t value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;

  virtual float GetFloat(std::string_view key, float default_value) const = 0;
  virtual std::uint32_t GetIntRadix(std::string_view key, std::uint32_t default_value, int radix) const = 0;
  virtual std::int32_t GetInt(std::string_view key, std::int32_t default_value) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view default_value) const = 0;
};

}  // namespace Tamber_Hardware

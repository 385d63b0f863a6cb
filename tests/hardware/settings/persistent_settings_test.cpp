/*
 * Checks how the in-memory settings store turns numbers into texts and back: setters write
 * C-locale texts whose form depends on the radix, and getters read the leading number of whatever
 * text is stored. An absent key gives back the caller's default as is, while a present but empty
 * text reads as zero. Keys match byte for byte.
 */
#include "hardware/settings/persistent_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Tamber {
namespace {

TEST(PersistentSettingsTest, StoresNumbersAsCLocaleTexts) {
  PersistentSettings settings;
  settings.SetFloat("float", 1.25f);
  settings.SetFloat("negative", -0.073f);
  settings.SetInt("int", -42);
  // Radix 8 writes 8 as "10", radix 16 writes eight upper-case hex digits and an 'h', and radix 2
  // writes an empty text, which reads back as 0 rather than the default 7.
  settings.SetIntRadix("octal", 8, 8);
  settings.SetIntRadix("decimal", 0xFFFFFFFFu, 10);
  settings.SetIntRadix("hex", 255, 16);
  settings.SetIntRadix("binary", 5, 2);

  EXPECT_EQ(settings.GetString("float", "-"), "1.250000");
  EXPECT_EQ(settings.GetString("negative", "-"), "-0.073000");
  EXPECT_EQ(settings.GetString("int", "-"), "-42");
  EXPECT_EQ(settings.GetString("octal", "-"), "10");
  EXPECT_EQ(settings.GetString("decimal", "-"), "4294967295");
  EXPECT_EQ(settings.GetString("hex", "-"), "000000FFh");
  EXPECT_EQ(settings.GetString("binary", "-"), "");

  EXPECT_EQ(settings.GetFloat("float", 0.0f), 1.25f);
  EXPECT_EQ(settings.GetFloat("negative", 0.0f), -0.073f);
  EXPECT_EQ(settings.GetInt("int", 0), -42);
  EXPECT_EQ(settings.GetIntRadix("octal", 0, 8), 8u);
  EXPECT_EQ(settings.GetIntRadix("decimal", 0, 10), 0xFFFFFFFFu);
  EXPECT_EQ(settings.GetIntRadix("hex", 0, 16), 255u);
  EXPECT_EQ(settings.GetIntRadix("binary", 7, 2), 0u);
}

TEST(PersistentSettingsTest, GettersReturnTheDefaultUnconvertedOnlyForAnAbsentKey) {
  PersistentSettings settings;
  EXPECT_EQ(settings.GetFloat("absent", 0.1f), 0.1f);
  EXPECT_EQ(settings.GetInt("absent", -7), -7);
  EXPECT_EQ(settings.GetIntRadix("absent", 0xDEADBEEFu, 16), 0xDEADBEEFu);
  EXPECT_EQ(settings.GetString("absent", "default"), "default");

  settings.SetString("empty", "");
  EXPECT_TRUE(settings.Contains("empty"));
  EXPECT_EQ(settings.GetFloat("empty", 5.0f), 0.0f);
  EXPECT_EQ(settings.GetInt("empty", 5), 0);
  EXPECT_EQ(settings.GetIntRadix("empty", 5, 10), 0u);
  EXPECT_EQ(settings.GetString("empty", "default"), "");
}

TEST(PersistentSettingsTest, ReadsTheLeadingNumberOfAText) {
  PersistentSettings settings;
  struct Case {
    const char* text;
    float as_float;
    std::int32_t as_int;
    std::uint32_t as_hex;
  };
  // Leading spaces are skipped and reading stops at the first character that does not fit; "abc"
  // is 0 as decimal but 0xABC as hex, out-of-range texts clamp to the int32 limits or to
  // 0xFFFFFFFF and 0 for hex, and "1,5" reads as 1 because a comma is not a decimal point.
  const Case cases[] = {
      {"  1.5V", 1.5f, 1, 1},
      {"abc", 0.0f, 0, 0xABC},
      {"+12abc", 12.0f, 12, 0},
      {"99999999999", 99999999999.0f, std::numeric_limits<std::int32_t>::max(), 0xFFFFFFFFu},
      {"-99999999999", -99999999999.0f, std::numeric_limits<std::int32_t>::min(), 0},
      {"000000FFh", 0.0f, 0, 255},
      {"1,5", 1.0f, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    settings.SetString("k", c.text);
    EXPECT_EQ(settings.GetFloat("k", -1.0f), c.as_float);
    EXPECT_EQ(settings.GetInt("k", -1), c.as_int);
    EXPECT_EQ(settings.GetIntRadix("k", 1, 16), c.as_hex);
  }
}

TEST(PersistentSettingsTest, KeysCompareExactly) {
  PersistentSettings settings;
  settings.SetString("/mainboard/BCLK", "100");
  EXPECT_TRUE(settings.Contains("/mainboard/BCLK"));
  EXPECT_FALSE(settings.Contains("/mainboard/bclk"));
  // Remove reports false both for a key that differs only in case and for a key already removed.
  EXPECT_FALSE(settings.Remove("/mainboard/bclk"));
  EXPECT_TRUE(settings.Remove("/mainboard/BCLK"));
  EXPECT_FALSE(settings.Remove("/mainboard/BCLK"));
  EXPECT_FALSE(settings.Contains("/mainboard/BCLK"));
}

}  // namespace
}  // namespace Tamber

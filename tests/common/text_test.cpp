/*
 * Tests the text helpers that must give the same results under any process locale. It covers
 * printf-style formatting, lenient parsers that read a leading number, and strict parsers that
 * accept only a whole-text number and otherwise return an empty optional. It also covers
 * ASCII-only lowercasing and UTF-8/UTF-16 conversion, padding and file encoding. Each test that
 * depends on the decimal separator first installs a comma locale and checks it with the require
 * macro, so a point in the output shows the helpers do not follow that locale.
 */
#include "common/text.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/locale.h"

namespace Tamber::Text {
namespace {

TEST(Format, WritesAPointWhateverTheProcessLocale) {
  // Held for the whole test, so every call below runs while the comma locale is in force.
  Testing::ScopedCommaLocale comma;
  TAMBER_REQUIRE_COMMA_LOCALE(comma);
  EXPECT_EQ(Format("%f", 1.25), "1.250000");
  // %8.6G drops the trailing zeros of 45 and pads it to eight columns, and %G switches 3.4e38 to
  // exponent form with an uppercase E.
  EXPECT_EQ(Format("%.3f|%8.6G|%G", 1.1, 45.0, 3.4e38), "1.100|      45|3.4E+38");
  std::string out = "x=";
  // AppendFormat keeps the existing "x=" and adds the formatted text after it.
  AppendFormat(out, "%d %s %.1f", -3, "a", 0.5);
  EXPECT_EQ(out, "x=-3 a 0.5");
  // Long outputs take the second path through the formatter.
  EXPECT_EQ(Format("%300.1f", 2.5).size(), 300u);
  // The value is right-aligned, so 297 spaces come before "2.5"; substr(295) keeps the last five
  // characters, which are two spaces and the number.
  EXPECT_EQ(Format("%300.1f", 2.5).substr(295), "  2.5");
}

TEST(ParseDouble, ReadsTheLeadingDecimalNumberInAnyLocale) {
  Testing::ScopedCommaLocale comma;
  TAMBER_REQUIRE_COMMA_LOCALE(comma);
  struct Case {
    const char* text;
    double value;
  };
  // "1,5" stops at the comma and gives 1, because only a point separates decimals. inf, nan and
  // hex give 0, 1e400 overflows to a signed infinity, and 1e-400 underflows to 0.
  const Case cases[] = {
      {"1.250000", 1.25},  {"  -2.5abc", -2.5}, {"+3", 3.0},      {"1e3", 1000.0},
      {".5", 0.5},         {"1,5", 1.0},        {"abc", 0.0},     {"", 0.0},
      {"inf", 0.0},        {"nan", 0.0},        {"0x10", 0.0},    {"--1", 0.0},
      {"\t\n 7", 7.0},     {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
}

TEST(ParseInt32, SignDigitsAndClamping) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Values beyond the int32 range clamp to its limits instead of wrapping, and "1.9" stops at the
  // point.
  const Case cases[] = {
      {"42", 42},
      {"  -17xyz", -17},
      {"+5", 5},
      {"", 0},
      {"x1", 0},
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<int32_t>::max()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
      {"99999999999999999999", std::numeric_limits<int32_t>::max()},
      {"1.9", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << c.text;
}

TEST(ParseUInt32, DigitsOfTheRadixOnly) {
  struct Case {
    const char* text;
    int radix;
    uint32_t value;
  };
  // Parsing stops at the first character that is not a digit of the radix: "778" in octal reads as
  // 077, which is 63. Radixes 1 and 37 lie outside 2 to 36 and give 0, and overflow clamps to
  // 0xFFFFFFFF.
  const Case cases[] = {
      {"000000FFh", 16, 255},       {"ffffffff", 16, 0xFFFFFFFFu}, {"1FFFFFFFF", 16, 0xFFFFFFFFu},
      {"777", 8, 511},              {"778", 8, 63},                {"4294967295", 10, 4294967295u},
      {"4294967296", 10, 0xFFFFFFFFu}, {"  12", 10, 12},           {"h", 16, 0},
      {"12", 1, 0},                 {"12", 37, 0},                 {"z", 36, 35},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUInt32(c.text, c.radix), c.value) << c.text << " radix " << c.radix;
}

TEST(ParseExact, TheWholeTextMustBeTheNumber) {
  Testing::ScopedCommaLocale comma;
  TAMBER_REQUIRE_COMMA_LOCALE(comma);
  struct IntCase {
    const char* text;
    std::optional<int32_t> value;
  };
  // Surrounding whitespace is accepted, but anything else left over gives nullopt, and so does a
  // value beyond the int32 range, which ParseInt32 would clamp instead.
  const IntCase ints[] = {
      {"42", 42},         {" -7 ", -7},       {"+3", 3},           {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},        {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"", std::nullopt},  {"  ", std::nullopt},
      {"12abc", std::nullopt}, {"1 2", std::nullopt}, {"1.0", std::nullopt}, {"--1", std::nullopt},
      {"+-1", std::nullopt},   {"0x10", std::nullopt},
  };
  for (const IntCase& c : ints) EXPECT_EQ(ParseExactInt32(c.text), c.value) << c.text;

  struct DoubleCase {
    const char* text;
    std::optional<double> value;
  };
  // Unlike ParseDouble, a trailing comma, second point or unit is rejected, and so is 1e400, which
  // would overflow to infinity.
  const DoubleCase doubles[] = {
      {"1.25", 1.25},  {" -0.5\t", -0.5}, {".5", 0.5},  {"+2e3", 2000.0},  {"7", 7.0},
      {"1,5", std::nullopt}, {"1.2.3", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt},   {"1e400", std::nullopt}, {"1.5V", std::nullopt},
  };
  for (const DoubleCase& c : doubles) EXPECT_EQ(ParseExactDouble(c.text), c.value) << c.text;
}

TEST(AsciiLower, OnlyTheLettersAToZChange) {
  // The multibyte UTF-8 sequences for ° and Ä pass through unchanged, while the ASCII capitals,
  // the C among them, become lowercase.
  EXPECT_EQ(AsciiLower("TjMax [°C] ÄB-Z"), "tjmax [°c] Äb-z");
}

TEST(Utf16, RoundTripAndWidths) {
  const std::string text = "Ri [kΩ] \xF0\x9F\x98\x80";  // an astral character takes two units
  const std::u16string wide = Utf8ToUtf16(text);
  // "Ri [kΩ] " is eight UTF-16 units, and the astral character adds two, for ten.
  EXPECT_EQ(wide.size(), 10u);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf16Length(text), 10u);
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");       // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong form
  // Width counts characters, not bytes: "°C" is three bytes in UTF-8 but two characters, so two
  // spaces bring it to 4.
  EXPECT_EQ(PadRight("°C", 4), "°C  ");
  // A text already longer than the width is returned whole, not cut.
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
}

TEST(EncodeUtf16LeFile, ByteOrderMarkAndCrLf) {
  const std::string bytes = EncodeUtf16LeFile("a\n°");
  // The ten bytes are a two-byte order mark and then each character as a little-endian 16-bit
  // unit, with the newline expanded to carriage return plus newline. The explicit length keeps the
  // embedded zero bytes.
  EXPECT_EQ(bytes, std::string("\xFF\xFE" "a\0\r\0\n\0\xB0\0", 10));
}

}  // namespace
}  // namespace Tamber::Text

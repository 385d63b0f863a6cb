/*
 * Formats and parses numbers in the C locale and converts text between UTF-8 and UTF-16.
 * Formatting switches only the calling thread to one shared C locale object for a single vsnprintf
 * pass, or two passes when the output is longer than the 256-byte stack buffer. The lenient
 * parsers skip leading white space, read the longest usable prefix and give 0 or a clamped limit
 * for bad input. The exact parsers trim both ends and refuse any leftover character. A malformed
 * UTF-8 sequence is replaced by U+FFFD one byte at a time, and the UTF-16 length this yields
 * drives column padding and the UTF-16LE file encoding.
 */
#include "common/text.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace Tamber::Text {
namespace {

// The C locale object, made once; uselocale() switches only the calling
// thread, so formatting never races with a locale change elsewhere.
locale_t CLocale() {
  // A function-local static is initialised once, even when the first calls are concurrent. The
  // object is never freed, so every ScopedCLocale can keep using it for the life of the process.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// Installs the C locale for the calling thread and restores whatever that thread had before when
// it is destroyed, so nested scopes unwind correctly. Copying is deleted so that the restore
// happens exactly once.
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return text.substr(i);
}

// A non-alphanumeric character gives 99, which is above the largest radix (36), so the `digit >=
// radix` test in ParseUInt32 stops there. For example, 'f' gives 15: it is accepted in radix 16
// but ends the number in radix 10.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

// A va_list can be consumed only once, so the measuring pass uses a copy and the original `args`
// is kept for the second pass. For example, a 300-character result gives needed = 300, which does
// not fit in 256 bytes. A 301-byte string is then filled, and the terminating NUL is cut off by
// the resize. A negative vsnprintf result gives an empty string.
std::string FormatV(const char* format, va_list args) {
  ScopedCLocale c_locale;
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  // needed < 256 means that the whole output and its terminator fit, so a result of exactly 255
  // characters stays on this path.
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, static_cast<size_t>(needed));
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(needed));
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out += FormatV(format, args);
  va_end(args);
}

// The sign is taken off by hand because from_chars does not accept a leading '+'. The value is
// negated at the end. Characters after the number are ignored, so "12abc" gives 12.
double ParseDouble(std::string_view text) {
  text = SkipSpace(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Only decimal numbers: digits or a point must come first, so "inf", "nan"
  // and hexadecimal forms read as no number.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general);
  // A text such as "." or ".e5" has no digits that from_chars can convert, so it gives 0.
  if (result.ec == std::errc::invalid_argument) return 0.0;
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on a range error; take strtod's
    // answer (infinity or a zero) for the same characters.
    const std::string part(text.data(), result.ptr);
    value = strtod_l(part.c_str(), nullptr, CLocale());
  }
  return negative ? -value : value;
}

int32_t ParseInt32(std::string_view text) {
  text = SkipSpace(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The magnitude stops growing once it passes 2^32. This keeps it below about 4.3e10, so it can
  // never overflow int64, and any such value is already outside int32 for either sign, so the
  // clamp below still chooses the right limit. For example, "-2147483648" gives exactly INT32_MIN,
  // and "99999999999" gives INT32_MAX.
  int64_t magnitude = 0;
  bool any = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    any = true;
    if (magnitude <= (int64_t{1} << 32)) magnitude = magnitude * 10 + (c - '0');
  }
  // A text with no digits, such as "-" or "abc", gives 0.
  if (!any) return 0;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// No sign is accepted: '-' has a digit value of 99 and ends the number at once, so the result is
// 0. Accumulation stops once the value passes 0xFFFFFFFF. The value then stays below 2^38 for any
// radix and is clamped to 0xFFFFFFFF on return. For example, "ff" in radix 16 gives 255.
uint32_t ParseUInt32(std::string_view text, int radix) {
  if (radix < 2 || radix > 36) return 0;
  text = SkipSpace(text);
  uint64_t value = 0;
  for (char c : text) {
    const int digit = DigitValue(c);
    if (digit >= radix) break;
    if (value <= 0xFFFFFFFFull) value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
  }
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

namespace {

// The text without white space at either end, and its sign taken off.
std::string_view TrimSign(std::string_view text, bool& negative) {
  // Only one sign is removed. "+-5" leaves "-5", and "- 5" leaves " 5", and the callers refuse
  // both because the first character is not a digit.
  text = SkipSpace(text);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

std::optional<int32_t> ParseExactInt32(std::string_view text) {
  bool negative = false;
  text = TrimSign(text, negative);
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  int64_t value = 0;
  // The text is parsed into int64 so that "-2147483648" can reach INT32_MIN after negation. Digits
  // beyond the int64 range make from_chars report out_of_range, which gives none.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the end pointer to reach the end of the text refuses trailing characters such as
  // "12x".
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<double> ParseExactDouble(std::string_view text) {
  bool negative = false;
  text = TrimSign(text, negative);
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general);
  // Any error, including out_of_range for "1e999", and any unconverted tail give none.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  // This rejects any non-finite result, so a caller only ever receives a finite value.
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// Decodes one code point from UTF-8 at text[i], advancing i; U+FFFD for a
// malformed sequence (one byte is consumed then).
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  // Each byte is read as unsigned char, so the bytes 0x80 and above compare as 128 to 255 rather
  // than as negative chars.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length = 0;
  char32_t cp = 0;
  // The lead-byte patterns are 110xxxxx, 1110xxxx and 11110xxx. Their payload bits start the code
  // point.
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // When a sequence is cut short by the end of the text, only the lead byte is consumed. Any bytes
  // that follow are decoded afresh.
  if (i + static_cast<size_t>(length) > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum is indexed by sequence length and rejects overlong forms. For example, C0 80
  // decodes to 0, which is below 0x80. Values above 0x10FFFF (F4 90 80 80 gives 0x110000) and
  // surrogates (ED A0 80 gives 0xD800) are rejected too.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(length);
  return cp;
}

// The caller supplies a code point no greater than 0x10FFFF. For example, U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // A code point never takes more UTF-16 units than UTF-8 bytes, so this reserve is always enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeUtf8(text, i);
    // For example, U+1F600 gives v = 0xF600, which is written as D83D followed by DE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Only a high surrogate that is directly followed by a low surrogate is combined. For example,
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A lone surrogate of either kind becomes U+FFFD, which is encoded as EF BF BD.
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  // This uses the same decoder as Utf8ToUtf16, so it always equals the length of that function's
  // output. Each malformed byte counts as one unit.
  for (size_t i = 0; i < text.size();) units += DecodeUtf8(text, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string PadRight(std::string_view text, size_t width) {
  std::string out(text);
  const size_t length = Utf16Length(text);
  // For example, "é" is 2 bytes but 1 unit, so a width of 4 appends 3 spaces.
  if (length < width) out.append(width - length, ' ');
  return out;
}

std::string EncodeUtf16LeFile(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::string out;
  // The extra 64 bytes leave room for the inserted carriage returns. Beyond that, the string grows
  // as needed.
  out.reserve(2 + wide.size() * 2 + 64);
  out += '\xFF';
  out += '\xFE';
  // Each unit is written low byte first, which is the little-endian order that the FF FE mark
  // announces.
  const auto put = [&out](char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (char16_t unit : wide) {
    if (unit == u'\n') put(u'\r');
    put(unit);
  }
  return out;
}

}  // namespace Tamber::Text

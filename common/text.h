#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text helpers shared by every layer. Text is UTF-8 in std::string throughout
// the core; numbers are always formatted and parsed in the C locale, whatever
// locale the process has switched to (the user interface switches it to the
// user's), so a settings file never receives a decimal comma.
namespace Tamber::Text {

// printf-style formatting in the C locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// Appends printf-style output to `out` (same rules as Format).
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads a number the way the settings getters read their texts: leading white
// space is skipped, then the longest leading part that forms a decimal number
// is converted. A text without such a part gives 0.
double ParseDouble(std::string_view text);

// Optional sign and leading decimal digits; values beyond the 32-bit range
// give the nearest limit; no digits give 0.
int32_t ParseInt32(std::string_view text);

// Leading digits valid in `radix` (2 to 36) as an unsigned number; values
// beyond 32 bits give 0xFFFFFFFF; no digits (or an unusable radix) give 0.
uint32_t ParseUInt32(std::string_view text, int radix);

// The whole text as a number, for input that must be a number and nothing
// else: optional white space, an optional sign, decimal digits (for the
// double also a point and an exponent), optional white space. None for
// anything else, and for a value outside the type's range (the double: not
// finite).
std::optional<int32_t> ParseExactInt32(std::string_view text);
std::optional<double> ParseExactDouble(std::string_view text);

// Lower-cases the letters A to Z only; every other byte stays as it is.
std::string AsciiLower(std::string_view text);

// UTF-8 <-> UTF-16. Malformed UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Number of UTF-16 code units the UTF-8 text takes: the width the report's
// column padding counts in.
size_t Utf16Length(std::string_view text);

// Pads `text` with spaces on the right to `width` UTF-16 code units (as "%-Ns"
// does on a UTF-16 string); longer texts are left whole.
std::string PadRight(std::string_view text, size_t width);

// Encodes text for a UTF-16LE file: byte-order mark first, every "\n" written
// as "\r\n".
std::string EncodeUtf16LeFile(std::string_view text);

}  // namespace Tamber::Text

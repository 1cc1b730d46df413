// Floating-point numbers as text without a locale: the whole text read as a number (no
// spaces, no '+', no hexadecimal; "inf" and "nan" read as such, callers check finiteness),
// and the shortest text that reads back as the same value. std::from_chars and
// std::to_chars where the standard library has them for floating point; the browser
// build's library lacks them, and there strtod in the C locale and the shortest printf
// precision that reads back stand in.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace Terrace {

// std::errc() when read; result_out_of_range (out untouched) when the number is beyond
// the type's range; invalid_argument when the text is not one number.
std::errc ReadWholeNumber(std::string_view text, double& out);
std::errc ReadWholeNumber(std::string_view text, float& out);
inline bool ParseWholeNumber(std::string_view text, double& out) { return ReadWholeNumber(text, out) == std::errc(); }
inline bool ParseWholeNumber(std::string_view text, float& out) { return ReadWholeNumber(text, out) == std::errc(); }

// Appends the shortest round-trip text ("0.1", "1e-07"); scientific always writes an
// exponent ("1.5e+20").
void AppendShortest(std::string& out, double value, bool scientific = false);
void AppendShortest(std::string& out, float value, bool scientific = false);

}  // namespace Terrace

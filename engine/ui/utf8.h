// UTF-8 to code points and back, for text layout and input fields. Malformed sequences
// (stray continuation bytes, overlong forms, surrogates, truncation) decode to U+FFFD, one
// per bad byte, so bad text never stops a label from showing the rest.
#pragma once

#include <string>
#include <string_view>

namespace Terrace {

std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace Terrace

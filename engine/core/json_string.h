// A JSON string literal from text: quotes, backslashes and control characters escaped,
// UTF-8 passed through, and every byte that starts no valid UTF-8 sequence written as
// U+FFFD, so the result is always valid JSON. Shared by the document writer and the
// host wire protocol.
#pragma once

#include <string>
#include <string_view>

namespace Terrace {

void AppendJsonString(std::string& out, std::string_view text);

}  // namespace Terrace

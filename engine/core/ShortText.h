// Messages about outside input quote what they found; a key or a name can be kilobytes long, so
// the quote is shortened before it reaches the log or the console.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// `message` with every quoted run ("..." or '...') longer than `quoteLimit` characters cut to
// its start and "...", and the whole cut to `totalLimit` characters. Short messages come back
// unchanged.
std::string shortText(std::string_view message, std::size_t quoteLimit = 40, std::size_t totalLimit = 400);

}  // namespace engine

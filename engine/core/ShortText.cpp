// Shortening quotes of outside input in messages.
#include "engine/core/ShortText.h"

namespace engine {

std::string shortText(std::string_view message, std::size_t quoteLimit, std::size_t totalLimit) {
  std::string out;
  out.reserve(message.size() < totalLimit ? message.size() : totalLimit);
  std::size_t i = 0;
  while (i < message.size()) {
    const char c = message[i];
    const std::size_t close = (c == '"' || c == '\'') ? message.find(c, i + 1) : std::string_view::npos;
    if (close != std::string_view::npos && close - i - 1 > quoteLimit) {
      // An opening quote with a long run before its partner: keep the start of the run.
      out += c;
      out += message.substr(i + 1, quoteLimit);
      out += "...";
      out += c;
      i = close + 1;
      continue;
    }
    const std::size_t next = close != std::string_view::npos ? close + 1 : i + 1;
    out += message.substr(i, next - i);
    i = next;
  }
  if (out.size() > totalLimit) out = out.substr(0, totalLimit > 3 ? totalLimit - 3 : 0) + "...";
  return out;
}

}  // namespace engine

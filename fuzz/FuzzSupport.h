// What every harness shares: the bytes as text, and the rules a refusal must keep (say where the
// mistake is, briefly). A broken rule aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The source tree's assets: scene includes resolve against them, as in a real run.
inline std::filesystem::path assetsRoot() {
  if (const char* env = std::getenv("SIGHTLINE_ASSETS"); env && *env) return env;
  return std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets";
}

[[noreturn]] inline void broken(std::string_view what, std::string_view message) {
  std::fprintf(stderr, "fuzz: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(message.size()), message.data());
  std::abort();
}

// A refusal that quotes whole values buries the mistake: values in messages are cut short.
inline void requireShort(std::string_view message) {
  constexpr std::size_t kLongest = 1000;
  if (message.size() > kLongest)
    broken("an error message of more than 1000 characters", message.substr(0, 300));
}

// A refusal that does not name the file it refuses points the user nowhere.
inline void requireLocated(std::string_view message, std::string_view label) {
  if (message.find(label) == std::string_view::npos) broken("an error that does not name the file", message);
  requireShort(message);
}

}  // namespace fuzz

// Resolves the per-user data directory from the environment.
#include "engine/store/DataDirectory.h"

#include <cstdlib>

namespace engine {

// Takes the first usable base directory from the environment, treating a variable set to an empty
// string as unset; the last fallback depends on the working directory of the process.
std::filesystem::path defaultDataDirectory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    const std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / "sightline";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "sightline";
  }
  return std::filesystem::path(".") / "sightline-data";
}

}  // namespace engine

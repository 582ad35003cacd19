// Where the game keeps its files on this machine, and the name of the progress file inside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

inline constexpr std::string_view kProgressFileName = "progress.db";

// $XDG_DATA_HOME/sightline, else $HOME/.local/share/sightline, else ./sightline-data. A relative
// XDG_DATA_HOME is ignored, as the XDG base directory rules ask. The directory is not created here.
std::filesystem::path defaultDataDirectory();

}  // namespace engine

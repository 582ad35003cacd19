// The game in a window: real frame times, SDL input and sound, until the window closes or the
// game quits.
#pragma once

#include <string>

#include "app/RunOptions.h"

namespace app {

// Returns the process exit code. Without a display it says so in one line and runs headless,
// writing a picture of the last frame.
int runWindowed(const RunOptions& options, const std::string& executable);

}  // namespace app

// The headless run: a fixed frame time, scripted input, dumps and pictures at chosen frames.
#pragma once

#include <string>

#include "app/RunOptions.h"

namespace app {

// Runs the options' frames and returns the process exit code. Everything the user supplied
// (scene, input file, settings) is checked before the first write to the progress store.
int runHeadless(const RunOptions& options, const std::string& executable);

}  // namespace app

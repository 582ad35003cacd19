// The sightline executable: the game in a window, or headless for tests and tools.
#include <iostream>

#include "app/HeadlessRunner.h"
#include "app/RunOptions.h"
#include "app/StopSignal.h"
#include "app/WindowRunner.h"

int main(int argc, char** argv) {
  auto parsed = app::parseCommandLine(argc, argv);
  if (auto* usage = std::get_if<app::UsageError>(&parsed)) {
    (usage->exitCode == 0 ? std::cout : std::cerr) << usage->message << '\n';
    return usage->exitCode;
  }
  const app::RunOptions& options = std::get<app::RunOptions>(parsed);
  app::installStopSignals();
  return options.headless || options.events ? app::runHeadless(options, argv[0])
                                            : app::runWindowed(options, argv[0]);
}

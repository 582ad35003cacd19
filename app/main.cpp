// The sightline executable: the game in a window, or headless for tests and tools.
#include <iostream>

#include "app/HeadlessRunner.h"
#include "app/RunOptions.h"

int main(int argc, char** argv) {
  auto parsed = app::parseCommandLine(argc, argv);
  if (auto* usage = std::get_if<app::UsageError>(&parsed)) {
    (usage->exitCode == 0 ? std::cout : std::cerr) << usage->message << '\n';
    return usage->exitCode;
  }
  app::RunOptions options = std::get<app::RunOptions>(parsed);
  if (!options.headless) {
    // The window arrives with the renderer; until then a plain run is a headless one.
    std::cout << "sightline: no window yet in this build; running headless\n";
  }
  return app::runHeadless(options, argv[0]);
}

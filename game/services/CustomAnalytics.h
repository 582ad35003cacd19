// Analytics event names: everything is in the name, nothing in parameters. Each event is sent
// through the engine's analytics client and mirrored in the debug log.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace game {

class CustomAnalytics {
 public:
  // "level_started_<level>_<levelNo>", with three log lines.
  static void logLevelStarted(engine::Engine& engine, const std::string& level, const std::string& levelNo);
  // "level_failed_<level>_<levelNo>", blanks in `level` turned into underscores.
  static void logLevelFailed(engine::Engine& engine, const std::string& level, const std::string& levelNo);
  // "level_completed_<level>_<levelNo>", blanks in `level` turned into underscores.
  static void logLevelCompleted(engine::Engine& engine, const std::string& level, const std::string& levelNo);
  // The name with its blanks turned into underscores.
  static void logDesignEvent(engine::Engine& engine, const std::string& eventName);
};

}  // namespace game

// Event names and their log lines. A failure anywhere stays inside: it is logged, never thrown.
#include "game/services/CustomAnalytics.h"

#include <algorithm>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/platform/AnalyticsClient.h"

namespace game {

namespace {

// Each public call builds one event name, hands it to the analytics client and then writes that
// name to the log. The bodies run inside guarded, which turns a std::exception into an error line,
// so gameplay code carries on when the client fails. Without a client, send does nothing and the
// log line is still written.
void send(engine::Engine& engine, const std::string& name) {
  if (engine::AnalyticsClient* client = engine::AnalyticsClient::find(engine)) client->logEvent(name);
}

// Works on its own copy, so the caller's text stays as it was. Blanks are replaced one for one:
// "Boss  Fight" with two blanks becomes "Boss__Fight".
std::string underscored(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

// Runs the body before returning, which is why the lambdas passed in may capture their arguments
// by reference.
template <class F>
void guarded(engine::Engine& engine, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    engine.log().error(std::string("Analytics: Error in Analytics: ") + e.what());
  }
}

}  // namespace

void CustomAnalytics::logLevelStarted(engine::Engine& engine, const std::string& level,
                                      const std::string& levelNo) {
  guarded(engine, [&] {
    engine.log().info("level  " + level);
    const std::string name = "level_started_" + level + "_" + levelNo;
    // Sending comes before the log lines for the name: if the client throws here, those lines are
    // skipped and the error line takes their place.
    send(engine, name);
    engine.log().info("Analytics: " + name);
    engine.log().info("Analytics: logLevelStarted:" + level + ":" + levelNo);
  });
}

void CustomAnalytics::logLevelFailed(engine::Engine& engine, const std::string& level,
                                     const std::string& levelNo) {
  guarded(engine, [&] {
    // For level "Boss Fight" and levelNo "7" this gives "level_failed_Boss_Fight_7"; levelNo is
    // appended unchanged.
    const std::string name = "level_failed_" + underscored(level) + "_" + levelNo;
    send(engine, name);
    engine.log().info("Analytics: " + name);
  });
}

void CustomAnalytics::logLevelCompleted(engine::Engine& engine, const std::string& level,
                                        const std::string& levelNo) {
  guarded(engine, [&] {
    const std::string name = "level_completed_" + underscored(level) + "_" + levelNo;
    send(engine, name);
    engine.log().info("Analytics: " + name);
  });
}

void CustomAnalytics::logDesignEvent(engine::Engine& engine, const std::string& eventName) {
  guarded(engine, [&] {
    const std::string name = underscored(eventName);
    send(engine, name);
    engine.log().info("Analytics: " + name);
  });
}

}  // namespace game

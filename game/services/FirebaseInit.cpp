// The answer may come from the client's worker thread: the handler holds only the log, which is
// thread-safe, and touches nothing of the scene.
#include "game/services/FirebaseInit.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/AnalyticsClient.h"

namespace game {

namespace {
void answer(engine::Log& log, engine::DependencyStatus status) {
  if (status == engine::DependencyStatus::Available) {
    log.info("Analytics: the analytics client is ready");
    return;
  }
  log.error("Analytics: the analytics client cannot be used");
  log.error(std::string("Analytics: could not resolve all analytics dependencies: ") +
            std::string(engine::toString(status)));
}
}  // namespace

void FirebaseInit::awake() {
  engine::Log* log = &engine().log();
  engine::AnalyticsClient* client = engine::AnalyticsClient::find(engine());
  if (!client) {
    answer(*log, engine::DependencyStatus::UnavailableMissing);
    return;
  }
  client->checkDependencies([log](engine::DependencyStatus status) { answer(*log, status); });
}

}  // namespace game

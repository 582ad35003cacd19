// The offline panel follows the network frame by frame.
#include "game/services/InternetChecker.h"

#include "engine/core/Engine.h"
#include "game/services/NetworkReachable.h"

namespace game {

// Keeps its object alive across scene loads and, on each CheckInternetConn call, shows the panel
// when the network is unreachable and hides it otherwise.
engine::Ref<InternetChecker> InternetChecker::instance;

void InternetChecker::describe(engine::TypeBuilder<InternetChecker>& t) {
  t.field("internetPanel", &InternetChecker::internetPanel)
      .op("CheckInternetConn", &InternetChecker::CheckInternetConn);
}

void InternetChecker::start() {
  instance = this;
  engine().keepAcrossLoads(object());
}

void InternetChecker::CheckInternetConn() {
  // The panel is optional: without one the call does nothing.
  if (internetPanel) internetPanel->setActive(!networkReachable(*this));
}

}  // namespace game

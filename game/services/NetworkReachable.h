// "Does the engine report any network reachability": carrier data or a local network. A run
// without a network service has none.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/platform/NetworkService.h"

namespace game {

inline bool networkReachable(const engine::Component& component) {
  engine::NetworkService* network = engine::NetworkService::find(component.engine());
  return network && network->reachable();
}

}  // namespace game

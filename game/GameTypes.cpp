// One line per game component type; scene files can only name types registered here.
#include "game/GameTypes.h"

#include "game/gameplay/StoreScriptHandler.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& types) {
  types.add<StoreScriptHandler>();
}

}  // namespace game

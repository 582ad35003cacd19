// One line per game component type; scene files can only name types registered here.
#include "game/GameTypes.h"

#include "game/gameplay/StoreScriptHandler.h"
#include "game/menus/SafeAera.h"

namespace game {

void registerGameTypes(engine::TypeRegistry& types) {
  types.add<StoreScriptHandler>();
  types.add<SafeAera>();
}

}  // namespace game

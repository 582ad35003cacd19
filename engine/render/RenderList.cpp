// The per-engine list of drawable things.
#include "engine/render/RenderList.h"

#include "engine/core/Engine.h"

namespace engine {

RenderList& RenderList::of(Engine& engine) {
  if (auto* list = engine.findService<RenderList>()) return *list;
  return engine.emplaceService<RenderList>();
}

}  // namespace engine

// The progress load every menu screen carries a copy of: show the loading panel, load a scene in
// the background, and each frame write the whole percentage and fill the bar until it is done.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// One frame of the display: "45%" for 0.456 (single precision, truncated toward zero), and the
// raw progress as the bar's fill. A missing bar is skipped; the text is always written.
void showLoadProgress(engine::Text& text, engine::Image* bar, float progress);

// The routine; `scene` is a build index ("2") or a scene name ("Level 3"). Its first step runs
// inside the start call, and a load that is done at once leaves the text untouched.
engine::Routine progressLoad(engine::Component& owner, engine::Ref<engine::SceneObject> panel,
                             engine::Ref<engine::Text> text, engine::Ref<engine::Image> bar,
                             std::string scene);

}  // namespace game

// The small notice that progress cannot be saved right now: a pill near the top of the safe area,
// clear of the joystick and the buttons, shown only while the progress store holds unsaved values.
#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class ProgressStore;
class Renderer;
class UiPainter;
}  // namespace engine

namespace app {

inline constexpr std::string_view kStoreNoticeText = "progress cannot be saved right now";

// Where the notice sits, in pixels with y up, for a screen of this size and safe area (a zero-sized
// safe area means the whole screen) and a text this many pixels wide.
engine::UiRect storeNoticeRect(engine::Vec2 screenSize, engine::ScreenRect safeArea, float textWidth);

// Paints the notice when the store has values that are not saved; nothing otherwise.
void paintStoreNotice(const engine::ProgressStore& store, engine::UiPainter& painter, engine::Vec2 screenSize,
                      engine::ScreenRect safeArea);

// Installs the notice on the renderer; it asks the engine's progress store every frame.
void installStoreNotice(engine::Renderer& renderer);

}  // namespace app

// Sprites drawn in code from shapes, so buttons, icons, locks and coins need no image files.
// An image names one in its `sprite` field; the image's colour tints it.
#pragma once

#include <span>
#include <string_view>

#include "engine/ui/UiPainter.h"

namespace engine {

// Draws sprite `name` into `rect`; false (and nothing drawn) when there is no such sprite.
// `fill` cuts the whole sprite as an image fill would.
bool drawSprite(UiPainter& painter, std::string_view name, const UiRect& rect, const Color& tint,
                ImageFillMethod fillMethod, float fillAmount);
// Every sprite name, for tools and error messages.
std::span<const std::string_view> spriteNames();

}  // namespace engine

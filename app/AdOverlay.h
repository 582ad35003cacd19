// How the simulated ads look on screen: a banner strip at the top or bottom, and the full-screen
// interstitial card or rewarded video with its countdown and close button.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Subscription.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class AdClient;
class Engine;
class Renderer;
class UiPainter;
}  // namespace engine

namespace app {

// Where the close button of the full-screen ad is, for a screen of this size in pixels.
engine::UiRect adCloseButton(engine::Vec2 screenSize);

// Where the banner strip lies on a screen of this size: at the edge of the safe area it is asked
// for (as a phone's ad view is laid out), never under a notch, a rounded corner or the home bar.
engine::UiRect bannerStrip(const engine::AdClient& ads, engine::Vec2 screenSize,
                           const engine::ScreenRect& safeArea);

// Paints the ad client's banner and full-screen ad.
void paintAds(const engine::AdClient& ads, engine::UiPainter& painter, engine::Vec2 screenSize,
              const engine::ScreenRect& safeArea);

// The game is held while a full-screen ad is up, but a finger can still close the ad once its close
// button shows: any finger that goes down on the button, not only the first one on the screen.
// Only for a window (and a replay of one): a headless run's ads close themselves, and its scripted
// input waits for the game. Nothing without an ad client or a screen.
engine::Subscription closeAdsByTouch(engine::Engine& engine);

// Installs the ad overlay on the renderer (nothing without an ad client).
void installAdOverlay(engine::Engine& engine, engine::Renderer& renderer);

}  // namespace app

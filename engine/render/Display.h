// Puts a renderer into an engine, sized for the engine's screen: what the app calls for a window
// or for a headless run that takes pictures.
#pragma once

#include <string>

#include "engine/render/Renderer.h"

namespace engine {

class Engine;

struct DisplayOptions {
  bool headless = false;
  std::string title = "Sightline";
  int samples = 4;
};

// Opens the window and installs the Renderer. Headless: an offscreen surface of the Screen
// device's pixel size (1080 x 2340 for "phone" and "notch"), so pictures are at phone size.
// Windowed: a resizable window of the device's shape at half its pixel size, shrunk to fit the
// desktop. Without a Screen service the "phone" profile is installed first. Throws RenderError
// (no display, no GL ES 3.0 context, missing font).
Renderer& installRenderer(Engine& engine, const DisplayOptions& options);

}  // namespace engine

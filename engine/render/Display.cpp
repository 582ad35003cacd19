// Renderer installation.
#include "engine/render/Display.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"

namespace engine {

Renderer& installRenderer(Engine& engine, const DisplayOptions& options) {
  Screen* screen = Screen::find(engine);
  if (!screen) screen = &Screen::install(engine, "phone");
  const DeviceProfile& device = screen->device();
  WindowOptions w;
  w.title = options.title;
  w.headless = options.headless;
  // A desktop profile is already window-sized; a phone's pixels are twice a desktop window's.
  const int divisor = options.headless || device.followsWindow ? 1 : 2;
  w.width = std::max(1, device.width / divisor);
  w.height = std::max(1, device.height / divisor);
  RendererOptions r;
  r.samples = options.samples;
  Renderer& renderer = engine.emplaceService<Renderer>(Window::open(w), r);
  screen->setPixelSize(renderer.width(), renderer.height());
  return renderer;
}

}  // namespace engine

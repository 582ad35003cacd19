// SDL window with an OpenGL ES 3.0 context; the offscreen driver stands in for a display.
#include "engine/render/Window.h"

#include <algorithm>
#include <cstring>

#include <GLES3/gl3.h>
#include <SDL.h>

namespace engine {

namespace {

std::string sdlError(const char* step) {
  return std::string(step) + ": " + SDL_GetError();
}

// Only ES 3.0 is asked for, so nothing newer can sneak into the renderer on a desktop driver.
void requestContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace

bool Window::displayAvailable() {
  // Without an explicit request SDL never picks the offscreen or dummy drivers, so a successful
  // init means a real display server answered.
  const char* forced = SDL_getenv("SDL_VIDEODRIVER");
  if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0)
    throw RenderError("window size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                      " is not positive");
  // Video stays up once it is: the GL driver is loaded once per process, not once per window
  // (tests open dozens), and it keeps what it allocated until the process ends. The driver is
  // therefore chosen by the first window a process opens.
  static bool videoUp = false;
  if (!videoUp) {
    if (options.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::string message = sdlError(options.headless ? "offscreen video (EGL) init" : "video init");
      if (!options.headless) message += " (no display? run headless instead)";
      throw RenderError(message);
    }
    videoUp = true;
  }
  std::unique_ptr<Window> w(new Window());
  w->headless_ = options.headless;
  requestContext();
  int width = options.width, height = options.height;
  SDL_Rect usable{};
  if (!options.headless && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    // A phone-shaped window taller than the desktop keeps its shape and shrinks to fit.
    const double fit = std::min({1.0, 0.92 * usable.h / height, 0.92 * usable.w / width});
    width = std::max(1, static_cast<int>(width * fit));
    height = std::max(1, static_cast<int>(height * fit));
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable && !options.headless) flags |= SDL_WINDOW_RESIZABLE;
  if (options.headless) flags |= SDL_WINDOW_HIDDEN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, flags);
  if (!w->window_) throw RenderError(sdlError("create window"));
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    const std::string message = sdlError("create OpenGL ES 3.0 context");
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    throw RenderError(message);
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  if (!options.headless) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  w->description_ = std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") +
                    ") on SDL video '" + SDL_GetCurrentVideoDriver() + "'";
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

int Window::pixelWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::pixelHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void Window::setLogicalSize(int width, int height) {
  SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
}

int Window::logicalWidth() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::logicalHeight() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void Window::setTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
}

bool Window::pollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) closeRequested_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
    listeners_.emit(event);
  }
  return !closeRequested_;
}

void Window::swapBuffers() {
  SDL_GL_SwapWindow(window_);
}

void Window::makeCurrent() {
  SDL_GL_MakeCurrent(window_, context_);
}

}  // namespace engine

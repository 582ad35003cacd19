// The window and its OpenGL ES 3.0 context. Headless runs get the same context through SDL's
// offscreen video driver (EGL on Mesa), so pictures need no display.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

// The window or its GL context could not be made; the text says which step failed and why.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  std::string title = "Sightline";
  // Logical size in window units; a phone held upright by default. A window larger than the
  // desktop shrinks to fit, keeping its shape; offscreen surfaces are made at exactly this size.
  int width = 540;
  int height = 1170;
  bool headless = false;  // offscreen surface, no display needed
  bool resizable = true;
  bool vsync = true;
};

class Window {
 public:
  // Opens the window (or offscreen surface) and makes its context current. Throws RenderError.
  static std::unique_ptr<Window> open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // True when a real (not offscreen) video driver can be initialised: a display is there.
  static bool displayAvailable();

  bool headless() const { return headless_; }
  // Size of the drawable surface in pixels (differs from the logical size on high-density screens).
  int pixelWidth() const;
  int pixelHeight() const;
  int logicalWidth() const;
  int logicalHeight() const;
  void setTitle(const std::string& title);
  // Asks for a new size in logical units (a scripted turn or resize); the drawable follows.
  void setLogicalSize(int width, int height);

  // Every SDL event polled is handed to each listener in the order they were added, for as long
  // as the returned handle is kept.
  Subscription addEventListener(std::function<void(const SDL_Event&)> listener) {
    return listeners_.subscribe(std::move(listener));
  }
  // Polls pending events; returns false once the user asked to close the window.
  bool pollEvents();
  bool closeRequested() const { return closeRequested_; }

  // Shows the frame drawn into the default framebuffer.
  void swapBuffers();
  void makeCurrent();
  SDL_Window* sdlWindow() const { return window_; }
  // "OpenGL ES 3.2 Mesa ... (llvmpipe)" and the SDL video driver, for logs.
  const std::string& description() const { return description_; }

 private:
  Window() = default;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool headless_ = false;
  bool closeRequested_ = false;
  std::string description_;
  EventSource<const SDL_Event&> listeners_;
};

}  // namespace engine

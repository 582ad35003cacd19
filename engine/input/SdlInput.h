// Keyboard, mouse, touch and gamepad through SDL, fed into Input's queues. Window coordinates
// become screen pixels with the origin at the bottom left. Every finger is a pointer of its own;
// the mouse, or a finger that goes down while neither the mouse button nor another finger holds
// it, is the primary pointer (the one the left button and pointerPosition() read), so menus work
// the same by mouse or touch while a second finger can press a button beside the stick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;

namespace engine {

class Input;

class SdlInput {
 public:
  // Axis units: "Mouse X" / "Mouse Y" are pixels of motion times this, "Mouse ScrollWheel" is
  // wheel notches times this.
  static constexpr float kMouseAxisScale = 0.1f;
  static constexpr float kStickDeadZone = 0.15f;

  // Opens the game controller subsystem (a missing one only means no pads).
  explicit SdlInput(Input& input);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Takes one event; returns true when it was input (and queued).
  bool handle(const SDL_Event& event);

  // How window coordinates map to the drawn surface: read from the window, or given (tests).
  // With a window, Input's cursor state shows and hides SDL's cursor; nullptr lets go of it.
  void followWindow(SDL_Window* window);
  void setSurfaceSize(Vec2 windowSize, Vec2 pixelSize);
  // Window coordinates (origin top left) to screen pixels (origin bottom left).
  Vec2 toScreen(float windowX, float windowY) const;

  // SDL key code to the engine's keys; nothing for keys the game does not use.
  static std::optional<Key> keyOf(std::int32_t sdlKeycode);
  // SDL mouse button (1 left, 2 middle, 3 right) to Input's (0 left, 1 right, 2 middle); -1 for others.
  static int buttonOf(std::uint8_t sdlButton);

 private:
  void openPad(int deviceIndex);
  void stick(float x, float y);
  // A pointer id no finger and no mouse press uses; the primary one when it is free.
  int freePointer() const;
  bool pointerInUse(int id) const;
  bool fingerHolds(int id) const;
  int fingerIndex(std::int64_t touch, std::int64_t finger) const;
  void cancelFingers();

  struct Finger {
    std::int64_t touch = 0;
    std::int64_t finger = 0;
    int pointer = 0;
  };

  Input& input_;
  SDL_Window* window_ = nullptr;
  Vec2 windowSize_{1.0f};
  Vec2 pixelSize_{1.0f};
  _SDL_GameController* pad_ = nullptr;
  std::array<Finger, 10> fingers_{};
  std::size_t fingerCount_ = 0;
  // The pointer the left mouse button holds: the primary one, another while a finger has that,
  // or -1 while the button is up.
  int mousePointer_ = -1;
  Vec2 stick_{0.0f};
  bool padInit_ = false;
};

}  // namespace engine

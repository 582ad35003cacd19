// The screen as the game sees it: size in pixels, the safe area (the part no notch, rounded
// corner or system bar covers), the current resolution and the sleep timeout. Device profiles
// stand in for phones, so the fit to a notch can be seen and tested on a desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldCodec.h"

namespace engine {

class Engine;

// A rectangle in pixels, origin at the bottom left of the screen.
struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// [x, y, width, height] in scene files and dumps.
template <>
struct FieldCodec<ScreenRect> {
  static const char* typeName() { return "rect"; }
  static void read(const Json& v, ScreenRect& out, LoadContext& ctx);
  static Json write(const ScreenRect& v);
};

// A device held upright: its screen in pixels and what covers the screen's edges.
struct DeviceProfile {
  std::string name;
  int width = 1080;
  int height = 2340;
  // Pixels lost at each edge when upright; a landscape screen turns them with it.
  int insetTop = 0;
  int insetBottom = 0;
  int insetLeft = 0;
  int insetRight = 0;
  // What the insets hide, for drawing the device's outline: corner radius and notch size.
  int cornerRadius = 0;
  int notchWidth = 0;
  int notchHeight = 0;
  // A desktop window: the screen is whatever size the window has, with no insets.
  bool followsWindow = false;
  // No keyboard, gamepad or stick: only touches reach the game, and device axes read 0.
  bool touchOnly = false;
};

struct Resolution {
  int width = 0;
  int height = 0;
  int refreshRate = 60;
};

class Screen {
 public:
  // Never sleep, as the game asks while it is played.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  explicit Screen(DeviceProfile device = *profile("phone"));

  static Screen* find(Engine& engine);
  static Screen& of(Engine& engine);
  // Installs the screen of the named device profile (empty: "phone"). Throws
  // std::invalid_argument naming the unknown profile and the known ones.
  static Screen& install(Engine& engine, std::string_view device);

  // "phone" (1080x2340, no insets), "notch" (1080x2340, 100 px notch at the top and 100 px of
  // rounded corners and home bar at the bottom), "desktop" (the window, no insets), "touch" (the
  // phone's screen on a touch-only device: device axes read 0).
  static const std::vector<DeviceProfile>& profiles();
  static std::optional<DeviceProfile> profile(std::string_view name);
  // "phone, notch, desktop", for error messages.
  static std::string profileNames();

  int width() const { return width_; }
  int height() const { return height_; }
  ScreenRect safeArea() const { return safeArea_; }
  Resolution currentResolution() const { return {width_, height_, 60}; }
  bool landscape() const { return width_ > height_; }
  const DeviceProfile& device() const { return device_; }

  // Takes on a device: its size, and the safe area its insets leave.
  void setDevice(const DeviceProfile& device);
  // The surface really drawn on changed size (a window resized, a phone turned). The insets scale
  // with the surface and turn with it: landscape puts the top inset on the left, the bottom one
  // on the right.
  void setPixelSize(int width, int height);
  // Overrides the safe area until the next size or device change (tests, scripted runs).
  void setSafeArea(const ScreenRect& area) { safeArea_ = area; }

  int sleepTimeout() const { return sleepTimeout_; }
  void setSleepTimeout(int timeout) { sleepTimeout_ = timeout; }

 private:
  void recompute();

  DeviceProfile device_;
  int width_ = 0;
  int height_ = 0;
  ScreenRect safeArea_;
  int sleepTimeout_ = kSystemSetting;
};

}  // namespace engine

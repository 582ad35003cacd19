// Screen state and the device profiles.
#include "engine/platform/Screen.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Engine.h"

namespace engine {

// Works out the safe area from a device profile and the current surface size, and converts rects
// to and from four-number JSON arrays. install looks up a profile by name and registers the
// service with it. setDevice and setPixelSize both raise each side to at least 1 and then call
// recompute, which keeps safeArea_ in step with the size.
void FieldCodec<ScreenRect>::read(const Json& v, ScreenRect& out, LoadContext&) {
  if (!v.is_array() || v.size() != 4) detail::wrongType(v, "rect [x, y, width, height]");
  for (const auto& e : v)
    if (!e.is_number()) detail::wrongType(v, "rect [x, y, width, height]");
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

Json FieldCodec<ScreenRect>::write(const ScreenRect& v) {
  return Json::array({detail::writeFloat(v.x), detail::writeFloat(v.y), detail::writeFloat(v.width),
                      detail::writeFloat(v.height)});
}

const std::vector<DeviceProfile>& Screen::profiles() {
  // Built once on first use, with thread-safe initialisation; the returned reference stays valid
  // while the program runs normally.
  static const std::vector<DeviceProfile> all = [] {
    DeviceProfile phone;
    phone.name = "phone";
    DeviceProfile notch;
    notch.name = "notch";
    notch.insetTop = 100;
    notch.insetBottom = 100;
    notch.cornerRadius = 110;
    notch.notchWidth = 460;
    notch.notchHeight = 84;
    DeviceProfile desktop;
    desktop.name = "desktop";
    desktop.width = 540;
    desktop.height = 1170;
    desktop.followsWindow = true;
    // Copied from phone, so it differs only in its name and touchOnly.
    DeviceProfile touch = phone;
    touch.name = "touch";
    touch.touchOnly = true;
    return std::vector<DeviceProfile>{phone, notch, desktop, touch};
  }();
  return all;
}

std::optional<DeviceProfile> Screen::profile(std::string_view name) {
  for (const auto& p : profiles())
    if (p.name == name) return p;
  return std::nullopt;
}

std::string Screen::profileNames() {
  std::string names;
  for (const auto& p : profiles()) names += (names.empty() ? "" : ", ") + p.name;
  return names;
}

Screen::Screen(DeviceProfile device) {
  setDevice(device);
}

Screen* Screen::find(Engine& engine) {
  return engine.findService<Screen>();
}

Screen& Screen::install(Engine& engine, std::string_view device) {
  // An empty name selects "phone"; an unknown one throws before any service is created.
  const std::string_view name = device.empty() ? std::string_view("phone") : device;
  const auto p = profile(name);
  if (!p)
    throw std::invalid_argument("unknown device profile '" + std::string(name) +
                                "' (known: " + profileNames() + ")");
  return engine.emplaceService<Screen>(*p);
}
Screen& Screen::of(Engine& engine) {
  return engine.service<Screen>();
}

void Screen::setDevice(const DeviceProfile& device) {
  device_ = device;
  width_ = std::max(device.width, 1);
  height_ = std::max(device.height, 1);
  recompute();
}

void Screen::setPixelSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Compared after clamping, so a width of 0 on a surface already 1 wide counts as no change.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  recompute();
}

void Screen::recompute() {
  // A profile that follows the window uses the whole surface and ignores its insets.
  if (device_.followsWindow) {
    safeArea_ = {0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)};
    return;
  }
  // Insets are given for the upright device; scale them to the surface along the device's long
  // and short sides, whichever way it is held.
  const bool turned = landscape() && device_.height > device_.width;
  const float longSide = static_cast<float>(std::max(width_, height_));
  const float shortSide = static_cast<float>(std::min(width_, height_));
  // For a 1000 by 2000 device on a 500 by 1000 surface, both scales are 0.5, so a top inset of 100
  // becomes 50. Comparing long with long and short with short gives the same scales on a 1000 by
  // 500 surface.
  const float alongLong = longSide / static_cast<float>(std::max(device_.width, device_.height));
  const float alongShort = shortSide / static_cast<float>(std::min(device_.width, device_.height));
  float top = static_cast<float>(device_.insetTop) * alongLong;
  float bottom = static_cast<float>(device_.insetBottom) * alongLong;
  float left = static_cast<float>(device_.insetLeft) * alongShort;
  float right = static_cast<float>(device_.insetRight) * alongShort;
  if (turned) {
    // Turned a quarter to the left: the notch (top) is now on the left.
    const float oldTop = top, oldBottom = bottom, oldLeft = left, oldRight = right;
    // The old values are copied first because left is overwritten before bottom needs it. The
    // right inset moves to the top and the left one to the bottom.
    left = oldTop;
    right = oldBottom;
    top = oldRight;
    bottom = oldLeft;
  }
  // The origin is the lower left corner, so y starts at the bottom inset. A 1000 by 2000 device
  // with 100 at top and bottom gives {0, 100, 1000, 1800} upright and {100, 0, 1800, 1000} when
  // turned.
  safeArea_ = {left, bottom, static_cast<float>(width_) - left - right,
               static_cast<float>(height_) - top - bottom};
}

}  // namespace engine

// The interface at run time: lays out every canvas (anchors, offsets, the canvas scale and the
// objects' own scale), turns each pointer into press, release and click events on the topmost
// element, drags sliders and on-screen sticks, and paints it all through a UiPainter. Every
// finger has its own press: one holds the stick while another taps a button, and a lift ends only
// its own finger's press.
// Install it after Input, so it sees the pointer state of the same frame.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class Engine;
class SceneObject;
class UiPainter;

class UiSystem : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Ui; }
  static UiSystem* find(Engine& engine);
  static UiSystem& of(Engine& engine);

  // Frame step 1, after Input: pointer presses, drags and releases become element events.
  void processInput(Engine& engine) override;
  // Draws every active canvas in sorting order, each in hierarchy order (later on top).
  void paint(Engine& engine, UiPainter& painter);

  // The topmost element at a screen point (pixels, origin bottom left) that takes the pointer:
  // one with an enabled image, button, slider or stick. nullptr over empty space.
  SceneObject* hitTest(Engine& engine, Vec2 point);
  // Who receives events for an element: it or its nearest ancestor with a button, slider or
  // stick; without one, the element itself.
  static SceneObject& handlerOf(SceneObject& element);
  // Where an element is on screen this frame; nothing for an object outside every canvas.
  std::optional<UiRect> screenRectOf(Engine& engine, const SceneObject& object);
  // The screen the layout uses: the Screen service's size, else 1080x1920.
  static Vec2 screenSize(Engine& engine);

  // The element this pointer is pressing, while it is held (by default the primary pointer's).
  SceneObject* pressed(int pointer = Input::kPrimaryPointer) const;
  // Whether any pointer is pressing this element.
  bool isPressed(const SceneObject& element) const;

  // Calls `visit(object, screenRect, pixelsPerUnit)` for every active element in draw order;
  // returning false skips the element's children.
  void forEachElement(Engine& engine, const std::function<bool(SceneObject&, const UiRect&, float)>& visit);

 private:
  struct Affine {
    Vec2 scale{1.0f};
    Vec2 offset{0.0f};
    Vec2 apply(Vec2 p) const { return p * scale + offset; }
  };
  template <class F>
  void walk(Engine& engine, F& visit);
  template <class F>
  void walkElement(SceneObject& object, const UiRect& parentLayout, const Affine& parent, float canvasScale,
                   F& visit);
  void collectCanvases(SceneObject& object);
  void deliver(SceneObject& target, void (Component::*event)());
  struct Press {
    bool used = false;
    int pointer = 0;
    Ref<SceneObject> target;
    Vec2 at{0.0f};  // where its pointer was last seen
  };
  Press* pressOf(int pointer);
  void drag(Engine& engine, SceneObject& handler, Vec2 pointer, bool first);
  void release(Engine& engine, Press& press, Vec2 pointer, bool mayClick);
  void releaseSticks(Engine& engine, int pointer);

  std::vector<Canvas*> canvases_;
  std::array<Press, Input::kMaxTouches> presses_{};
  std::vector<Ref<Component>> receivers_;
};

}  // namespace engine

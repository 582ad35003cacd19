// Interface layout, events and painting. Layout is recomputed on every walk: rectangles depend
// on the screen, anchors changed by code (safe areas, sliders) and scales animated by code, and a
// few dozen elements cost less to lay out again than to track.
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPainter.h"

namespace engine {

namespace {

template <class T>
bool hasEnabled(const SceneObject& o) {
  const T* c = o.getComponent<T>();
  return c && c->enabled();
}

bool takesPointer(const SceneObject& o) {
  return hasEnabled<Image>(o) || hasEnabled<Button>(o) || hasEnabled<Slider>(o);
}

bool handlesPointer(const SceneObject& o) {
  return o.getComponent<Button>() || o.getComponent<Slider>();
}

// A button that cannot be used is drawn faded, as phones show disabled controls.
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.55f};
constexpr Color kPressedTint{0.82f, 0.82f, 0.82f, 1.0f};
constexpr float kPressedScale = 0.95f;

}  // namespace

UiSystem* UiSystem::find(Engine& engine) {
  return engine.findService<UiSystem>();
}
UiSystem& UiSystem::of(Engine& engine) {
  return engine.service<UiSystem>();
}

Vec2 UiSystem::screenSize(Engine& engine) {
  if (const Screen* s = Screen::find(engine))
    return {static_cast<float>(s->width()), static_cast<float>(s->height())};
  return {1080.0f, 1920.0f};
}

void UiSystem::collectCanvases(SceneObject& object) {
  if (!object.activeInHierarchy()) return;
  if (Canvas* c = object.getComponent<Canvas>(); c && c->enabled()) {
    canvases_.push_back(c);
    return;  // a canvas inside a canvas is one of its elements
  }
  for (const auto& child : object.children()) collectCanvases(*child);
}

template <class F>
void UiSystem::walk(Engine& engine, F& visit) {
  canvases_.clear();
  for (const auto& root : engine.activeScene().roots()) collectCanvases(*root);
  if (&engine.persistentScene() != &engine.activeScene())
    for (const auto& root : engine.persistentScene().roots()) collectCanvases(*root);
  // Insertion sort: stable, and unlike std::stable_sort it needs no scratch buffer.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j - 1]->order > canvases_[j]->order; --j)
      std::swap(canvases_[j - 1], canvases_[j]);
  const Vec2 screen = screenSize(engine);
  for (Canvas* canvas : canvases_) {
    const float scale = canvas->scaleFactor(screen);
    const UiRect layout{Vec2(0.0f), screen / scale};
    Affine affine;
    affine.scale = Vec2(scale);
    // The canvas itself is the whole screen; its own layout rectangle is not used.
    if (!visit(canvas->object(), UiRect{Vec2(0.0f), screen}, scale)) continue;
    for (const auto& child : canvas->object().children()) walkElement(*child, layout, affine, scale, visit);
  }
}

template <class F>
void UiSystem::walkElement(SceneObject& object, const UiRect& parentLayout, const Affine& parent,
                           float canvasScale, F& visit) {
  if (!object.activeSelf()) return;
  // Layout in canvas units; the affine takes it to screen pixels.
  UiRect layout = parentLayout;
  Vec2 pivot(0.5f);
  if (const RectTransform* rt = object.getComponent<RectTransform>()) {
    const Vec2 size = parentLayout.size();
    layout.min = parentLayout.min + rt->anchorMin * size + rt->offsetMin;
    layout.max = parentLayout.min + rt->anchorMax * size + rt->offsetMax;
    pivot = rt->pivot;
  }
  const Transform& t = object.transform();
  const Vec2 moved(t.localPosition().x, t.localPosition().y);
  layout.min += moved;
  layout.max += moved;
  Vec2 localScale(t.localScale().x, t.localScale().y);
  if (object.getComponent<Button>() && isPressed(object)) localScale *= kPressedScale;
  const Vec2 p = layout.min + pivot * layout.size();
  Affine affine;
  affine.scale = parent.scale * localScale;
  affine.offset = parent.offset + parent.scale * p * (Vec2(1.0f) - localScale);
  const Vec2 a = affine.apply(layout.min), b = affine.apply(layout.max);
  const UiRect screen{glm::min(a, b), glm::max(a, b)};
  const float pixelsPerUnit = std::abs(affine.scale.y);
  if (!visit(object, screen, pixelsPerUnit)) return;
  for (const auto& child : object.children()) walkElement(*child, layout, affine, canvasScale, visit);
}

void UiSystem::forEachElement(Engine& engine,
                              const std::function<bool(SceneObject&, const UiRect&, float)>& visit) {
  auto f = [&](SceneObject& o, const UiRect& r, float s) { return visit(o, r, s); };
  walk(engine, f);
}

SceneObject* UiSystem::hitTest(Engine& engine, Vec2 point) {
  SceneObject* top = nullptr;
  auto visit = [&](SceneObject& o, const UiRect& r, float) {
    if (r.contains(point) && takesPointer(o) && !o.getComponent<Canvas>()) top = &o;
    return true;
  };
  walk(engine, visit);
  return top;
}

SceneObject& UiSystem::handlerOf(SceneObject& element) {
  for (SceneObject* o = &element; o; o = o->parent()) {
    if (handlesPointer(*o)) return *o;
    if (o->getComponent<Canvas>()) break;
  }
  return element;
}

std::optional<UiRect> UiSystem::screenRectOf(Engine& engine, const SceneObject& object) {
  std::optional<UiRect> found;
  auto visit = [&](SceneObject& o, const UiRect& r, float) {
    if (&o == &object) found = r;
    return !found;
  };
  walk(engine, visit);
  return found;
}

void UiSystem::deliver(SceneObject& target, void (Component::*event)()) {
  // The handlers may deactivate or destroy things; hold weak references while calling.
  receivers_.clear();
  for (const auto& c : target.components()) receivers_.emplace_back(c.get());
  for (auto& r : receivers_)
    if (r && r->isActiveAndEnabled()) ((*r).*event)();
}

void UiSystem::drag(Engine& engine, SceneObject& handler, Vec2 pointer, bool /*first*/) {
  if (Slider* slider = handler.getComponent<Slider>();
      slider && slider->interactable && slider->isActiveAndEnabled()) {
    if (auto r = screenRectOf(engine, handler); r && r->size().x > 0.0f)
      slider->setFraction((pointer.x - r->min.x) / r->size().x);
  }
}

SceneObject* UiSystem::pressed(int pointer) const {
  for (const Press& p : presses_)
    if (p.used && p.pointer == pointer) return p.target.get();
  return nullptr;
}

bool UiSystem::isPressed(const SceneObject& element) const {
  for (const Press& p : presses_)
    if (p.used && p.target.get() == &element) return true;
  return false;
}

UiSystem::Press* UiSystem::pressOf(int pointer) {
  for (Press& p : presses_)
    if (p.used && p.pointer == pointer) return &p;
  return nullptr;
}

void UiSystem::release(Engine& engine, Press& press, Vec2 pointer, bool mayClick) {
  SceneObject* pressed = press.target.get();
  press = Press{};
  if (!pressed) return;
  deliver(*pressed, &Component::onPointerUp);
  if (!mayClick) return;
  SceneObject* over = hitTest(engine, pointer);
  if (over && &handlerOf(*over) == pressed && pressed->activeInHierarchy())
    deliver(*pressed, &Component::onPointerClick);
}

void UiSystem::releaseSticks(Engine& engine, int pointer) {
  // The stick reads the pointers on its own, earlier in the input step; a press that lands on a
  // control is the control's, so a stick that took that same finger lets go of it. A stick held
  // by another finger keeps going.
  auto visit = [&](SceneObject& o, const UiRect&, float) {
    if (Joystick* j = o.getComponent<Joystick>()) j->letGo(pointer);
    return true;
  };
  walk(engine, visit);
}

void UiSystem::processInput(Engine& engine) {
  const Input* input = Input::find(engine);
  if (!input) return;
  // A press whose pointer went away unseen (frames this system did not run) ends where its
  // pointer was last seen.
  for (Press& p : presses_) {
    if (!p.used || input->findTouch(p.pointer)) continue;
    release(engine, p, p.pointer == Input::kPrimaryPointer ? input->pointerPosition() : p.at, true);
  }
  for (std::size_t i = 0; i < input->touchCount(); ++i) {
    const Touch& t = input->touch(i);
    if (t.began) {
      if (Press* old = pressOf(t.id)) release(engine, *old, t.position, true);
      if (SceneObject* hit = hitTest(engine, t.position)) {
        SceneObject& handler = handlerOf(*hit);
        if (handlesPointer(handler)) releaseSticks(engine, t.id);
        // One press per pointer, and never more pointers than Input lists: a slot is free.
        Press* slot = nullptr;
        for (Press& p : presses_)
          if (!p.used) {
            slot = &p;
            break;
          }
        if (slot) {
          *slot = Press{true, t.id, Ref<SceneObject>(&handler), t.position};
          deliver(handler, &Component::onPointerDown);
          if (slot->target) drag(engine, handler, t.position, true);
        }
      }
    } else if (t.held()) {
      if (Press* p = pressOf(t.id)) {
        p->at = t.position;
        if (SceneObject* target = p->target.get()) drag(engine, *target, t.position, false);
      }
    }
    if (!t.held())
      if (Press* p = pressOf(t.id)) release(engine, *p, t.position, t.phase != TouchPhase::Cancelled);
  }
}

void UiSystem::paint(Engine& engine, UiPainter& painter) {
  auto visit = [&](SceneObject& o, const UiRect& r, float pixelsPerUnit) {
    Color tint(1.0f);
    if (const Button* b = o.getComponent<Button>(); b && b->enabled()) {
      if (!b->interactable) tint = kDisabledTint;
      if (isPressed(o)) tint = kPressedTint;
    } else if (SceneObject* handler = o.parent() ? &handlerOf(o) : nullptr; handler && handler != &o) {
      if (const Button* pb = handler->getComponent<Button>(); pb && pb->enabled() && !pb->interactable)
        tint = kDisabledTint;
    }
    if (const Image* image = o.getComponent<Image>(); image && image->enabled()) {
      const Color color = image->color * tint;
      if (image->sprite.empty() ||
          !drawSprite(painter, image->sprite, r, color, image->fillMethod, image->fillAmount())) {
        UiShapeDraw d;
        d.rect = r;
        d.color = color;
        d.fillMethod = image->fillMethod;
        d.fillAmount = image->fillAmount();
        d.fillRect = r;
        painter.shape(d);
      }
    }
    if (const Slider* s = o.getComponent<Slider>(); s && s->enabled() && !s->fillBar && !s->knob) {
      // The plain look: a rounded track, its filled part and a round knob at the value.
      const float h = r.size().y;
      const float track = std::max(4.0f, h * 0.3f);
      const Vec2 c = r.center();
      const float knob = h;
      const float x0 = r.min.x + knob / 2, x1 = r.max.x - knob / 2;
      const float x = x0 + (x1 - x0) * s->fraction();
      UiShapeDraw d;
      d.shape = UiShape::RoundedRect;
      d.rect = {Vec2(x0, c.y - track / 2), Vec2(x1, c.y + track / 2)};
      d.radius = track / 2;
      d.color = s->trackColor * tint;
      painter.shape(d);
      d.rect.max.x = x;
      d.color = s->fillColor * tint;
      painter.shape(d);
      d.shape = UiShape::Ellipse;
      d.rect = {Vec2(x - knob / 2, c.y - knob / 2), Vec2(x + knob / 2, c.y + knob / 2)};
      d.color = s->knobColor * tint;
      painter.shape(d);
    }
    if (const Joystick* j = o.getComponent<Joystick>(); j && j->isActiveAndEnabled()) {
      // At rest a floating stick waits in the middle of its element, faded; under a finger it
      // sits where the finger went down and its knob follows the drag.
      const Vec2 base = j->dragging ? j->origin() : (j->floating ? r.center() : j->center);
      const float radius = std::max(j->radius, 8.0f);
      const Color look(1.0f, 1.0f, 1.0f, j->dragging ? 1.0f : 0.55f);
      drawSprite(painter, "JoystickBase", {base - Vec2(radius), base + Vec2(radius)}, look * tint,
                 ImageFillMethod::Horizontal, 1.0f);
      const Vec2 knob = base + j->value * radius;
      const float k = radius * 0.45f;
      drawSprite(painter, "JoystickKnob", {knob - Vec2(k), knob + Vec2(k)}, look * tint,
                 ImageFillMethod::Horizontal, 1.0f);
    }
    if (const Text* text = o.getComponent<Text>(); text && text->enabled() && !text->text.empty()) {
      UiTextDraw d;
      d.text = text->text;
      d.rect = r;
      d.size = static_cast<float>(text->fontSize) * pixelsPerUnit;
      d.color = text->color * tint;
      d.alignment = text->alignment;
      d.bold = text->bold;
      painter.text(d);
    }
    return true;
  };
  walk(engine, visit);
}

}  // namespace engine

// Character looks. A hat is one or two primitive pieces on child objects that follow the
// figure's head through every pose, the fall of the caught sequence included.
#include "game/player/CharacterLook.h"

#include <array>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Figure.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/Prefs.h"

namespace game {

namespace {

using engine::Color;
using engine::Vec3;

// The key the character store writes on selection; both spellings must stay the same.
constexpr const char* kSelectedKey = "currentSelectedPlayer";
// The figure's head is its tenth part (two legs with shoes, the body, two arms with hands).
constexpr std::size_t kHeadPart = 9;

// The position in this table is the character index used by the saved selection, the ownership
// keys and the store's row, so index 2 is WIZARD. Reordering rows would change what existing saves
// refer to. Each row gives name, body, head and leg colours, height, hat and hat colour.
const std::array<CharacterLookInfo, CharacterLook::kCount> kLooks = {{
    {"SCOUT",
     {0.16f, 0.42f, 0.98f, 1},
     {1.0f, 0.82f, 0.66f, 1},
     {0.16f, 0.18f, 0.3f, 1},
     1.8f,
     CharacterHat::None,
     {1, 1, 1, 1}},
    {"SPRINTER",
     {0.18f, 0.68f, 0.32f, 1},
     {0.9f, 0.74f, 0.58f, 1},
     {0.22f, 0.24f, 0.26f, 1},
     1.8f,
     CharacterHat::Cap,
     {0.96f, 0.96f, 0.94f, 1}},
    {"WIZARD",
     {0.56f, 0.3f, 0.78f, 1},
     {0.98f, 0.86f, 0.72f, 1},
     {0.26f, 0.16f, 0.36f, 1},
     1.85f,
     CharacterHat::Cone,
     {0.32f, 0.16f, 0.52f, 1}},
    {"GENT",
     {0.3f, 0.3f, 0.36f, 1},
     {0.95f, 0.8f, 0.66f, 1},
     {0.12f, 0.12f, 0.15f, 1},
     1.95f,
     CharacterHat::TopHat,
     {0.1f, 0.1f, 0.12f, 1}},
    {"KID",
     {0.98f, 0.6f, 0.14f, 1},
     {0.62f, 0.44f, 0.32f, 1},
     {0.2f, 0.3f, 0.6f, 1},
     1.5f,
     CharacterHat::Beanie,
     {0.1f, 0.64f, 0.7f, 1}},
    {"SHADOW",
     {0.13f, 0.13f, 0.17f, 1},
     {0.55f, 0.4f, 0.3f, 1},
     {0.09f, 0.09f, 0.11f, 1},
     1.75f,
     CharacterHat::Helmet,
     {0.95f, 0.95f, 0.95f, 1}},
}};

// A hat piece in the head's own units (the head is a sphere of radius 0.5 about its centre).
struct HatPiece {
  // Null marks an unused slot, which start() skips.
  const char* mesh = nullptr;
  Vec3 position{0.0f};
  Vec3 scale{1.0f};
};

// There are two slots for every hat; one that needs a single piece leaves the second at its
// defaults. Positions are offsets from the head's centre, with +y up and +z toward the face, so y
// = 0.5 is the top of the head.
std::array<HatPiece, 2> piecesOf(CharacterHat hat) {
  switch (hat) {
    case CharacterHat::Cap:
      // The dome encloses the upper head, and the flat box pushed forward along z is the peak.
      return {{{"Sphere", {0, 0.14f, 0}, {1.06f, 0.8f, 1.06f}},
               {"Box", {0, 0.12f, 0.42f}, {0.8f, 0.06f, 0.46f}}}};
    case CharacterHat::Cone: return {{{"Cone", {0, 0.26f, 0}, {0.98f, 1.05f, 0.98f}}, {}}};
    case CharacterHat::TopHat:
      // The tall narrow cylinder is the crown; the thin wide one below it is the brim.
      return {{{"Cylinder", {0, 0.64f, 0}, {0.64f, 0.33f, 0.64f}},
               {"Cylinder", {0, 0.34f, 0}, {1.08f, 0.03f, 1.08f}}}};
    case CharacterHat::Beanie:
      // The small second sphere, centred at 0.58, sits just above the top of the head as a bobble.
      return {{{"Sphere", {0, 0.14f, 0}, {1.06f, 0.84f, 1.06f}},
               {"Sphere", {0, 0.58f, 0}, {0.24f, 0.24f, 0.24f}}}};
    // A headband: a flat ring around the forehead, its knot at the back.
    case CharacterHat::Helmet:
      return {{{"Cylinder", {0, 0.13f, 0}, {1.05f, 0.06f, 1.05f}},
               {"Box", {0, 0.1f, -0.54f}, {0.16f, 0.16f, 0.1f}}}};
    case CharacterHat::None: break;
  }
  return {};
}

}  // namespace

void CharacterLook::describe(engine::TypeBuilder<CharacterLook>& t) {
  t.field("character", &CharacterLook::character);
}

const CharacterLookInfo& CharacterLook::look(std::int32_t index) {
  if (index < 0 || index >= kCount) index = 0;
  return kLooks[static_cast<std::size_t>(index)];
}

void CharacterLook::awake() {
  // Any negative value, not only -1, falls back to the stored selection, and to character 0 when
  // nothing is stored.
  shown_ = character >= 0 ? character : prefs(*this).getInt(kSelectedKey, 0);
  if (shown_ < 0 || shown_ >= kCount) {
    engine().log().warning("CharacterLook on '" + object().path() + "': no character " +
                           std::to_string(shown_) + ", showing character 0");
    // Corrected here as well as in look(), so that shown() reports the character really on screen.
    shown_ = 0;
  }
  apply();
}

// Only the figure's settings are written; an object without a figure is left alone.
void CharacterLook::apply() {
  const CharacterLookInfo& info = look(shown_);
  if (engine::Figure* figure = object().getComponent<engine::Figure>()) {
    figure->bodyColor = info.body;
    figure->headColor = info.head;
    figure->legColor = info.legs;
    figure->height = info.height;
  }
}

void CharacterLook::start() {
  const CharacterLookInfo& info = look(shown_);
  // The test on hat_ keeps a repeated start from building a second hat.
  if (info.hat == CharacterHat::None || hat_) return;
  // The pieces hang under one parent, so placeHat moves the whole hat by moving that object alone.
  engine::SceneObject& hat = engine().createObject(object().scene(), "Hat", &object());
  hat_ = &hat;
  for (const HatPiece& piece : piecesOf(info.hat)) {
    if (!piece.mesh) continue;
    engine::SceneObject& part = engine().createObject(object().scene(), "Piece", &hat);
    part.transform().setLocalPosition(piece.position);
    part.transform().setLocalScale(piece.scale);
    auto& renderer = part.addComponent<engine::MeshRenderer>();
    renderer.mesh = engine().assets().find<engine::Mesh>(piece.mesh);
    renderer.color = info.hatColor;
  }
  // Placed at once, so the hat does not wait at the object's origin for the first afterUpdate.
  placeHat();
}

void CharacterLook::afterUpdate() {
  placeHat();
}

// Splits the head's matrix into position, rotation and one uniform scale, and gives them to the
// hat. Columns 0 to 2 are the head's axes, each as long as the scale along it, and column 3 is its
// centre. With axes 0.3 long, a piece at y = 0.64 ends up 0.192 above the head's centre.
void CharacterLook::placeHat() {
  engine::SceneObject* hat = hat_.get();
  const engine::Figure* figure = object().getComponent<engine::Figure>();
  if (!hat || !figure) return;
  const engine::Mat4& head = figure->parts()[kHeadPart].local;
  const Vec3 x(head[0]), y(head[1]), z(head[2]);
  const float size = glm::length(y);
  // A head scaled to nothing has no direction to read, and dividing by its length would fill the
  // rotation with NaN.
  if (size <= 0.0f) return;
  // quat_cast expects a pure rotation, so each axis is first divided by its own length.
  const engine::Mat4 rotation(engine::Vec4(x / glm::length(x), 0), engine::Vec4(y / size, 0),
                              engine::Vec4(z / glm::length(z), 0), engine::Vec4(0, 0, 0, 1));
  hat->transform().setLocalPosition(Vec3(head[3]));
  hat->transform().setLocalRotation(glm::quat_cast(rotation));
  hat->transform().setLocalScale(Vec3(size));
}

}  // namespace game

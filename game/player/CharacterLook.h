// Dresses the figure on its object as one of the store's characters: colours, build and hat.
// The same component draws a character in the store and the player (and its caught dummy) in
// play, so a character looks the same on every screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Figure;
}

namespace game {

enum class CharacterHat : std::uint8_t { None, Cap, Cone, TopHat, Beanie, Helmet };

struct CharacterLookInfo {
  std::string_view name;
  engine::Color body;
  engine::Color head;
  engine::Color legs;
  float height = 1.8f;
  CharacterHat hat = CharacterHat::None;
  engine::Color hatColor{1.0f};
};

class CharacterLook : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CharacterLook";
  static void describe(engine::TypeBuilder<CharacterLook>& t);

  static constexpr std::int32_t kCount = 6;
  // The look of a character index; an index outside 0..kCount-1 reads as character 0.
  static const CharacterLookInfo& look(std::int32_t index);

  // The character to show; -1: the one the player selected in the store ("currentSelectedPlayer").
  std::int32_t character = -1;

  // The character shown now (after the stored choice is read).
  std::int32_t shown() const { return shown_; }
  engine::SceneObject* hat() const { return hat_.get(); }

  // Colours and build at creation; the hat's objects are made at start, once the object's
  // own hierarchy is built.
  void awake() override;
  void start() override;
  // After the figure has posed for the frame, so the hat sits on the head it sees.
  void afterUpdate() override;

 private:
  void apply();
  void placeHat();

  std::int32_t shown_ = 0;
  engine::Ref<engine::SceneObject> hat_;
};

}  // namespace game

// Binds two sliders of the screen to the top-down camera's height and depth.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Slider.h"

namespace game {

class TopDownCamera;

class ExampleScript : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ExampleScript";
  static void describe(engine::TypeBuilder<ExampleScript>& t);

  engine::Ref<engine::Slider> heightSlider;
  engine::Ref<engine::Slider> depthSlider;

  void start() override;
  void update() override;

 private:
  engine::Ref<TopDownCamera> cam;  // on the same object
};

}  // namespace game

// A text label of the interface: its string, colour and size. Drawing belongs to the renderer.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/TextAlignment.h"

namespace engine {

class Text : public Component {
 public:
  static constexpr const char* kTypeName = "Text";
  static void describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold);
  }

  std::string text;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int fontSize = 14;  // pixels
  TextAlignment alignment = TextAlignment::Center;
  bool bold = false;
};

}  // namespace engine

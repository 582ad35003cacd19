// Layout rectangles: anchors and offsets to a rectangle in the parent.
#include "engine/ui/RectTransform.h"

namespace engine {

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("offsetMin", &RectTransform::offsetMin)
      .field("offsetMax", &RectTransform::offsetMax)
      .field("pivot", &RectTransform::pivot);
}

UiRect RectTransform::rectIn(const UiRect& parent) const {
  const Vec2 size = parent.size();
  return {parent.min + anchorMin * size + offsetMin, parent.min + anchorMax * size + offsetMax};
}

}  // namespace engine

// Text alignment names.
#include "engine/ui/TextAlignment.h"

#include <array>

namespace engine {

namespace {
// Translates alignments to and from scene-file names by position: a name's index is the enum's
// number, so both lists must keep the same order. "bottomLeft" is index 6, as is BottomLeft.
constexpr std::array<const char*, 9> kNames = {"topLeft", "top",        "topRight", "left",       "center",
                                               "right",   "bottomLeft", "bottom",   "bottomRight"};
}

void FieldCodec<TextAlignment>::read(const Json& v, TextAlignment& out, LoadContext&) {
  // Anything but a string skips the search and fails like an unknown name, leaving `out`
  // untouched.
  if (v.is_string())
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (v.get<std::string>() == kNames[i]) {
        out = static_cast<TextAlignment>(i);
        return;
      }
  throw FieldError(
      "text alignment must be upperLeft, upperCenter, upperRight, middleLeft, middleCenter, "
      "middleRight, lowerLeft, lowerCenter or lowerRight, not " +
      v.dump());
}

Json FieldCodec<TextAlignment>::write(TextAlignment v) {
  return kNames[static_cast<std::size_t>(v)];
}

}  // namespace engine

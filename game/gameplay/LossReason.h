// The failed dialog's line that says why the level was lost: the text for being caught or the
// one for running out of time, written into the Text on its object whenever the dialog opens.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class LossReason : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LossReason";
  static void describe(engine::TypeBuilder<LossReason>& t);

  std::string caughtText;
  std::string timeOutText;

  // A loss of no known cause (a scene's own failure list) keeps the text the scene gave.
  void onEnable() override;
};

}  // namespace game

// A timed self-hide: the object it sits on goes away four seconds after it starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class load : public engine::Component {
 public:
  static constexpr const char* kTypeName = "load";
  static void describe(engine::TypeBuilder<load>& t) { t.op("NOW", &load::NOW); }

  void start() override;

 private:
  // Reached by its name through the delayed invocation.
  void NOW();
};

}  // namespace game

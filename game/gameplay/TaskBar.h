// A task that takes time: once started it fills its bar over 2.5 s of scaled time with the
// joystick hidden, then runs its completion list.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class TaskBar : public engine::Component {
 public:
  static constexpr const char* kTypeName = "TaskBar";
  static void describe(engine::TypeBuilder<TaskBar>& t);

  bool isLoading = false;
  engine::Ref<engine::Image> LoadingBar;
  engine::Ref<engine::Text> loading_Text;
  engine::Ref<engine::SceneObject> loadingPanel;
  engine::EventList onTaskComplete;
  engine::Ref<engine::SceneObject> joystick;
  // Seconds of scaled time the panel shows what the task wants before it takes the stick and
  // its bar starts to fill; 0 takes the stick at once.
  float noticeTime = 0.0f;

  // Starts the task; a task in progress goes on unchanged.
  void Task();
  // The task step.
  void update() override;

 private:
  // Shows the panel with the bar's percentage as it stands.
  void showPanel(const engine::Image& bar);

  bool reportedMissingBar_ = false;
  float noticeLeft_ = 0.0f;
};

}  // namespace game

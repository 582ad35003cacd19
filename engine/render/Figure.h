// A low-poly character built from primitives (legs, body, arms, head) whose pose follows its
// animation controller: idle, walking by speed, running, kicking, and falling when it loses.
// Its origin is between the feet and it faces its object's +Z.
//
// With an AnimationController on its object (or an ancestor) the pose comes from the
// controller's state name, case-insensitively: one containing "kick" kicks, "run" or "chase"
// runs, "lose", "fall", "die" or "caught" falls, "walk" or "move" walks; any other state stands.
// The bool parameter "lose" set also falls, and a float "speed" (or "Speed") above zero walks.
// One-shot poses follow the state's clip time. Without a controller the `pose` field decides.
// Whatever the pose, a figure whose object moves over the ground walks at that pace.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

enum class FigurePose : std::uint8_t { Idle, Walk, Run, Kick, Lose };

// "idle", "walk", "run", "kick", "lose" in scene files.
template <>
struct FieldCodec<FigurePose> {
  static const char* typeName() { return "figure pose"; }
  static void read(const Json& v, FigurePose& out, LoadContext& ctx);
  static Json write(FigurePose v);
};

enum class FigureShape : std::uint8_t { Box, Sphere, Capsule };

// One primitive of the figure, placed relative to the figure's object.
struct FigurePart {
  FigureShape shape = FigureShape::Box;
  Mat4 local{1.0f};
  Color color{1.0f};
};

class Figure : public Component {
 public:
  static constexpr const char* kTypeName = "Figure";
  static void describe(TypeBuilder<Figure>& t);
  static constexpr std::size_t kPartCount = 12;

  Color bodyColor{0.2f, 0.45f, 0.95f, 1.0f};
  Color headColor{1.0f, 0.82f, 0.66f, 1.0f};
  Color legColor{0.16f, 0.18f, 0.3f, 1.0f};
  float height = 1.8f;
  // The pose when the object has no animation controller; "walk" moves at `speed`.
  FigurePose pose = FigurePose::Idle;
  float speed = 1.0f;
  bool shadow = true;
  // Animates on real time instead of game time: for a view shown while the game is held (time
  // scale 0), such as a replay of the last seconds, whose figures must still walk.
  bool unscaledTime = false;

  // The pose shown now, and how far into it (seconds) a one-shot pose (kick, lose) is.
  FigurePose currentPose() const { return current_; }
  float poseTime() const { return poseTime_; }
  // The pose drawn: the current one, or walk/idle by the pace the object really moves at.
  FigurePose shownPose() const { return shown_; }
  // The pose drawn, for state dumps.
  Json dumpState(const DumpOptions& options) const;
  // Parts in the figure's local space for the current pose.
  const std::array<FigurePart, kPartCount>& parts() const { return parts_; }
  // Radius of the soft shadow under the figure, in world units before the object's scale.
  float shadowRadius() const { return 0.42f * height / 1.8f; }

  // Starts a pose now (as the animation parameters would), from its first moment.
  void play(FigurePose p);

  void awake() override;
  // After all movement and every animation step of the frame, so the pose shows this frame.
  void afterUpdate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void readParameters();
  void followController(const class AnimationController& anim);
  void buildParts();

  FigurePose current_ = FigurePose::Idle;
  FigurePose shown_ = FigurePose::Idle;
  FigurePose lastField_ = FigurePose::Idle;
  float poseTime_ = 0.0f;
  float phase_ = 0.0f;      // gait cycle, radians
  float gaitSpeed_ = 0.0f;  // walking speed the parameters ask for
  float measured_ = 0.0f;   // how fast the object really moves over the ground, smoothed
  Vec3 lastPosition_{0.0f};
  bool hasLastPosition_ = false;
  bool running_ = false;
  std::string lastState_;
  std::array<FigurePart, kPartCount> parts_{};
};

}  // namespace engine

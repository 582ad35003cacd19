// "How you were seen": the failed dialog's replay of the seconds before a guard saw the player,
// from above, at half speed, ending frozen on the moment of the sighting with the guard's line of
// sight drawn. It plays the sighting recorder's ring on a stage of its own, built below the
// level out of the level's own still meshes, so the level itself (the dummies, the guards still
// creeping on behind the dialog) is neither moved nor hidden and the dialog comes back as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Camera;
class Figure;
class PhysicsWorld;
}  // namespace engine

namespace game {

class SightingRecorder;

class SightingPlayback : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SightingPlayback";
  static void describe(engine::TypeBuilder<SightingPlayback>& t);

  // The playback that is open now, if any.
  static engine::Ref<SightingPlayback> current;

  // The dialog it was opened from: hidden while it plays, shown again when it closes.
  engine::Ref<engine::SceneObject> dialog;
  engine::Ref<engine::Text> caption;
  float seconds = 4.0f;  // game time shown before the sighting
  float speed = 0.5f;    // game seconds per real second
  std::string playingText = "Before you were seen, at half speed";
  std::string seenText = "Seen! The red line is what the guard saw";
  std::string emptyText = "Nothing was recorded for this level";
  engine::Color sightColor{1.0f, 0.08f, 0.12f, 1.0f};
  engine::Color sightEdgeColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color trailColor{0.1f, 0.36f, 0.95f, 1.0f};
  // With the colour-blind cones (blue) the path is drawn dark instead, apart from them by light.
  engine::Color colourBlindTrailColor{0.12f, 0.12f, 0.15f, 1.0f};
  // The key's colour chips, given the colours drawn.
  engine::Ref<engine::Image> trailKey;
  engine::Ref<engine::Image> coneKey;
  engine::Color playerRingColor{1.0f, 1.0f, 1.0f, 1.0f};

  // How far below the level the stage is built: out of sight of the level's cameras, and the
  // stage's camera, looking down, has the level behind it.
  static constexpr float kStageDrop = 1000.0f;

  // From the failed dialog's button: hides the dialog and plays.
  void open();
  // Stops, takes the stage down and shows the dialog again as it was.
  void close();

  void onEnable() override;
  void onDisable() override;
  // Real time drives it: the level behind it is held.
  void update() override;

  // Game time of the frame shown, and whether it stands on the sighting.
  double shownTime() const { return shownTime_; }
  bool frozen() const { return frozen_; }
  // The stage's root while open (for tests).
  engine::SceneObject* stage() const { return stage_.get(); }

 private:
  struct GuardView {
    engine::Ref<engine::SceneObject> figure;
    engine::Ref<engine::MeshRenderer> cone;
    engine::Ref<engine::MeshRenderer> band;
    std::shared_ptr<engine::Mesh> coneMesh;
    std::shared_ptr<engine::Mesh> bandMesh;
    std::uint32_t obstacleMask = 0;
    float meshResolution = 0.6f;
    float bandWidth = 0.14f;
  };

  void buildStage(const SightingRecorder& rec);
  void holdFigures();
  void copyStillMeshes(engine::SceneObject& root);
  void frame(const engine::Vec3& centre, const engine::Vec3& halfSize);
  void show(double time);
  void buildCone(const engine::Vec3& eye, float yaw, float radius, float angle, const GuardView& view);
  engine::SceneObject& stageChild(const std::string& name);
  engine::MeshRenderer& addStrip(engine::SceneObject& o, std::shared_ptr<engine::Mesh>& mesh,
                                 engine::Color color, bool transparent);

  engine::Ref<engine::SceneObject> stage_;
  engine::Ref<engine::SceneObject> playerFigure_;
  engine::Ref<engine::MeshRenderer> trail_;
  engine::Ref<engine::MeshRenderer> sightLine_;
  engine::Ref<engine::MeshRenderer> sightEdge_;
  std::shared_ptr<engine::Mesh> trailMesh_, sightMesh_, sightEdgeMesh_;
  std::vector<GuardView> guards_;
  engine::PhysicsWorld* physics_ = nullptr;
  std::size_t first_ = 0;  // the first sample shown
  double startTime_ = 0.0;
  double sightTime_ = 0.0;
  double played_ = 0.0;  // game seconds played so far
  double shownTime_ = 0.0;
  bool frozen_ = false;
  float heldScale_ = 1.0f;
  bool holding_ = false;
  // Scratch for the meshes, kept while open.
  std::vector<engine::Vec3> points_, fan_, vertices_, bandVertices_;
  std::vector<std::uint32_t> triangles_, bandTriangles_;
};

}  // namespace game

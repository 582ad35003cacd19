// One line per game component type; scene files can only name types registered here.
#include "game/GameTypes.h"

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimationController.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/audio/AudioTypes.h"
#include "engine/input/Joystick.h"
#include "engine/nav/MovementAnimation.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/WaypointFollower.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/CircleCollider2D.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/CameraParent.h"
#include "game/camera/ExampleScript.h"
#include "game/camera/PanHelperScript.h"
#include "game/camera/ScreenShake.h"
#include "game/camera/TopDownCamera.h"
#include "game/content/Palette.h"
#include "game/content/SynthesizedClips.h"
#include "game/enemy/ConeOutline.h"
#include "game/enemy/DummyPlayer.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/FieldOfView.h"
#include "game/enemy/WayPoints.h"
#include "game/gameplay/FeedbackClips.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/Hide.h"
#include "game/gameplay/LevelModel_Handler.h"
#include "game/gameplay/LossReason.h"
#include "game/gameplay/OnEnableDisable.h"
#include "game/gameplay/ParticleShow.h"
#include "game/gameplay/SightingPlayback.h"
#include "game/gameplay/SightingRecorder.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/gameplay/TaskBar.h"
#include "game/gameplay/TimerScript.h"
#include "game/gameplay/TriggerEvent.h"
#include "game/menus/BackKey.h"
#include "game/menus/DelayedReveal.h"
#include "game/menus/GameSettings.h"
#include "game/menus/LevelSelection.h"
#include "game/menus/MainMenu_Manager.h"
#include "game/menus/SafeAera.h"
#include "game/menus/SceneLoad.h"
#include "game/menus/SceneOpener.h"
#include "game/menus/SelectionStoreHandler.h"
#include "game/menus/Splash.h"
#include "game/menus/load.h"
#include "game/player/CharacterLook.h"
#include "game/player/PlayerController.h"
#include "game/player/StickSettings.h"
#include "game/services/AdsInitilizer.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/CheckInternetConnectivity.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"
#include "game/services/FirebaseInit.h"
#include "game/services/GoAwayAtEscapeKey.h"
#include "game/services/InitializeIronSource.h"
#include "game/services/InternetChecker.h"
#include "game/services/RewardVideoAdCaller.h"
#include "game/services/WatchRewardedVideoAd.h"

namespace game {

// Fills the two registries a game engine needs before scenes load content by name: one for
// component types, one for assets made in code. Types arrive in two ways, through the engine's
// group functions, which add several at once, and through single add lines for the remaining
// engine types and the game's own. The two functions here share no state, since each writes only
// to the registry passed in. A new component needs its header included above and a line in this
// function.
void registerGameTypes(engine::TypeRegistry& types) {
  // the engine's components that game scenes are built from
  engine::registerUiTypes(types);
  // What these group functions add is listed in their own sources, so look there before adding an
  // engine type below.
  engine::registerAudioTypes(types);
  engine::registerAnimTypes(types);
  engine::registerRenderTypes(types);
  // the level world: bodies and colliders, navigation, the figures' animation, the joystick
  types.add<engine::Rigidbody>();
  types.add<engine::BoxCollider>();
  types.add<engine::SphereCollider>();
  types.add<engine::CapsuleCollider>();
  types.add<engine::MeshCollider>();
  // The 2D colliders are separate types from engine/physics2d, so they need their own lines beside
  // BoxCollider and SphereCollider.
  types.add<engine::BoxCollider2D>();
  types.add<engine::CircleCollider2D>();
  types.add<engine::NavMeshSurface>();
  types.add<engine::NavMeshObstacle>();
  types.add<engine::NavAgent>();
  types.add<engine::WaypointFollower>();
  types.add<engine::MovementAnimation>();
  types.add<engine::AnimationController>();
  types.add<engine::ParticleEffect>();
  // Joystick is added here and not by registerUiTypes, although UiSystem paints it and makes it
  // let go of a finger that presses a button or slider.
  types.add<engine::Joystick>();
  // gameplay
  types.add<GameplayScript_Handler>();
  types.add<LevelModel_Handler>();
  types.add<LossReason>();
  types.add<ParticleShow>();
  types.add<TimerScript>();
  types.add<TaskBar>();
  types.add<TriggerEvent>();
  types.add<OnEnableDisable>();
  // This group is looser than its heading: BackKey, DelayedReveal and GameSettings have their
  // headers in game/menus, ConeOutline in game/enemy and StickSettings in game/player.
  types.add<BackKey>();
  types.add<DelayedReveal>();
  types.add<ConeOutline>();
  types.add<GameSettings>();
  types.add<StickSettings>();
  types.add<Hide>();
  types.add<SoundManager>();
  types.add<StoreScriptHandler>();
  types.add<SightingRecorder>();
  types.add<SightingPlayback>();
  // enemies
  types.add<Enemy>();
  types.add<DummyPlayer>();
  // The game's own type, distinct from engine::WaypointFollower above.
  types.add<WayPoints>();
  types.add<FieldOfView>();
  // player and cameras
  types.add<PlayerController>();
  types.add<CharacterLook>();
  types.add<CameraFollow>();
  types.add<TopDownCamera>();
  types.add<CameraParent>();
  types.add<PanHelperScript>();
  // Registered like the others despite its name; without this line a scene file could not name it.
  types.add<ExampleScript>();
  types.add<ScreenShake>();
  // menus
  types.add<SafeAera>();
  types.add<Splash>();
  // A class with a lower-case name, from game/menus/load.h; a local variable called load in this
  // function would hide it and break this line.
  types.add<load>();
  types.add<SceneLoad>();
  types.add<SceneOpener>();
  types.add<MainMenu_Manager>();
  types.add<LevelSelection>();
  types.add<SelectionStoreHandler>();
  // services
  types.add<AdsManager_Vk>();
  types.add<InitializeIronSource>();
  // The spelling is the class's own, as with SafeAera above, so a rename has to change the class
  // and this line together.
  types.add<AdsInitilizer>();
  types.add<RewardVideoAdCaller>();
  types.add<WatchRewardedVideoAd>();
  types.add<CheckInternetConnectivity>();
  types.add<FirebaseInit>();
  types.add<FirebaseAnalyticsGameFunctions>();
  // A different class from CheckInternetConnectivity above, with its own header, so one line does
  // not cover both.
  types.add<InternetChecker>();
  types.add<GoAwayAtEscapeKey>();
}

// Each helper adds its own set of assets to the same registry, so new content made in code needs a
// helper call here.
void registerGameAssets(engine::AssetRegistry& assets) {
  registerPalette(assets);
  registerSynthesizedClips(assets);
  // Declared in game/gameplay, while the palette and synthesized clips come from game/content.
  registerFeedbackClips(assets);
}

}  // namespace game

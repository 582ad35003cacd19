// A small gameplay scene built in code: the controller with its screens and buttons, a row of
// level models (each with its timer), and on request the sound manager, coin store, ad and
// analytics facades and a scene list of tiny scene files. Frames run at a fixed 1/60 s.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/LevelModel_Handler.h"
#include "game/gameplay/LevelTable.h"
#include "game/gameplay/SoundManager.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/gameplay/TimerScript.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"

namespace game::testing {

// Sets up an engine and a gameplay scene that tests drive in stages. The GameplayScene constructor
// registers types and services, build() creates the objects and wires them into the controller,
// and activate() hands the scene to the engine. Store values and component fields belong between
// those stages, because the scripts read them once they are activated. start() runs the stages and
// one frame, after which tests advance time with frames() and read the public pointers. Those
// point at objects the engine owns, so they must not be used after a test has loaded another
// scene.
inline constexpr double kFrame = 1.0 / 60.0;

struct LevelSetup {
  bool isTimeOn = false;
  float timeAloted = 0.0f;
  // Left empty, the level gets "Objective of level N", with N its index.
  std::string objective{};
};

struct SceneSetup {
  // An int does not convert to LevelSetup, so the braces pick the size constructor: three default
  // levels, not a list with one entry.
  std::vector<LevelSetup> levels{3};
  bool sound = false;
  bool coins = false;
  // Entry i is the reward of level i. Read when `coins` is set; an empty list then stands for 100
  // per level.
  std::vector<std::int32_t> rewards{};
  bool ads = false;
  bool analytics = false;
  bool sceneList = false;  // gives the engine a scene manager with "MainMenu" (1), "Level 3", "Level 2"
  bool isLoading = false;
  float extraTime = 15.0f;
  // The level's objective dialog, which holds the level until it is closed; without it the
  // level runs from the first frame.
  bool briefing = false;
};

// A folder of its own under the system's temporary directory, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    // The random suffix keeps test processes that run at the same time apart. create_directories
    // accepts a folder that already exists, so it would not report a clash.
    path_ = std::filesystem::temp_directory_path() / ("sightline-gameplay-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload does not throw when a file cannot be removed; an exception leaving a
    // destructor would end the whole test run.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, while the other object may still be using
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it. Folders inside `relative` are not created.
    std::ofstream(path_ / relative) << text;
  }

 private:
  std::filesystem::path path_;
};

class GameplayScene {
 public:
  explicit GameplayScene(const SceneSetup& setup = {}) : setup_(setup) {
    e.log().setConsole(false);
    // Capture starts before any service or script exists, so logCount() also sees what they log
    // while being set up.
    e.log().startCapture();
    registerGameTypes(e.types());
    e.emplaceService<engine::Input>();
    audio = &e.emplaceService<engine::AudioSystem>();
    // addService hands back the interface it was registered under. The cast holds because the
    // object made right here is a MemoryStore.
    store = &static_cast<engine::MemoryStore&>(
        e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>()));
    if (setup.sceneList) installSceneList();
  }

  // Builds the scene (objects get no callbacks yet); fields may be changed before `activate`.
  void build() {
    // Name and index are the same as in the "Level 3" entry of installSceneList(), so a restart
    // has a file to load in place of this scene.
    scene_ = &e.createScene("Level 3", 3);
    auto make = [&](const std::string& name, engine::SceneObject* parent = nullptr, bool active = true) {
      auto& o = e.createObject(*scene_, name, parent);
      o.setActive(active);
      return &o;
    };
    // Hidden at first, so a test can see that it was the controller that showed it.
    environment = make("Environment", nullptr, false);
    auto* canvas = make("Canvas");
    objDialog = make("Objective", canvas, false);
    objText = &make("Text", objDialog)->addComponent<engine::Text>();
    loadingScreen = make("Loading", canvas, false);
    loadingImage = &make("Bar", loadingScreen)->addComponent<engine::Image>();
    loadingImage->setFillAmount(0.0f);
    loadingText = &make("Percent", loadingScreen)->addComponent<engine::Text>();
    pauseScreen = make("Pause", canvas, false);
    failedScreen = make("Failed", canvas, false);
    completeScreen = make("Complete", canvas, false);
    coinsText = &make("Coins", completeScreen)->addComponent<engine::Text>();
    // A text no balance can produce: a label still showing it was never written, which an initial
    // "0" could not prove.
    coinsText->text = "set by the scene";
    timerText = &make("TimerText", canvas)->addComponent<engine::Text>();
    timeBar = make("TimeBar", canvas, false);
    rewardedAd = make("RewardedAd", canvas, false);
    spinner = &make("Spinner", rewardedAd)->addComponent<engine::Image>();
    spinner->setFillAmount(0.0f);
    gameplayBtn = make("GameplayButtons", canvas);
    // The buttons start active, so finding them inactive after activation shows that the
    // controller hid them.
    for (const char* b : {"Joystick", "PauseButton"}) buttons.push_back(make(b, gameplayBtn));

    auto* controllerObject = make("GameplayController");
    controller = &controllerObject->addComponent<GameplayScript_Handler>();
    controller->Environment = environment;
    // The dialog object exists either way. Leaving the controller's reference empty is what lets a
    // level run without waiting for a briefing.
    if (setup_.briefing) controller->objDialoug = objDialog;
    controller->objText = objText;
    for (auto* b : buttons) controller->gpButtons.emplace_back(b);
    controller->loadingScreen = loadingScreen;
    controller->LoadingImage = loadingImage;
    controller->loading_Text = loadingText;
    controller->Isloading = setup_.isLoading;
    controller->pauseScreen = pauseScreen;
    controller->failedScreen = failedScreen;
    controller->completeScreen = completeScreen;
    controller->totalCoinsEarned = coinsText;
    controller->timerText = timerText;
    controller->rewardedAd = rewardedAd;
    controller->spinnerImage = spinner;
    controller->timeToBeAlotedAfterRewardedVideo = setup_.extraTime;
    controller->timeBar = timeBar;
    controller->gameplayBtn = gameplayBtn;

    for (std::size_t i = 0; i < setup_.levels.size(); ++i) {
      const LevelSetup& l = setup_.levels[i];
      // Level roots start inactive; the controller activates the selected one.
      auto* root = make("Level" + std::to_string(i), nullptr, false);
      auto& model = root->addComponent<LevelModel_Handler>();
      model.isTimeOn = l.isTimeOn;
      model.timeAloted = l.timeAloted;
      model.primaryObjective = l.objective.empty() ? "Objective of level " + std::to_string(i) : l.objective;
      // The timer sits under its level's root, so it stays inactive in the hierarchy until that
      // level is activated.
      auto& timer = make("Timer", root)->addComponent<TimerScript>();
      model.timerScript = &timer;
      controller->Levels.emplace_back(root);
      // Filled in step with the controller's Levels, so levels[n] is the level that a stored
      // "SelectedLevel" of n starts.
      levels.push_back(&model);
    }

    if (setup_.sound) {
      auto* root = make("SoundManager");
      auto source = [&](const char* name) {
        auto& s = make(name, root)->addComponent<engine::AudioSource>();
        return &s;
      };
      // Each kind of sound has its own source, so a test can count button clicks on sfxSource
      // without music or jingles mixed in.
      musicSource = source("Music");
      sfxSource = source("Sfx");
      jingleSource = source("Jingles");
      sound = &root->addComponent<SoundManager>();
      sound->musicSource = musicSource;
      sound->sfxSource = sfxSource;
      sound->levelFail_CompleteSource = jingleSource;
      sound->mainMenuSound = std::make_shared<engine::AudioClip>("menu", 60.0);
      sound->gamePlaySound = std::make_shared<engine::AudioClip>("gameplay", 60.0);
      sound->buttonClick = std::make_shared<engine::AudioClip>("click", 0.2);
      sound->levelFailed = std::make_shared<engine::AudioClip>("failed", 2.0);
      sound->levelComplete = std::make_shared<engine::AudioClip>("complete", 2.0);
    }
    if (setup_.coins) {
      coins = &make("CoinStore")->addComponent<StoreScriptHandler>();
      coins->rewardPerLevels =
          setup_.rewards.empty() ? std::vector<std::int32_t>(setup_.levels.size(), 100) : setup_.rewards;
    }
    if (setup_.ads) ads = &make("Ads")->addComponent<AdsManager_Vk>();
    if (setup_.analytics) analytics = &make("Analytics")->addComponent<FirebaseAnalyticsGameFunctions>();
  }

  // Needs build() first, as it dereferences the scene made there.
  void activate() { e.activateScene(*scene_); }

  // Builds, activates and runs the first frame.
  void start() {
    // Values such as "SelectedLevel" must be in the store before this call.
    build();
    activate();
    frames(1);
  }

  // 60 frames make one second of real time; scaled time advances less when a test has lowered the
  // time scale.
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }

  // Counts captured lines, not occurrences: a line that holds the fragment twice adds one.
  int logCount(const std::string& fragment) {
    int n = 0;
    for (const auto& line : e.log().captured())
      if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  engine::SceneManager& scenes() { return engine::SceneManager::of(e); }
  // at() throws for an index past the last level, which fails the test instead of reading outside
  // the vector.
  TimerScript& timer(std::size_t level) { return *levels.at(level)->timerScript; }

  engine::Engine e;
  engine::MemoryStore* store = nullptr;
  engine::AudioSystem* audio = nullptr;
  GameplayScript_Handler* controller = nullptr;
  std::vector<LevelModel_Handler*> levels;
  engine::SceneObject *environment = nullptr, *objDialog = nullptr, *loadingScreen = nullptr,
                      *pauseScreen = nullptr, *failedScreen = nullptr, *completeScreen = nullptr,
                      *timeBar = nullptr, *rewardedAd = nullptr, *gameplayBtn = nullptr;
  std::vector<engine::SceneObject*> buttons;
  engine::Text *objText = nullptr, *loadingText = nullptr, *coinsText = nullptr, *timerText = nullptr;
  engine::Image *loadingImage = nullptr, *spinner = nullptr;
  // This and the other optional parts stay null unless SceneSetup asked for them.
  SoundManager* sound = nullptr;
  engine::AudioSource *musicSource = nullptr, *sfxSource = nullptr, *jingleSource = nullptr;
  StoreScriptHandler* coins = nullptr;
  AdsManager_Vk* ads = nullptr;
  FirebaseAnalyticsGameFunctions* analytics = nullptr;

 private:
  void installSceneList() {
    folder_ = std::make_unique<TempFolder>();
    engine::SceneList list;
    // The indices need not be consecutive; a scene's index is a value of its own, not its place in
    // this array.
    const std::pair<int, const char*> scenes[] = {{1, "MainMenu"}, {3, "Level 3"}, {4, "Level 2"}};
    for (const auto& [index, name] : scenes) {
      const std::string file = "scene" + std::to_string(index) + ".json";
      // build() creates no object called "Marker", so finding one proves that the running scene
      // was read from its file.
      folder_->write(file, std::string(R"({"name": ")") + name + R"(", "objects": [{"name": "Marker"}]})");
      list.add({index, name, file});
    }
    e.emplaceService<engine::SceneManager>(e, folder_->path(), std::move(list));
    // The level table of the game before it became data: levels 0 to 6 in "Level 3", the rest in
    // "Level 2".
    std::string table;
    // The reward grows by 10 per level: level 0 gets 100, level 6 gets 160 and level 12 gets 220.
    // The separator is left out before the first entry to keep the JSON valid.
    for (int i = 0; i < 13; ++i)
      table += std::string(i ? ", " : "") + R"({"scene": ")" + (i < 7 ? "Level 3" : "Level 2") +
               R"(", "reward": )" + std::to_string(100 + 10 * i) + "}";
    LevelTable::install(e, LevelTable::parse(R"({"levels": [)" + table + "]}", "test table"));
  }

  SceneSetup setup_;
  engine::Scene* scene_ = nullptr;
  // Kept as a member because the scene files are read when a test loads a scene, long after the
  // constructor. Declared after the engine, so it is destroyed first.
  std::unique_ptr<TempFolder> folder_;
};

}  // namespace game::testing

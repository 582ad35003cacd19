// The ad mediation client: banners, interstitials and rewarded videos from a simulated network
// with configurable fill, latency and failures. Callbacks reach the game on the main thread at a
// frame boundary; full-screen ads hold the game's frames while they are on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscription.h"

namespace engine {

class Engine;
class Log;

// Where a banner sits on the screen.
enum class BannerPosition : std::int32_t { Top = 1, Bottom = 2 };

// 1 or 2, or "top" / "bottom", in scene files.
template <>
struct FieldCodec<BannerPosition> {
  static const char* typeName() { return "banner position"; }
  static void read(const Json& v, BannerPosition& out, LoadContext& ctx);
  static Json write(BannerPosition v) { return static_cast<std::int32_t>(v); }
};

// A banner size in the client's units (density-independent pixels). An adaptive banner keeps its
// height and stretches to the width of the screen it is drawn on.
struct AdSize {
  std::string description;
  int width = 0;
  int height = 0;
  bool adaptive = false;

  static AdSize banner() { return {"BANNER", 320, 50, false}; }
  static AdSize large() { return {"LARGE", 320, 90, false}; }
  static AdSize rectangle() { return {"RECTANGLE", 300, 250, false}; }
  static AdSize smart() { return {"SMART", 320, 50, true}; }
  // The adaptive size before its flag is set: the flag makes it stretch.
  static AdSize adaptiveBanner() { return {"ADAPTIVE", 320, 50, false}; }
  static AdSize custom(int width, int height) { return {"CUSTOM", width, height, false}; }
  void setAdaptive(bool on) { adaptive = on; }
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

// What a failed load or show reports.
struct AdError {
  int code = 0;
  std::string description;
};

// Error codes the client reports.
namespace ad_error {
inline constexpr int kNotInitialised = 508;
inline constexpr int kNoAdsToShow = 509;
inline constexpr int kNoFill = 510;
inline constexpr int kCapped = 524;
inline constexpr int kShowFailed = 1037;
}  // namespace ad_error

// The reward of a rewarded video (also carried by its click).
struct AdPlacement {
  std::string placementName = "DefaultRewardedVideo";
  std::string rewardName = "Virtual Item";
  int rewardAmount = 1;
};

// A list of handlers for one client event; `subscribe` returns the handle that keeps one.
template <class... Args>
using AdEvent = EventSource<Args...>;

// The client's settings. All times are seconds of real time.
struct AdSettings {
  double fillRate = 1.0;              // chance, 0..1, that a load finds an ad
  double loadLatency = 0.5;           // from a load request to its answer
  double showFailureRate = 0.0;       // chance, 0..1, that showing a ready ad fails
  std::uint64_t seed = 1;             // the same seed gives the same fills and failures
  int interstitialCapPerSession = 0;  // interstitials shown at most per run; 0: no cap
  // Least time from one interstitial on screen to the next; a show asked for sooner is answered
  // as capped and the ready ad stays ready. 0: no pacing.
  double interstitialPacing = 0.0;
  // After a failed load the next load of that kind waits this long, doubling with every further
  // failure (at most 64 times as long); 0: no back-off.
  double loadBackoff = 0.0;
  double interstitialDuration = 5.0;
  double interstitialCloseDelay = 2.0;  // the close button shows this long after opening
  double rewardedDuration = 15.0;
  // Full-screen ads close themselves at the end of their duration (headless runs); otherwise the
  // player closes them with the close button.
  bool autoClose = true;
};

enum class FullScreenAdKind : std::uint8_t { None, Interstitial, Rewarded };

// How often each request was made, for tools and tests.
struct AdStats {
  int bannerLoads = 0;
  int interstitialLoads = 0;
  int interstitialShows = 0;  // shows that put an ad on screen
  int rewardedLoads = 0;
  int rewardedShows = 0;
};

class AdClient : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Ads; }
  AdClient(Log& log, AdSettings settings = {});
  ~AdClient() override;
  AdClient(const AdClient&) = delete;
  AdClient& operator=(const AdClient&) = delete;

  static AdClient* find(Engine& engine);

  const AdSettings& settings() const { return settings_; }
  // Takes effect for requests made from now on; reseeds the random source.
  void setSettings(const AdSettings& settings);

  // The app key the build was configured with; used when the game passes none of its own.
  void setBuildAppKey(std::string key) { buildAppKey_ = std::move(key); }
  const std::string& buildAppKey() const { return buildAppKey_; }

  // Logs a diagnostic of the client's set-up (never the key itself); false when something is off.
  bool validateIntegration();
  // Starts the client. An empty key leaves it uninitialised: every load then fails.
  void init(std::string_view appKey);
  bool initialised() const { return initialised_; }

  // --- banner --------------------------------------------------------------------------------
  void loadBanner(const AdSize& size, BannerPosition position);
  void displayBanner();
  void hideBanner();
  void destroyBanner();
  bool bannerLoaded() const { return banner_ == BannerState::Loaded; }
  bool bannerShowing() const { return banner_ == BannerState::Loaded && bannerVisible_; }
  const AdSize& bannerSize() const { return bannerSize_; }
  BannerPosition bannerPosition() const { return bannerPosition_; }
  // The user taps the banner: it opens its screen, or leaves the app for a browser.
  void clickBanner(bool leavesApplication = false);
  void closeBannerScreen();

  // --- interstitial --------------------------------------------------------------------------
  void loadInterstitial();
  bool isInterstitialReady() const { return interstitialReady_; }
  void showInterstitial();

  // --- rewarded video ------------------------------------------------------------------------
  bool isRewardedVideoAvailable() const { return rewardedAvailable_; }
  void loadRewardedVideo();
  void showRewardedVideo();

  // --- the full-screen ad on screen, for the renderer and the app loop ------------------------
  // While true the engine's frames are held ones: the game does not advance, the ad's clock does.
  bool fullScreenAdShowing() const { return fullScreen_ != FullScreenAdKind::None; }
  FullScreenAdKind fullScreenKind() const { return fullScreen_; }
  double fullScreenElapsed() const { return fullScreenElapsed_; }
  // Seconds until the ad ends (the video's countdown, or the automatic close).
  double fullScreenRemaining() const;
  bool closeButtonAvailable() const;
  // The close button; ignored while it is not available. A video closed before its end pays no
  // reward.
  void closeFullScreenAd();
  void clickFullScreenAd();
  // One frame of real time in which the game itself does not run: the ad's clock advances and
  // its callbacks are delivered.
  void advancePaused(double realSeconds);

  const AdStats& stats() const { return stats_; }
  // The client as a state dump shows it: initialised, the banner (loaded, shown, size, position),
  // the full-screen ads ready, the loads still pending, the ad on screen and the request counts.
  Json dumpState() const;

  // --- callbacks, delivered at frame boundaries ----------------------------------------------
  AdEvent<> onBannerLoaded;
  AdEvent<AdError> onBannerLoadFailed;
  AdEvent<> onBannerClicked;
  AdEvent<> onBannerScreenPresented;
  AdEvent<> onBannerScreenDismissed;
  AdEvent<> onBannerLeftApplication;
  AdEvent<bool> onRewardedAvailabilityChanged;
  AdEvent<> onRewardedOpened;
  AdEvent<> onRewardedStarted;
  AdEvent<> onRewardedEnded;
  AdEvent<AdPlacement> onRewardedRewarded;
  AdEvent<> onRewardedClosed;
  AdEvent<AdError> onRewardedShowFailed;
  AdEvent<AdPlacement> onRewardedClicked;
  AdEvent<> onInterstitialReady;
  AdEvent<AdError> onInterstitialLoadFailed;
  AdEvent<> onInterstitialShowSucceeded;
  AdEvent<AdError> onInterstitialShowFailed;
  AdEvent<> onInterstitialClicked;
  AdEvent<> onInterstitialOpened;
  AdEvent<> onInterstitialClosed;

  void processInput(Engine& engine) override;
  void endFrame(Engine& engine) override;
  bool holdsFrame() const override { return fullScreenAdShowing(); }
  void heldFrame(Engine& /*engine*/, double realDelta) override { advancePaused(realDelta); }

 private:
  enum class Kind : std::uint8_t { Banner, Interstitial, Rewarded };
  enum class BannerState : std::uint8_t { None, Loading, Loaded };
  enum class Note : std::uint8_t {
    BannerLoaded,
    BannerLoadFailed,
    BannerClicked,
    BannerScreenPresented,
    BannerScreenDismissed,
    BannerLeftApplication,
    RewardedAvailability,
    RewardedOpened,
    RewardedStarted,
    RewardedEnded,
    RewardedRewarded,
    RewardedClosed,
    RewardedShowFailed,
    RewardedClicked,
    InterstitialReady,
    InterstitialLoadFailed,
    InterstitialShowSucceeded,
    InterstitialShowFailed,
    InterstitialClicked,
    InterstitialOpened,
    InterstitialClosed
  };
  struct Queued {
    Note note;
    AdError error;
    bool flag = false;
  };
  struct PendingLoad {
    Kind kind;
    double due = 0.0;
    bool active = false;
  };

  void queue(Note note, AdError error = {}, bool flag = false);
  void deliver();
  void startLoad(Kind kind);
  void resolveDueLoads();
  void finishLoad(Kind kind);
  void failLoad(Kind kind, AdError error);
  void advanceFullScreen(double seconds);
  void endRewardedVideo();
  void closeNow();
  bool roll(double chance);
  double backoffFor(Kind kind) const;

  Log& log_;
  AdSettings settings_;
  std::string buildAppKey_;
  std::uint64_t rng_ = 0;
  bool initialised_ = false;
  double clock_ = 0.0;

  BannerState banner_ = BannerState::None;
  bool bannerVisible_ = false;
  AdSize bannerSize_;
  BannerPosition bannerPosition_ = BannerPosition::Bottom;
  bool interstitialReady_ = false;
  bool rewardedAvailable_ = false;
  int interstitialsShown_ = 0;
  double lastInterstitialShown_ = 0.0;  // clock_ when the last interstitial went on screen
  int failedLoads_[3] = {0, 0, 0};
  double backoffUntil_[3] = {0.0, 0.0, 0.0};
  PendingLoad loads_[3];

  FullScreenAdKind fullScreen_ = FullScreenAdKind::None;
  double fullScreenElapsed_ = 0.0;
  bool videoEnded_ = false;

  AdPlacement placement_;
  AdStats stats_;
  std::vector<Queued> queue_;
  std::vector<Queued> delivering_;
};

}  // namespace engine

// The simulated mediation client. Requests are answered after the configured latency on the
// client's own clock (real frame time); answers and show events are queued and delivered at the
// end of a frame, so game code never sees a callback in the middle of its own work.
#include "engine/platform/AdClient.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// Keeps one load slot per ad kind and at most one full-screen ad, all timed by a clock that
// processInput and advancePaused move forward. A load call gives its slot a due time;
// resolveDueLoads later settles it through finishLoad or failLoad, which update the ready state. A
// show call uses up a ready ad and puts it on screen, where advanceFullScreen ages it. State
// changes at once, while the matching note waits in the queue until deliver emits it. In a normal
// frame processInput comes before endFrame, so loads are judged against the new time; a held frame
// does both in advancePaused.
void FieldCodec<BannerPosition>::read(const Json& v, BannerPosition& out, LoadContext&) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    // The range is checked before the cast, so an integer such as 0 or 3 never becomes a
    // BannerPosition and falls through to the error below.
    if (n == 1 || n == 2) {
      out = static_cast<BannerPosition>(n);
      return;
    }
  } else if (v.is_string()) {
    const auto s = v.get<std::string>();
    // The match is exact and case-sensitive: "Top" is refused.
    if (s == "top") {
      out = BannerPosition::Top;
      return;
    }
    if (s == "bottom") {
      out = BannerPosition::Bottom;
      return;
    }
  }
  // Reached by a bad number, an unknown word or another JSON type, including a float such as 2.0;
  // out has not been written on this path.
  detail::wrongType(v, "banner position (1 or \"top\", 2 or \"bottom\")");
}

namespace {
constexpr const char* kTag = "AdClient: ";
// Reached at the seventh failure in a row, since the factor starts at 1 and doubles: 1, 2, 4, 8,
// 16, 32, 64.
constexpr double kMaxBackoffFactor = 64.0;

// splitmix64: small, fast and the same on every platform, so a seed replays exactly.
std::uint64_t nextRandom(std::uint64_t& state) {
  // The state moves by a fixed odd step and unsigned overflow wraps, so any seed works, 0
  // included.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::string percent(double fraction) {
  std::ostringstream s;
  // Rounds to a whole percent, halves away from zero: 0.125 prints as 13% and 0.004 as 0%.
  s << std::lround(fraction * 100.0) << "%";
  return s.str();
}
}  // namespace

AdClient::AdClient(Log& log, AdSettings settings) : log_(log) {
  // Goes through the setter so that the first settings are clamped and the random state is seeded
  // like any later ones.
  setSettings(settings);
  // Deliveries happen at most a handful at a time; reserve once so no frame allocates.
  queue_.reserve(16);
  delivering_.reserve(16);
}

AdClient::~AdClient() = default;

AdClient* AdClient::find(Engine& engine) {
  return engine.findService<AdClient>();
}

void AdClient::setSettings(const AdSettings& settings) {
  settings_ = settings;
  // Only the rates, the latency and the back-off are forced into range. The durations, the close
  // delay, the pacing and the cap are stored as given.
  settings_.fillRate = std::clamp(settings_.fillRate, 0.0, 1.0);
  settings_.showFailureRate = std::clamp(settings_.showFailureRate, 0.0, 1.0);
  settings_.loadLatency = std::max(settings_.loadLatency, 0.0);
  settings_.loadBackoff = std::max(settings_.loadBackoff, 0.0);
  // Restarts the random sequence even when the seed is unchanged, so the rolls that follow repeat
  // from the beginning.
  rng_ = settings_.seed;
}

bool AdClient::roll(double chance) {
  // Certain outcomes return without drawing a number. A rate of exactly 0 or 1 therefore leaves
  // the sequence where it was, while any rate in between shifts all later rolls.
  if (chance >= 1.0) return true;
  if (chance <= 0.0) return false;
  // Dropping 11 bits leaves 53, as many as a double holds exactly; scaling by 2^-53 gives a value
  // from 0 up to but not including 1.
  const double u = static_cast<double>(nextRandom(rng_) >> 11) * 0x1.0p-53;
  return u < chance;
}

bool AdClient::validateIntegration() {
  log_.info(std::string(kTag) + "integration check: simulated mediation network, no adapters needed");
  log_.info(std::string(kTag) +
            "integration check: " + (initialised_ ? "initialised" : "not initialised yet") +
            ", build app key " + (buildAppKey_.empty() ? "missing" : "present"));
  std::ostringstream s;
  s << kTag << "integration check: fill " << percent(settings_.fillRate) << ", latency "
    << settings_.loadLatency << " s, show failures " << percent(settings_.showFailureRate);
  if (settings_.interstitialCapPerSession > 0)
    s << ", at most " << settings_.interstitialCapPerSession << " interstitials per session";
  if (settings_.interstitialPacing > 0.0)
    s << ", at least " << settings_.interstitialPacing << " s between interstitials";
  if (settings_.loadBackoff > 0.0) s << ", back-off " << settings_.loadBackoff << " s after a failed load";
  log_.info(s.str());
  // The result rests on these timings alone; a missing key or an uninitialised client is logged
  // above but does not make it false.
  const bool ok = settings_.interstitialDuration > 0.0 && settings_.rewardedDuration > 0.0 &&
                  settings_.interstitialCloseDelay >= 0.0;
  if (!ok) log_.warning(std::string(kTag) + "integration check: ad durations must be positive");
  return ok;
}

void AdClient::init(std::string_view appKey) {
  if (appKey.empty()) {
    log_.warning(std::string(kTag) + "init without an app key: no ads will load");
    return;
  }
  // A repeated call changes nothing, and an empty key passed after a successful start only logs
  // the warning.
  if (initialised_) return;
  initialised_ = true;
  log_.info(std::string(kTag) + "initialised");
}

// --- requests ------------------------------------------------------------------------------

double AdClient::backoffFor(Kind kind) const {
  const int failures = failedLoads_[static_cast<int>(kind)];
  // Returning on zero failures also keeps the exponent below from going negative.
  if (settings_.loadBackoff <= 0.0 || failures == 0) return 0.0;
  // With loadBackoff at 2 s, the first failure waits 2 s, the third 8 s and the seventh 128 s,
  // where it stays. The cap also absorbs the infinity that ldexp gives for a huge count.
  const double factor = std::min(std::ldexp(1.0, failures - 1), kMaxBackoffFactor);
  return settings_.loadBackoff * factor;
}

Json AdClient::dumpState() const {
  // Indexed by the value of Kind, so the order must follow that enum.
  static constexpr const char* kKindNames[] = {"banner", "interstitial", "rewarded"};
  Json pending = Json::array();
  for (const PendingLoad& load : loads_)
    if (load.active) pending.push_back(kKindNames[static_cast<int>(load.kind)]);
  const char* onScreen = fullScreen_ == FullScreenAdKind::Interstitial ? "interstitial"
                         : fullScreen_ == FullScreenAdKind::Rewarded   ? "rewarded"
                                                                       : "none";
  return Json{{"initialised", initialised_},
              {"banner",
               {{"loaded", bannerLoaded()},
                {"shown", bannerShowing()},
                {"size", bannerSize_.description},
                {"width", bannerSize_.width},
                {"height", bannerSize_.height},
                {"position", bannerPosition_ == BannerPosition::Top ? "top" : "bottom"}}},
              {"interstitialReady", interstitialReady_},
              {"rewardedAvailable", rewardedAvailable_},
              {"pending", std::move(pending)},
              {"fullScreen", onScreen},
              {"requests",
               {{"bannerLoads", stats_.bannerLoads},
                {"interstitialLoads", stats_.interstitialLoads},
                {"interstitialShows", stats_.interstitialShows},
                {"rewardedLoads", stats_.rewardedLoads},
                {"rewardedShows", stats_.rewardedShows}}}};
}

void AdClient::startLoad(Kind kind) {
  PendingLoad& load = loads_[static_cast<int>(kind)];
  if (load.active) return;  // one request at a time per kind; the running one answers
  load.active = true;
  load.kind = kind;
  // The latency is added after any back-off still running: at clock 10 with back-off until 14 and
  // latency 0.5, the answer is due at 14.5. The due time is fixed here, so later settings do not
  // move it.
  load.due = std::max(clock_, backoffUntil_[static_cast<int>(kind)]) + settings_.loadLatency;
}

void AdClient::resolveDueLoads() {
  // Slots are visited in the order of Kind, so loads falling due in the same frame draw their
  // random numbers in a fixed order and a seed replays.
  for (PendingLoad& load : loads_) {
    if (!load.active || load.due > clock_) continue;
    // Frees the slot before the outcome is known, so a new request of this kind can start
    // whichever way it ends.
    load.active = false;
    const Kind kind = load.kind;
    // The checks run from certain refusals to chance, so an uninitialised or capped load draws no
    // random number. Each refusal still counts as a failure for the back-off.
    if (!initialised_) {
      failLoad(kind, {ad_error::kNotInitialised, "Load failed: the client is not initialised"});
    } else if (kind == Kind::Interstitial && settings_.interstitialCapPerSession > 0 &&
               interstitialsShown_ >= settings_.interstitialCapPerSession) {
      failLoad(kind, {ad_error::kCapped, "Load failed: interstitials capped for this session"});
    } else if (!roll(settings_.fillRate)) {
      failLoad(kind, {ad_error::kNoFill, "Load failed: no fill"});
    } else {
      finishLoad(kind);
    }
  }
}

void AdClient::finishLoad(Kind kind) {
  // One success ends the run of failures, so the next failure waits the shortest back-off again.
  failedLoads_[static_cast<int>(kind)] = 0;
  switch (kind) {
    case Kind::Banner:
      banner_ = BannerState::Loaded;
      // A loaded banner is visible at once, with no displayBanner call.
      bannerVisible_ = true;
      queue(Note::BannerLoaded);
      break;
    case Kind::Interstitial:
      interstitialReady_ = true;
      queue(Note::InterstitialReady);
      break;
    case Kind::Rewarded:
      // Only the change from unavailable to available is announced.
      if (!rewardedAvailable_) {
        rewardedAvailable_ = true;
        queue(Note::RewardedAvailability, {}, true);
      }
      break;
  }
}

void AdClient::failLoad(Kind kind, AdError error) {
  // Counted before backoffFor reads it, so the first failure already gives a factor of 1.
  ++failedLoads_[static_cast<int>(kind)];
  backoffUntil_[static_cast<int>(kind)] = clock_ + backoffFor(kind);
  switch (kind) {
    case Kind::Banner:
      banner_ = BannerState::None;
      queue(Note::BannerLoadFailed, std::move(error));
      break;
    case Kind::Interstitial: queue(Note::InterstitialLoadFailed, std::move(error)); break;
    case Kind::Rewarded:
      // A video that cannot load only ever shows as "not available".
      break;
  }
}

void AdClient::loadBanner(const AdSize& size, BannerPosition position) {
  ++stats_.bannerLoads;
  bannerSize_ = size;
  bannerPosition_ = position;
  // A loaded banner stays loaded, and so on screen if visible, while its replacement is pending.
  if (banner_ != BannerState::Loaded) banner_ = BannerState::Loading;
  startLoad(Kind::Banner);
}

void AdClient::displayBanner() {
  if (banner_ == BannerState::Loaded) bannerVisible_ = true;
}

void AdClient::hideBanner() {
  bannerVisible_ = false;
}

void AdClient::destroyBanner() {
  banner_ = BannerState::None;
  bannerVisible_ = false;
  // Drops the pending request as well; otherwise its answer would bring the destroyed banner back.
  loads_[static_cast<int>(Kind::Banner)].active = false;
}

void AdClient::clickBanner(bool leavesApplication) {
  if (!bannerShowing()) return;
  queue(Note::BannerClicked);
  queue(leavesApplication ? Note::BannerLeftApplication : Note::BannerScreenPresented);
}

void AdClient::closeBannerScreen() {
  queue(Note::BannerScreenDismissed);
}

void AdClient::loadInterstitial() {
  ++stats_.interstitialLoads;
  // An ad already waiting answers the request with another ready note, without a new load or a
  // random draw.
  if (interstitialReady_) {
    queue(Note::InterstitialReady);
    return;
  }
  startLoad(Kind::Interstitial);
}

void AdClient::showInterstitial() {
  if (fullScreenAdShowing()) return;
  if (!interstitialReady_) {
    queue(Note::InterstitialShowFailed, {ad_error::kNoAdsToShow, "Show failed: no interstitial is ready"});
    return;
  }
  // The count check lets the first interstitial through, as lastInterstitialShown_ starts at 0
  // without meaning a show. Time runs from opening to opening: with pacing 30 and the last one at
  // 100, a show at 120 is refused and one at 130 passes.
  if (interstitialsShown_ > 0 && settings_.interstitialPacing > 0.0 &&
      clock_ - lastInterstitialShown_ < settings_.interstitialPacing) {
    std::ostringstream s;
    s << "Show capped: the last interstitial was " << clock_ - lastInterstitialShown_ << " s ago, pacing is "
      << settings_.interstitialPacing << " s";
    log_.info(std::string(kTag) + s.str());
    queue(Note::InterstitialShowFailed, {ad_error::kCapped, s.str()});
    return;
  }
  // A failed presentation leaves the ad ready and is not counted towards the cap, the pacing or
  // the stats.
  if (roll(settings_.showFailureRate)) {
    queue(Note::InterstitialShowFailed,
          {ad_error::kShowFailed, "Show failed: the ad could not be presented"});
    return;
  }
  ++stats_.interstitialShows;
  ++interstitialsShown_;
  lastInterstitialShown_ = clock_;
  interstitialReady_ = false;
  fullScreen_ = FullScreenAdKind::Interstitial;
  fullScreenElapsed_ = 0.0;
  queue(Note::InterstitialOpened);
  queue(Note::InterstitialShowSucceeded);
}

void AdClient::loadRewardedVideo() {
  ++stats_.rewardedLoads;
  if (rewardedAvailable_) return;
  startLoad(Kind::Rewarded);
}

void AdClient::showRewardedVideo() {
  if (fullScreenAdShowing()) return;
  if (!rewardedAvailable_) {
    queue(Note::RewardedShowFailed, {ad_error::kNoAdsToShow, "Show failed: no rewarded video is available"});
    return;
  }
  if (roll(settings_.showFailureRate)) {
    queue(Note::RewardedShowFailed, {ad_error::kShowFailed, "Show failed: the video could not be played"});
    return;
  }
  ++stats_.rewardedShows;
  rewardedAvailable_ = false;
  fullScreen_ = FullScreenAdKind::Rewarded;
  fullScreenElapsed_ = 0.0;
  // Cleared for each video; left true from the last one, it would keep this one from ending and
  // paying its reward.
  videoEnded_ = false;
  queue(Note::RewardedOpened);
  queue(Note::RewardedAvailability, {}, false);
  queue(Note::RewardedStarted);
}

// --- the full-screen ad --------------------------------------------------------------------

double AdClient::fullScreenRemaining() const {
  switch (fullScreen_) {
    case FullScreenAdKind::Interstitial:
      // Clamped because without autoClose the elapsed time runs on past the duration.
      return std::max(0.0, settings_.interstitialDuration - fullScreenElapsed_);
    case FullScreenAdKind::Rewarded: return std::max(0.0, settings_.rewardedDuration - fullScreenElapsed_);
    case FullScreenAdKind::None: break;
  }
  return 0.0;
}

bool AdClient::closeButtonAvailable() const {
  switch (fullScreen_) {
    case FullScreenAdKind::Interstitial: return fullScreenElapsed_ >= settings_.interstitialCloseDelay;
    case FullScreenAdKind::Rewarded:
      // A video can be left at any time; leaving it early forfeits the reward.
      return true;
    case FullScreenAdKind::None: break;
  }
  return false;
}

void AdClient::closeFullScreenAd() {
  if (!fullScreenAdShowing() || !closeButtonAvailable()) return;
  closeNow();
}

void AdClient::clickFullScreenAd() {
  if (fullScreen_ == FullScreenAdKind::Interstitial) queue(Note::InterstitialClicked);
  if (fullScreen_ == FullScreenAdKind::Rewarded) queue(Note::RewardedClicked);
}

void AdClient::endRewardedVideo() {
  // Marks the reward as paid, so a video left open past its end does not pay again each frame.
  videoEnded_ = true;
  queue(Note::RewardedEnded);
  queue(Note::RewardedRewarded);
}

void AdClient::closeNow() {
  if (fullScreen_ == FullScreenAdKind::Interstitial) {
    queue(Note::InterstitialClosed);
  } else if (fullScreen_ == FullScreenAdKind::Rewarded) {
    queue(Note::RewardedClosed);
  }
  fullScreen_ = FullScreenAdKind::None;
  fullScreenElapsed_ = 0.0;
}

void AdClient::advanceFullScreen(double seconds) {
  if (!fullScreenAdShowing()) return;
  fullScreenElapsed_ += seconds;
  // The end is handled before the automatic close, so one long step past a 15 s video still queues
  // ended, rewarded and closed in that order.
  if (fullScreen_ == FullScreenAdKind::Rewarded && !videoEnded_ &&
      fullScreenElapsed_ >= settings_.rewardedDuration)
    endRewardedVideo();
  const double duration = fullScreen_ == FullScreenAdKind::Interstitial ? settings_.interstitialDuration
                                                                        : settings_.rewardedDuration;
  if (settings_.autoClose && fullScreenElapsed_ >= duration) closeNow();
}

void AdClient::advancePaused(double realSeconds) {
  // The clock runs on during held frames, so latency, back-off and pacing keep counting down
  // behind the ad.
  clock_ += realSeconds;
  advanceFullScreen(realSeconds);
  resolveDueLoads();
  deliver();
}

// --- frame hooks ---------------------------------------------------------------------------

void AdClient::processInput(Engine& engine) {
  // Unscaled time keeps ads independent of the game's time scale.
  const double dt = engine.time().unscaledDeltaTime();
  clock_ += dt;
  advanceFullScreen(dt);
}

void AdClient::endFrame(Engine&) {
  resolveDueLoads();
  deliver();
}

void AdClient::queue(Note note, AdError error, bool flag) {
  queue_.push_back({note, std::move(error), flag});
}

void AdClient::deliver() {
  // Handlers may make new requests; those are queued for the next boundary.
  delivering_.swap(queue_);
  for (const Queued& q : delivering_) {
    switch (q.note) {
      case Note::BannerLoaded: onBannerLoaded.emit(); break;
      case Note::BannerLoadFailed: onBannerLoadFailed.emit(q.error); break;
      case Note::BannerClicked: onBannerClicked.emit(); break;
      case Note::BannerScreenPresented: onBannerScreenPresented.emit(); break;
      case Note::BannerScreenDismissed: onBannerScreenDismissed.emit(); break;
      case Note::BannerLeftApplication: onBannerLeftApplication.emit(); break;
      case Note::RewardedAvailability: onRewardedAvailabilityChanged.emit(q.flag); break;
      case Note::RewardedOpened: onRewardedOpened.emit(); break;
      case Note::RewardedStarted: onRewardedStarted.emit(); break;
      case Note::RewardedEnded: onRewardedEnded.emit(); break;
      case Note::RewardedRewarded: onRewardedRewarded.emit(placement_); break;
      case Note::RewardedClosed: onRewardedClosed.emit(); break;
      case Note::RewardedShowFailed: onRewardedShowFailed.emit(q.error); break;
      case Note::RewardedClicked: onRewardedClicked.emit(placement_); break;
      case Note::InterstitialReady: onInterstitialReady.emit(); break;
      case Note::InterstitialLoadFailed: onInterstitialLoadFailed.emit(q.error); break;
      case Note::InterstitialShowSucceeded: onInterstitialShowSucceeded.emit(); break;
      case Note::InterstitialShowFailed: onInterstitialShowFailed.emit(q.error); break;
      case Note::InterstitialClicked: onInterstitialClicked.emit(); break;
      case Note::InterstitialOpened: onInterstitialOpened.emit(); break;
      case Note::InterstitialClosed: onInterstitialClosed.emit(); break;
    }
  }
  delivering_.clear();
}

}  // namespace engine

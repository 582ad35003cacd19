// Frame time: scale, scaled and unscaled frame time, the fixed physics step, frame count.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

  // Any value >= 0; negative values are clamped to 0.
  void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  float timeScale() const { return timeScale_; }

  // Scaled seconds of this frame; inside a physics step it is the fixed step.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime() : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return kFixedDeltaTime; }
  // Scaled seconds since the engine started.
  double time() const { return time_; }
  // Unscaled seconds since the engine started, from the frame times the loop was given.
  double unscaledTime() const { return unscaledTime_; }
  // The real clock: every frame time as given, with no clamp, so real-time waits still end on
  // time after a long stall (the app coming back from the background).
  double realtimeSinceStartup() const { return realtime_; }
  std::uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  // Called by the engine at the start of a frame with the real time it took.
  void beginFrame(double realDelta) {
    const double maxDelta = static_cast<double>(kMaximumDeltaTime);
    const double clamped = realDelta > maxDelta ? maxDelta : (realDelta < 0.0 ? 0.0 : realDelta);
    const double scaled = clamped * static_cast<double>(timeScale_);
    unscaledDeltaTime_ = static_cast<float>(clamped);
    deltaTime_ = static_cast<float>(scaled);
    time_ += scaled;
    unscaledTime_ += clamped;
    realtime_ += realDelta < 0.0 ? 0.0 : realDelta;
    ++frameCount_;
  }
  void setInFixedStep(bool on) { inFixedStep_ = on; }

 private:
  float timeScale_ = 1.0f;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double realtime_ = 0.0;
  std::uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace engine

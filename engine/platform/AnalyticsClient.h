// The analytics client: a dependency check answered from a worker thread, and events appended,
// with the time of the frame that sent them, to an event log in the data directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace engine {

class Engine;
class Log;
class Time;

enum class DependencyStatus : std::uint8_t {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};

std::string_view toString(DependencyStatus status);
// The short names the command line uses: "available", "disabled", "invalid", "missing",
// "permission", "update-required", "updating", "other".
std::optional<DependencyStatus> dependencyStatusFromName(std::string_view name);
// Those names, comma separated, for messages.
std::string dependencyStatusNames();

inline constexpr std::string_view kEventLogFileName = "events.log";

struct AnalyticsEvent {
  double time = 0.0;  // unscaled seconds since the run started, from the frame that sent it
  // The frame that sent it (0: before the first frame); absent in logs written before frames
  // were kept.
  std::optional<std::uint64_t> frame;
  std::string name;
  std::vector<std::pair<std::string, std::string>> parameters;
  friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

class AnalyticsClient : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Analytics; }
  using DependencyHandler = std::function<void(DependencyStatus)>;

  // Without a data directory events stay in memory (tests, runs without a store).
  AnalyticsClient(Log& log, const Time& time, std::optional<std::filesystem::path> dataDir);
  ~AnalyticsClient() override;
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;

  static AnalyticsClient* find(Engine& engine);

  // Checks on a worker thread that events can be kept (the data directory can be written). The
  // handler runs on that worker thread, at the end of the frame in which the check started,
  // while the main thread waits for it: keep it to logging.
  void checkDependencies(DependencyHandler handler);
  // Forces the check's answer, for tests of the unavailable paths.
  void setSimulatedStatus(std::optional<DependencyStatus> status) { simulated_ = status; }

  // Records an event. Names must be non-empty and free of control characters; parameter keys
  // and values too. Returns false (with a warning) for a name or parameter it refuses.
  bool logEvent(std::string_view name,
                const std::vector<std::pair<std::string, std::string>>& parameters = {});

  // This run's events, in order.
  const std::vector<AnalyticsEvent>& events() const { return events_; }
  std::optional<std::filesystem::path> eventLogFile() const;

  // One event as a line of the event log: time, "@" and frame (when known), tab, name, then tab
  // and key=value per parameter ("1.250@75\tlevel_started\tlevel=2").
  static std::string formatEvent(const AnalyticsEvent& event);
  // Reads an event log, also one without frames; throws std::runtime_error naming the file and
  // line of a bad line.
  static std::vector<AnalyticsEvent> readEventLog(const std::filesystem::path& file);

  void endFrame(Engine& engine) override;

 private:
  struct Check;
  void finishChecks();

  Log& log_;
  const Time& time_;
  std::optional<std::filesystem::path> dataDir_;
  std::optional<DependencyStatus> simulated_;
  std::ofstream file_;
  bool fileFailed_ = false;
  std::vector<AnalyticsEvent> events_;
  std::vector<std::unique_ptr<Check>> checks_;
};

}  // namespace engine

// Events go to memory and, with a data directory, to its event log, one line each, flushed at
// once so a killed run keeps what it sent. The dependency check runs on its own thread; its
// answer is released at a frame boundary, so logs stay in the same order from run to run.
#include "engine/platform/AnalyticsClient.h"

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Accepted events are stamped with the frame's time and number, written to the log file, then
// moved into memory; formatEvent builds the line and readEventLog parses the same layout back.
// Each dependency check lives in a Check whose worker works out a status, then blocks until
// finishChecks sets its flag and joins it. Both endFrame and the destructor go through
// finishChecks, so no worker outlives the client. The short names in the status table are spelled
// differently from toString's results, so those results do not parse back.
std::string_view toString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new status is left out.
  return "Unknown";
}

namespace {
// Both the lookup and the printed list walk this table, so one new row reaches parsing and
// messages together.
constexpr std::pair<std::string_view, DependencyStatus> kStatusNames[] = {
    {"available", DependencyStatus::Available},
    {"disabled", DependencyStatus::UnavailableDisabled},
    {"invalid", DependencyStatus::UnavailableInvalid},
    {"missing", DependencyStatus::UnavailableMissing},
    {"permission", DependencyStatus::UnavailablePermission},
    {"update-required", DependencyStatus::UnavailableUpdateRequired},
    {"updating", DependencyStatus::UnavailableUpdating},
    {"other", DependencyStatus::UnavailableOther},
};
}  // namespace

// Matching is exact and case-sensitive: "available" is found, "Available" gives nullopt.
std::optional<DependencyStatus> dependencyStatusFromName(std::string_view name) {
  for (const auto& [n, status] : kStatusNames)
    if (n == name) return status;
  return std::nullopt;
}

std::string dependencyStatusNames() {
  std::string names;
  for (const auto& [n, status] : kStatusNames) names += (names.empty() ? "" : ", ") + std::string(n);
  return names;
}

namespace {
bool printable(std::string_view s) {
  // The unsigned type matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative and
  // count as a control character. Refusing tabs and newlines keeps an event on one line with
  // separable fields. An empty string passes, so callers test for that themselves.
  for (const unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}
}  // namespace

// The worker holds a raw pointer to its Check, so each one is allocated separately and keeps its
// address when checks_ grows. The mutex guards go.
struct AnalyticsClient::Check {
  std::thread worker;
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
};

AnalyticsClient::AnalyticsClient(Log& log, const Time& time, std::optional<std::filesystem::path> dataDir)
    : log_(log), time_(time), dataDir_(std::move(dataDir)) {}

AnalyticsClient::~AnalyticsClient() {
  // Destroying a joinable std::thread terminates the program, so pending workers are joined here;
  // their handlers still run, and log_ must still be alive.
  finishChecks();
}

AnalyticsClient* AnalyticsClient::find(Engine& engine) {
  return engine.findService<AnalyticsClient>();
}

std::optional<std::filesystem::path> AnalyticsClient::eventLogFile() const {
  if (!dataDir_) return std::nullopt;
  return *dataDir_ / kEventLogFileName;
}

void AnalyticsClient::checkDependencies(DependencyHandler handler) {
  auto check = std::make_unique<Check>();
  Check* c = check.get();
  // The worker gets copies, so a later setSimulatedStatus changes only checks started after it.
  const std::optional<std::filesystem::path> dir = dataDir_;
  const std::optional<DependencyStatus> simulated = simulated_;
  c->worker = std::thread([c, dir, simulated, log = &log_, handler = std::move(handler)] {
    DependencyStatus status = DependencyStatus::Available;
    // A simulated answer takes precedence and leaves the file system untouched.
    if (simulated) {
      status = *simulated;
    } else if (dir) {
      std::error_code ec;
      // An existing directory is no error here. With neither a directory nor a simulated status,
      // the answer stays Available.
      std::filesystem::create_directories(*dir, ec);
      if (ec || access(dir->c_str(), W_OK) != 0) status = DependencyStatus::UnavailablePermission;
    }
    std::unique_lock lock(c->mutex);
    // The predicate handles spurious wakeups and a release that came first: if go is already true,
    // the wait returns at once.
    c->released.wait(lock, [c] { return c->go; });
    lock.unlock();
    // An exception cannot cross back to the main thread: a throwing handler is logged (the log
    // is thread-safe) and the check ends.
    try {
      if (handler) handler(status);
    } catch (const std::exception& e) {
      log->error(std::string("Analytics: the dependency check's handler failed: ") + e.what());
    } catch (...) {
      log->error("Analytics: the dependency check's handler failed with an unknown exception");
    }
  });
  checks_.push_back(std::move(check));
}

void AnalyticsClient::finishChecks() {
  // Each worker is released and joined before the next is released, so handlers run one at a time,
  // in the order their checks started.
  for (auto& c : checks_) {
    {
      // Setting go under the lock stops the worker from missing the notification between testing
      // the flag and going to sleep.
      std::lock_guard lock(c->mutex);
      c->go = true;
    }
    c->released.notify_one();
    // The join also waits for a status still being worked out, so a slow file system holds up the
    // frame.
    if (c->worker.joinable()) c->worker.join();
  }
  checks_.clear();
}

void AnalyticsClient::endFrame(Engine&) {
  if (!checks_.empty()) finishChecks();
}

bool AnalyticsClient::logEvent(std::string_view name,
                               const std::vector<std::pair<std::string, std::string>>& parameters) {
  // All validation comes before recording, so a refused event reaches neither the file nor
  // events_.
  if (name.empty() || !printable(name)) {
    log_.warning("Analytics client: refused an event with an empty name or control characters in it");
    return false;
  }
  for (const auto& [key, value] : parameters) {
    // The reader splits at the first '=', so key "a=b" with value "c" would come back as "a" and
    // "b=c". Values may hold '=' or be empty.
    if (key.empty() || !printable(key) || key.find('=') != std::string::npos || !printable(value)) {
      log_.warning("Analytics client: refused event \"" + std::string(name) + "\": bad parameter \"" + key +
                   "\"");
      return false;
    }
  }
  AnalyticsEvent event{time_.unscaledTime(), time_.frameCount(), std::string(name), parameters};
  // The file is opened by the first accepted event. A failed open sets fileFailed_, so the error
  // is logged once and not retried.
  if (dataDir_ && !fileFailed_) {
    if (!file_.is_open()) {
      std::error_code ec;
      std::filesystem::create_directories(*dataDir_, ec);
      // Append mode keeps lines from earlier runs, while events_ holds only this one. A directory
      // that could not be created shows up as a failed open.
      file_.open(*dataDir_ / kEventLogFileName, std::ios::app);
      if (!file_) {
        fileFailed_ = true;
        log_.error("Analytics client: cannot write " + (*dataDir_ / kEventLogFileName).string() +
                   "; events are kept in memory only");
      }
    }
    if (file_.is_open()) {
      file_ << formatEvent(event) << '\n';
      file_.flush();
    }
  }
  events_.push_back(std::move(event));
  return true;
}

// Nothing is escaped, so the fields must already meet logEvent's rules. Time is rounded to
// milliseconds: 2.0004 is written as "2.000" and reads back as 2.
std::string AnalyticsClient::formatEvent(const AnalyticsEvent& event) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", event.time);
  std::string line = time;
  if (event.frame) {
    line += '@';
    line += std::to_string(*event.frame);
  }
  line += '\t';
  line += event.name;
  for (const auto& [key, value] : event.parameters) {
    line += '\t';
    line += key;
    line += '=';
    line += value;
  }
  return line;
}

// The first bad line throws, so no partial list is returned. Blank lines are skipped but still
// counted in reported line numbers.
std::vector<AnalyticsEvent> AnalyticsClient::readEventLog(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot read the event log");
  std::vector<AnalyticsEvent> events;
  std::string line;
  int lineNo = 0;
  auto bad = [&](const std::string& what) {
    return std::runtime_error(file.string() + ":" + std::to_string(lineNo) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept, so a doubled tab yields an empty parameter, which is refused below.
    for (;;) {
      const auto tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() < 2 || fields[1].empty()) throw bad("expected a time, a tab and an event name");
    AnalyticsEvent e;
    // "TIME@FRAME"; logs from before frames were kept hold the time alone.
    const std::string& stamp = fields[0];
    const auto at = stamp.find('@');
    const std::string time = stamp.substr(0, at);
    char* end = nullptr;
    e.time = std::strtod(time.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.2x" leaves end short of the finish.
    // Empty text needs its own test because end would then equal the finish.
    if (time.empty() || end != time.c_str() + time.size()) throw bad("\"" + stamp + "\" is not a time");
    if (at != std::string::npos) {
      std::uint64_t frame = 0;
      const char* first = stamp.data() + at + 1;
      const char* last = stamp.data() + stamp.size();
      const auto [ptr, ec] = std::from_chars(first, last, frame);
      // "1.250@" has no digits, "1.250@7x" stops early and a number too large for 64 bits sets ec;
      // all are refused.
      if (first == last || ec != std::errc() || ptr != last)
        throw bad("\"" + stamp + "\": the frame after \"@\" is not a whole number");
      e.frame = frame;
    }
    e.name = fields[1];
    for (std::size_t i = 2; i < fields.size(); ++i) {
      const auto eq = fields[i].find('=');
      if (eq == std::string::npos || eq == 0) throw bad("parameter \"" + fields[i] + "\" is not key=value");
      e.parameters.emplace_back(fields[i].substr(0, eq), fields[i].substr(eq + 1));
    }
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace engine

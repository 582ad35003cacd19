// The analytics client: events with their frame time in the event log and back, refused names,
// and the dependency check answered from a worker thread at the end of its frame.
#include "engine/platform/AnalyticsClient.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

// Constructing one only picks a random name under the system's temporary directory and creates
// nothing on disk. Tests that write files themselves call create_directories first, while the
// others leave it to the client to make the directory. Whatever is there at the end goes with the
// object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("sightline-analytics-" + std::to_string(rd()));
  }
  ~TempDir() {
    // The error_code overload reports failure through ec instead of throwing, since an exception
    // leaving a destructor would end the test program. A directory that was never created is no
    // error either.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would hold the same path, and the first of the two to go would delete the files the
  // other still uses.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class AnalyticsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
  }
  // The engine owns the client, so the reference stays good for the whole test. Tests that pass
  // nullopt have no data directory and look only at what is held in memory.
  AnalyticsClient& install(std::optional<std::filesystem::path> dataDir) {
    return e.emplaceService<AnalyticsClient>(e.log(), e.time(), std::move(dataDir));
  }
  Engine e;
  TempDir dir;
};

TEST_F(AnalyticsClientTest, EventsGoToTheEventLogWithTheTimeAndNumberOfTheirFrame) {
  auto& client = install(dir.path());
  // Logged before any step, so it carries time 0.000 and frame 0.
  client.logEvent("level_started_LevelSelection_0");
  // Four steps of 0.25 s add up to exactly 1.0 in binary floating point, so the next event reads
  // 1.000@4 with no rounding involved.
  for (int i = 0; i < 4; ++i) e.step(0.25);
  client.logEvent("score", {{"points", "12"}, {"mode", "easy"}});

  const auto file = dir.path() / "events.log";
  ASSERT_EQ(client.eventLogFile(), file);
  std::ifstream in(file);
  // Takes the file in as raw characters, tabs and line ends included, while the client is still
  // alive. An event must therefore have reached the file by the time logEvent returns, not when
  // the client is destroyed.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "0.000@0\tlevel_started_LevelSelection_0\n1.000@4\tscore\tpoints=12\tmode=easy\n");
  const auto read = AnalyticsClient::readEventLog(file);
  // The round trip can be compared exactly because both times, 0 and 1, lose nothing when written
  // with three decimals.
  EXPECT_EQ(read, client.events());
}

TEST_F(AnalyticsClientTest, ALaterRunAppendsToTheSameLog) {
  // This client belongs to the fixture's engine and is still alive when the second one writes to
  // the same file, so the second must add to the file and not truncate it.
  install(dir.path()).logEvent("first");
  {
    Engine other;
    other.log().setConsole(false);
    // Declared after the engine whose log and time it is given, so it is destroyed before them.
    AnalyticsClient second(other.log(), other.time(), dir.path());
    second.logEvent("second");
  }
  const auto read = AnalyticsClient::readEventLog(dir.path() / "events.log");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "first");
  EXPECT_EQ(read[1].name, "second");
}

// A tab separates fields, a line end closes the record and "=" parts a key from its value, so a
// name or key holding one of these could not be read back from the log. Blanks have no such role
// and are accepted. A refused event must also stay out of events(), which ends with one entry.
TEST_F(AnalyticsClientTest, RefusesEmptyNamesControlCharactersAndBadParameters) {
  auto& client = install(std::nullopt);
  EXPECT_FALSE(client.logEvent(""));
  EXPECT_FALSE(client.logEvent("two\nlines"));
  EXPECT_FALSE(client.logEvent("tab\tbed"));
  // The name is acceptable here, so the refusal can only come from the parameter.
  EXPECT_FALSE(client.logEvent("ok", {{"a=b", "1"}}));
  EXPECT_FALSE(client.logEvent("ok", {{"", "1"}}));
  EXPECT_FALSE(client.logEvent("ok", {{"k", "new\nline"}}));
  EXPECT_TRUE(client.logEvent("name with blanks"));
  ASSERT_EQ(client.events().size(), 1u);
  EXPECT_EQ(client.events()[0].name, "name with blanks");
  EXPECT_TRUE(e.log().contains("refused an event"));
}

TEST_F(AnalyticsClientTest, ABadEventLogLineIsReportedWithFileAndLine) {
  std::filesystem::create_directories(dir.path());
  const auto file = dir.path() / "events.log";
  std::ofstream(file) << "0.5\tgood\n\nsoon\tbad_time\n";
  try {
    AnalyticsClient::readEventLog(file);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& err) {
    EXPECT_NE(std::string(err.what()).find("events.log:3: \"soon\" is not a time"), std::string::npos)
        << err.what();
  }
  // Opening the file again truncates it, so this line stands alone: a time with no name after it.
  // The next case has a name but a parameter without "=".
  std::ofstream(file) << "0.5\n";
  EXPECT_THROW(AnalyticsClient::readEventLog(file), std::runtime_error);
  std::ofstream(file) << "0.5\tname\tnovalue\n";
  EXPECT_THROW(AnalyticsClient::readEventLog(file), std::runtime_error);
  EXPECT_THROW(AnalyticsClient::readEventLog(dir.path() / "missing.log"), std::runtime_error);
}

TEST_F(AnalyticsClientTest, TheDependencyCheckAnswersOnAWorkerThreadAtTheEndOfItsFrame) {
  auto& client = install(dir.path());
  std::atomic<int> answers{0};
  std::atomic<bool> otherThread{false};
  // Starts at a value the check should not give, so Available can only have come from the handler.
  DependencyStatus status = DependencyStatus::UnavailableOther;
  const auto mainThread = std::this_thread::get_id();
  client.checkDependencies([&](DependencyStatus s) {
    // A plain variable is enough because it is written before the atomic counter goes up, and the
    // test reads the counter before it reads status. That order makes the worker's write visible
    // here.
    status = s;
    otherThread = std::this_thread::get_id() != mainThread;
    ++answers;
  });
  // Gives a worker that does not wait for the frame time to answer too early and be caught.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(answers, 0);  // held until the frame boundary
  // The count is checked straight after this call with no waiting, so step must not return before
  // the handler has run.
  e.step(1.0 / 60);
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(otherThread);
  EXPECT_EQ(status, DependencyStatus::Available);
  // TempDir did not create the directory, so the client did.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST_F(AnalyticsClientTest, AnUnwritableDataDirectoryIsReportedUnavailable) {
  std::filesystem::create_directories(dir.path());
  // No directory can be made beneath a plain file, whatever rights the user has, so this also
  // fails when the tests run as root.
  std::ofstream(dir.path() / "plain-file") << "x";
  auto& client = install(dir.path() / "plain-file" / "data");
  DependencyStatus status = DependencyStatus::Available;
  client.checkDependencies([&](DependencyStatus s) { status = s; });
  e.step(1.0 / 60);
  EXPECT_EQ(status, DependencyStatus::UnavailablePermission);
  // Events still count in memory; the file problem is said once.
  EXPECT_TRUE(client.logEvent("a"));
  EXPECT_TRUE(client.logEvent("b"));
  EXPECT_EQ(client.events().size(), 2u);
  int said = 0;
  // Each match adds 1, so the total covers the dependency check and both events together.
  for (const auto& line : e.log().captured()) said += line.text.find("cannot write") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(AnalyticsClientTest, ASimulatedStatusIsPassedThroughAndAPendingCheckEndsWithTheClient) {
  DependencyStatus status = DependencyStatus::Available;
  {
    // A local client, so that leaving the block destroys it with the check still pending. The
    // status variable lives outside the block because the handler writes to it during that
    // destruction.
    AnalyticsClient client(e.log(), e.time(), std::nullopt);
    client.setSimulatedStatus(DependencyStatus::UnavailableUpdateRequired);
    client.checkDependencies([&](DependencyStatus s) { status = s; });
  }  // no frame ran: the destructor releases and joins the check
  EXPECT_EQ(status, DependencyStatus::UnavailableUpdateRequired);
  EXPECT_EQ(toString(status), "UnavailableUpdateRequired");
}

TEST_F(AnalyticsClientTest, AHandlerThatThrowsOnTheWorkerIsLoggedNotSwallowed) {
  auto& client = install(dir.path());
  // An exception that escapes a thread's function ends the whole process, so the client has to
  // catch it on the worker and turn it into an error line.
  client.checkDependencies([](DependencyStatus) { throw std::runtime_error("no services"); });
  e.step(1.0 / 60);
  bool said = false;
  for (const auto& line : e.log().captured())
    said = said || (line.level == LogLevel::Error &&
                    line.text.find("handler failed: no services") != std::string::npos);
  EXPECT_TRUE(said);
}

struct LogLineCase {
  const char* name;
  const char* line;
  bool valid;
  double time;
  // Empty means the line has no "@" part, which differs from frame 0. For invalid lines neither
  // this nor time is looked at, as the test returns after the throw.
  std::optional<std::uint64_t> frame;
};
class EventLogLines : public ::testing::TestWithParam<LogLineCase> {};

// Logs written before frames were kept hold the time alone, and still read.
TEST_P(EventLogLines, ReadWithOrWithoutTheirFrame) {
  TempDir dir;
  std::filesystem::create_directories(dir.path());
  const auto file = dir.path() / "events.log";
  std::ofstream(file) << GetParam().line << "\n";
  if (!GetParam().valid) {
    EXPECT_THROW(AnalyticsClient::readEventLog(file), std::runtime_error);
    return;
  }
  const auto events = AnalyticsClient::readEventLog(file);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].time, GetParam().time);
  EXPECT_EQ(events[0].frame, GetParam().frame);
  EXPECT_EQ(events[0].name, "start");
  // An event without a frame must be written without "@": "1.250@0" in place of "1.250" would fail
  // here.
  EXPECT_EQ(AnalyticsClient::formatEvent(events[0]), GetParam().line) << "written back as it was read";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventLogLines,
    ::testing::Values(LogLineCase{"older_log_without_frame", "1.250\tstart", true, 1.25, std::nullopt},
                      LogLineCase{"with_frame", "1.250@75\tstart", true, 1.25, 75},
                      LogLineCase{"frame_zero", "0.000@0\tstart", true, 0.0, 0},
                      LogLineCase{"empty_frame", "1.250@\tstart", false, 0, std::nullopt},
                      LogLineCase{"negative_frame", "1.250@-1\tstart", false, 0, std::nullopt},
                      LogLineCase{"frame_with_text", "1.250@7x\tstart", false, 0, std::nullopt},
                      LogLineCase{"frame_without_time", "@7\tstart", false, 0, std::nullopt},
                      LogLineCase{"two_frames", "1.250@7@8\tstart", false, 0, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine

// Behaviour every progress store backend shares, run against memory, a live SQLite file, and an SQLite
// file reopened before each read (which proves the values reach the disk intact).
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "tests/engine/store/TempDir.h"

namespace {

// Runs one set of checks on progress stores against three set-ups: memory, an SQLite file, and an
// SQLite file reopened before reading. Tests write through store() and read through readBack(),
// which for the reopened set-up closes the store and loads the file anew. The fixture also
// captures the log and fails a test that caused a warning or worse.
enum class Backend { Memory, Sqlite, SqliteReopened };

// Serves both the printed parameter and the test name, so the texts must be distinct and free of
// punctuation.
const char* backendName(Backend backend) {
  switch (backend) {
    case Backend::Memory: return "Memory";
    case Backend::Sqlite: return "Sqlite";
    case Backend::SqliteReopened: return "SqliteReopened";
  }
  return "Unknown";
}
// GoogleTest finds this through the enum's namespace and prints the name in failure messages
// instead of a bare number.
void PrintTo(Backend backend, std::ostream* out) {
  *out << backendName(backend);
}

class ProgressStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
    log_.setConsole(false);
    // Capture starts before the store is opened, so trouble while opening also reaches the check
    // in TearDown.
    log_.startCapture();
    if (GetParam() == Backend::Memory) {
      store_ = std::make_unique<engine::MemoryStore>();
    } else {
      store_ = engine::SqliteStore::open(dir_ / "progress.db", log_);
    }
  }

  void TearDown() override {
    // Plain use of a healthy store must stay silent.
    for (const auto& line : log_.captured()) {
      EXPECT_LT(line.level, engine::LogLevel::Warning) << line.text;
    }
  }

  engine::ProgressStore& store() { return *store_; }

  // The store to check values in. For the reopened backend this drops the store and opens the file
  // again, so nothing kept in memory can hide a value that never reached the file.
  engine::ProgressStore& readBack() {
    if (GetParam() == Backend::SqliteReopened) {
      // The old store must be closed first; a plain assignment would open the file a second time
      // while the first store still held it. References from an earlier store() or readBack() end
      // here, so tests continue with the returned one.
      store_.reset();
      store_ = engine::SqliteStore::open(dir_ / "progress.db", log_);
    }
    return *store_;
  }

 private:
  // Members are destroyed in reverse order: the store goes first, while the log it was opened with
  // and the folder of its file still exist.
  storetest::TempDir dir_;
  engine::Log log_;
  std::unique_ptr<engine::ProgressStore> store_;
};

TEST_P(ProgressStoreTest, AbsentKeyReadsTheCallersFallback) {
  store().setInt("SelectedLevel", 2);
  auto& reader = readBack();
  // Asking twice with different fallbacks shows that the result comes from the caller and is not a
  // fixed default.
  EXPECT_EQ(reader.getInt("TotalLevelsUnlocked", 0), 0);
  EXPECT_EQ(reader.getInt("TotalLevelsUnlocked", -7), -7);
  EXPECT_EQ(reader.getFloat("SFXVol", 1.0f), 1.0f);
  EXPECT_EQ(reader.getFloat("SFXVol", 0.5f), 0.5f);
  EXPECT_FALSE(reader.hasKey("TotalLevelsUnlocked"));
  EXPECT_TRUE(reader.hasKey("SelectedLevel"));
}

TEST_P(ProgressStoreTest, IntsRoundTripExactly) {
  const std::vector<std::int32_t> values = {
      0, 1, -1, std::numeric_limits<std::int32_t>::min(), 10000, std::numeric_limits<std::int32_t>::max()};
  for (std::size_t i = 0; i < values.size(); ++i) store().setInt("key" + std::to_string(i), values[i]);
  auto& reader = readBack();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A fallback that none of the values equals, so a lost value cannot pass.
    EXPECT_EQ(reader.getInt("key" + std::to_string(i), 12345), values[i]) << "value " << values[i];
  }
  // Catches keys that were merged or added on the way, which the reads above would not show.
  EXPECT_EQ(reader.entries().size(), values.size());
}

TEST_P(ProgressStoreTest, FloatsRoundTripBitForBit) {
  using limits = std::numeric_limits<float>;
  const std::vector<float> values = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     0.1f,
                                     -2.5f,
                                     limits::max(),
                                     -limits::max(),
                                     limits::min(),
                                     limits::denorm_min(),
                                     limits::infinity(),
                                     -limits::infinity()};
  for (std::size_t i = 0; i < values.size(); ++i) store().setFloat("key" + std::to_string(i), values[i]);
  store().setFloat("nan", limits::quiet_NaN());
  auto& reader = readBack();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float read = reader.getFloat("key" + std::to_string(i), 12345.0f);
    // Comparing bits tells -0.0f from 0.0f, which == treats as equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(values[i]))
        << "wrote " << values[i] << ", read " << read;
  }
  // NaN differs from itself, so it is tested apart from the table and just for being NaN, not for
  // its exact bits.
  EXPECT_TRUE(std::isnan(reader.getFloat("nan", 1.0f)));
}

TEST_P(ProgressStoreTest, ABatchWritesEveryValueAndItsLastWordPerKey) {
  store().setInt("TotalCoinsEarned", 10);
  // The batch sets TotalCoinsEarned twice, over an already stored 10. The later 10000 must win
  // over both 9999 and the old value, which needs the batch to keep its order.
  store().commit(engine::ProgressBatch()
                     .setInt("FirstTimeComing_1", 1)
                     .setInt("TotalCoinsEarned", 9999)
                     .setFloat("Vol", 0.5f)
                     .setInt("TotalCoinsEarned", 10000));
  // Committing an empty batch is allowed and must leave the stored values alone.
  store().commit(engine::ProgressBatch());
  auto& reader = readBack();
  EXPECT_EQ(reader.getInt("FirstTimeComing_1", 0), 1);
  EXPECT_EQ(reader.getInt("TotalCoinsEarned", 0), 10000);
  EXPECT_EQ(reader.getFloat("Vol", 1.0f), 0.5f);
  // Five writes touched three distinct keys, so three entries remain.
  EXPECT_EQ(reader.entries().size(), 3u);
  EXPECT_TRUE(reader.allSaved());
}

TEST_P(ProgressStoreTest, LatestWriteWins) {
  store().setInt("TotalCoinsEarned", 10000);
  store().setInt("TotalCoinsEarned", 10250);
  store().setFloat("Vol", 0.5f);
  store().setFloat("Vol", 0.75f);
  auto& reader = readBack();
  EXPECT_EQ(reader.getInt("TotalCoinsEarned", 0), 10250);
  EXPECT_EQ(reader.getFloat("Vol", 1.0f), 0.75f);
  EXPECT_EQ(reader.entries().size(), 2u);
}

TEST_P(ProgressStoreTest, ReadingAsTheOtherTypeGivesTheFallback) {
  store().setInt("SelectedLevel", 5);
  store().setFloat("Vol", 0.5f);
  auto& reader = readBack();
  // The stored int 5 is not converted to 5.0: a read of the wrong type acts as if the key were
  // absent.
  EXPECT_EQ(reader.getFloat("SelectedLevel", 1.0f), 1.0f);
  EXPECT_EQ(reader.getInt("Vol", 7), 7);
  // The values are still there for the right type.
  EXPECT_EQ(reader.getInt("SelectedLevel", 0), 5);
  EXPECT_EQ(reader.getFloat("Vol", 1.0f), 0.5f);
}

TEST_P(ProgressStoreTest, WritingAsTheOtherTypeReplacesTheValue) {
  store().setInt("shared", 5);
  store().setFloat("shared", 2.5f);
  auto& reader = readBack();
  EXPECT_EQ(reader.getInt("shared", -1), -1);
  EXPECT_EQ(reader.getFloat("shared", 1.0f), 2.5f);
  // A key holds one value of one type, so the float takes the int's place instead of sitting
  // beside it.
  EXPECT_EQ(reader.entries().size(), 1u);

  // Writes through the store that was just reopened, then checks the change back from float to
  // int. After the next readBack() the name reader must not be used in the reopened case.
  reader.setInt("shared", 9);
  auto& again = readBack();
  EXPECT_EQ(again.getInt("shared", -1), 9);
  EXPECT_EQ(again.getFloat("shared", 1.0f), 1.0f);
}

TEST_P(ProgressStoreTest, KeysMatchExactly) {
  // Near-identical keys, and keys that would break a store that pastes them into SQL text.
  const std::vector<std::string> keys = {"UnlockedPlayer1",
                                         "UnlockedPlayer10",
                                         "unlockedplayer1",
                                         "UnlockedPlayer1 ",
                                         "",
                                         "it's \"quoted\"'); DROP TABLE progress; --",
                                         "caf\xc3\xa9 \xe2\x98\x85"};
  // Values start at 1, so none equals the fallback of 0 and a lost key cannot pass. The empty
  // string counts as a key like the others.
  for (std::size_t i = 0; i < keys.size(); ++i) store().setInt(keys[i], static_cast<std::int32_t>(i) + 1);
  auto& reader = readBack();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(reader.getInt(keys[i], 0), static_cast<std::int32_t>(i) + 1) << "key \"" << keys[i] << "\"";
  }
  // This is the beginning of several stored keys, so a match by prefix would show up here.
  EXPECT_FALSE(reader.hasKey("UnlockedPlayer"));
  EXPECT_EQ(reader.entries().size(), keys.size());
}

TEST_P(ProgressStoreTest, EntriesAreSortedByKeyWithPrintableValues) {
  store().setFloat("Vol", 1.0f);
  store().setInt("SelectedLevel", 3);
  store().setFloat("SFXVol", 0.25f);
  store().setInt("TotalCoinsEarned", -20);
  store().setFloat("Big", 1e20f);
  store().setFloat("Loud", std::numeric_limits<float>::infinity());
  // The order follows the bytes of the keys: "SFXVol" comes before "SelectedLevel" because a
  // capital F sorts below a small e. A whole float keeps its ".0", which tells 1.0 from an int.
  const std::vector<std::pair<std::string, std::string>> expected = {{"Big", "1e+20"},
                                                                     {"Loud", "inf"},
                                                                     {"SFXVol", "0.25"},
                                                                     {"SelectedLevel", "3"},
                                                                     {"TotalCoinsEarned", "-20"},
                                                                     {"Vol", "1.0"}};
  EXPECT_EQ(readBack().entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProgressStoreTest,
                         ::testing::Values(Backend::Memory, Backend::Sqlite, Backend::SqliteReopened),
                         [](const ::testing::TestParamInfo<Backend>& testCase) {
                           return std::string(backendName(testCase.param));
                         });

}  // namespace

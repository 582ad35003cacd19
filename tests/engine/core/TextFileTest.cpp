// Bounded reads: only regular files, only up to the limit, never blocking on a pipe.
#include "engine/core/TextFile.h"

#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Checks readTextFile against real file system entries in a temporary directory with a random
// number in its name, which SetUp creates and TearDown removes with its contents. One test reads
// ordinary files back whole, an empty one included. The other expects a TextFileError for each
// entry that must be refused.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sightline-textfile-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TextFileTest, ReadsARegularFileWhole) {
  std::ofstream(dir_ / "a.json") << "{\"a\": 1}\n";
  EXPECT_EQ(engine::readTextFile(dir_ / "a.json", "a.json"), "{\"a\": 1}\n");
  std::ofstream(dir_ / "empty.json");
  EXPECT_EQ(engine::readTextFile(dir_ / "empty.json", "empty.json"), "");
}

TEST_F(TextFileTest, RefusesWhatIsNotARegularFileOrTooLarge) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::ofstream(dir_ / "big.json") << std::string(2000, ' ');
  const struct {
    fs::path file;
    std::size_t limit;
    const char* reason;
  } cases[] = {
      {dir_, engine::kMaxTextFileBytes, "is a directory"},
      {dir_ / "fifo", engine::kMaxTextFileBytes, "not a regular file"},  // would block forever
      {"/dev/zero", engine::kMaxTextFileBytes, "not a regular file"},    // would fill the memory
      {dir_ / "missing.json", engine::kMaxTextFileBytes, "no such file"},
      {dir_ / "big.json", 1000, "larger than 1000 bytes"},
  };
  // The entry must be refused by its kind before a plain read: the pipe has no writer, and
  // /dev/zero has no end. big.json holds 2000 bytes against a limit of 1000.
  for (const auto& c : cases) {
    try {
      (void)engine::readTextFile(c.file, "label.json", c.limit);
      ADD_FAILURE() << "read " << c.file;
    } catch (const engine::TextFileError& e) {
      EXPECT_EQ(e.file(), "label.json");
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.file << ": " << e.what();
      // rfind with start 0 matches only at the beginning, so the message must open with the
      // caller's label.
      EXPECT_EQ(std::string(e.what()).rfind("label.json: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace

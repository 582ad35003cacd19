// Reading a whole text file that came from outside (scenes, settings, scripted input, assets):
// only regular files, and only up to a size limit, so a device, a pipe or a huge file is refused
// with a message instead of blocking the game or filling its memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

// The largest file any of the game's formats reads: far above the biggest shipped scene.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{4} << 20;

// A file that cannot be read. file() is the label the caller gave, reason() says what is wrong.
class TextFileError : public std::runtime_error {
 public:
  TextFileError(std::string file, std::string reason)
      : std::runtime_error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}
  const std::string& file() const { return file_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, reason_;
};

// The whole content of `file`, which must be a regular file of at most `limit` bytes. `label` is
// how messages name the file. Never blocks on a pipe. Throws TextFileError.
std::string readTextFile(const std::filesystem::path& file, const std::string& label,
                         std::size_t limit = kMaxTextFileBytes);

}  // namespace engine

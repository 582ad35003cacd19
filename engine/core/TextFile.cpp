// Bounded reads of regular files. The file is opened without blocking (a pipe would otherwise wait
// for a writer) and checked on the open descriptor, so what is read is what was checked.
#include "engine/core/TextFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string megabytes(std::size_t bytes) {
  const std::size_t mb = bytes >> 20;
  return mb ? std::to_string(mb) + " MB" : std::to_string(bytes) + " bytes";
}
}  // namespace

std::string readTextFile(const std::filesystem::path& file, const std::string& label, std::size_t limit) {
  Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) {
    const int err = errno;
    if (err == ENOENT) throw TextFileError(label, "no such file");
    throw TextFileError(label, std::string("cannot open the file (") + std::strerror(err) + ")");
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) throw TextFileError(label, "cannot read the file");
  if (S_ISDIR(st.st_mode)) throw TextFileError(label, "is a directory, not a file");
  if (!S_ISREG(st.st_mode)) throw TextFileError(label, "is not a regular file (a device, pipe or socket)");
  if (static_cast<std::size_t>(st.st_size) > limit)
    throw TextFileError(label, "is larger than " + megabytes(limit) + ", the limit for this kind of file");
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (true) {
    // One byte more than the limit tells a file that grew since fstat.
    if (got == text.size()) text.resize(std::min(limit + 1, text.size() + 4096));
    if (got == text.size()) break;
    const ssize_t n = ::read(f.fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw TextFileError(label, std::string("cannot read the file (") + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit)
    throw TextFileError(label, "is larger than " + megabytes(limit) + ", the limit for this kind of file");
  text.resize(got);
  return text;
}

}  // namespace engine

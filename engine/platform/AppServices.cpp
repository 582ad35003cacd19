// Device services. Opening a page forks twice so the browser is nobody's child; a pipe that
// closes on exec tells the first child's parent whether the program could be started.
#include "engine/platform/AppServices.h"

#include <cerrno>
#include <cstring>

#include <SDL.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"

namespace engine {

// Opens the build's named pages in the browser, holds the quit flag and matches SDL's screen saver
// to the sleep timeout. openPage turns a name into an address for openUrl, which checks its form,
// then its presence in pages_, then the launching switch, before calling launcher_.
AppServices::AppServices(Log& log) : log_(log) {}

AppServices* AppServices::find(Engine& engine) {
  return engine.findService<AppServices>();
}

void AppServices::quit() {
  if (!quitRequested_) log_.info("App: quit requested");
  quitRequested_ = true;
}

bool AppServices::acceptable(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.substr(0, scheme.size()) != scheme || url.size() == scheme.size()) return false;
  for (const unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool AppServices::addPage(std::string name, std::string url) {
  if (!acceptable(url)) {
    log_.warning("App: page \"" + name + "\" is not an https address (\"" + url + "\"); it will not open");
    return false;
  }
  // Adding a name again replaces its address.
  pages_[std::move(name)] = std::move(url);
  return true;
}

// The pointer refers to the map's own string, which later additions do not move; nullptr means the
// name is unknown.
const std::string* AppServices::page(std::string_view name) const {
  const auto it = pages_.find(name);
  return it == pages_.end() ? nullptr : &it->second;
}

bool AppServices::openPage(std::string_view name) {
  const std::string* url = page(name);
  if (!url) {
    log_.warning("App: no page \"" + std::string(name) + "\" in the build settings; nothing opened");
    return false;
  }
  return openUrl(*url);
}

bool AppServices::openUrl(std::string_view url) {
  if (!acceptable(url)) {
    log_.warning("App: refused to open \"" + std::string(url) + "\": only https addresses open");
    return false;
  }
  bool known = false;
  // The whole address must match, so even an extra trailing slash is refused.
  for (const auto& [name, address] : pages_) known = known || address == url;
  if (!known) {
    log_.warning("App: refused to open \"" + std::string(url) + "\": not one of the build's pages");
    return false;
  }
  if (!launching_) {
    log_.info("App: would open " + std::string(url) + " (launching is off)");
    return true;
  }
  std::string error;
  if (!launcher_({"xdg-open", std::string(url)}, error)) {
    log_.warning("App: cannot open " + std::string(url) + ": " + error);
    return false;
  }
  log_.info("App: opened " + std::string(url));
  return true;
}

bool AppServices::launchDetached(const std::vector<std::string>& argv, std::string& error) {
  if (argv.empty()) {
    error = "no program given";
    return false;
  }
  // Built before the fork because allocating memory is not async-signal-safe in the child. The
  // pointers borrow argv's strings, and execvp needs the closing null.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    close(fds[0]);
    const pid_t grandchild = fork();
    if (grandchild < 0) {
      const int e = errno;
      (void)!write(fds[1], &e, sizeof e);
      _exit(1);
    }
    // With the middle process gone, the grandchild is adopted and later reaped by the system.
    if (grandchild > 0) _exit(0);
    setsid();
    execvp(args[0], args.data());
    const int e = errno;
    (void)!write(fds[1], &e, sizeof e);
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent.
    _exit(127);
  }
  // The parent's own write end must be closed, or the read below would never see end of file.
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int childErrno = 0;
  ssize_t n = 0;
  do {
    n = read(fds[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // A missing program sends ENOENT, a full int, so the call fails with that reason. A successful
  // exec closes the pipe unwritten and n is 0.
  if (n == static_cast<ssize_t>(sizeof childErrno)) {
    error = argv[0] + ": " + std::strerror(childErrno);
    return false;
  }
  return true;
}

void AppServices::keepScreenAwake(bool on) {
  awake_ = on;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (on) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

void AppServices::endFrame(Engine& engine) {
  const Screen* screen = Screen::find(engine);
  if (!screen) return;
  const bool neverSleep = screen->sleepTimeout() == Screen::kNeverSleep;
  // Only a change in the timeout acts, so a direct keepScreenAwake call holds until then.
  if (neverSleep != followedTimeout_) {
    followedTimeout_ = neverSleep;
    keepScreenAwake(neverSleep);
  }
}

}  // namespace engine

// The build settings file through the reader a run uses. It only reads from a path, so every
// input goes through a scratch file.
#include "app/BuildSettings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& file = fuzz::writeScratch("settings.json", data, size);
  try {
    app::BuildSettings::read(file);
  } catch (const std::runtime_error& err) {
    fuzz::requireLocated(err.what(), file.filename().string());
  }
  return 0;
}

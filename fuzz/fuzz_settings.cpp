// The build settings file (settings.json) through the parser a run uses.
#include "app/BuildSettings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr const char* kLabel = "fuzz-settings.json";
  try {
    app::BuildSettings::parse(fuzz::text(data, size), kLabel);
  } catch (const std::runtime_error& err) {
    fuzz::requireLocated(err.what(), kLabel);
  }
  return 0;
}

// Scripted input files (--input) through their parser.
#include "app/InputScript.h"
#include "fuzz/FuzzSupport.h"

// Parses the fuzzed bytes and drops the result; an InputScriptError passes if its message names
// the label and stays short.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr const char* kLabel = "fuzz-input.json";
  try {
    app::InputScript::parse(fuzz::text(data, size), kLabel);
  } catch (const app::InputScriptError& err) {
    fuzz::requireLocated(err.what(), kLabel);
  }
  return 0;
}

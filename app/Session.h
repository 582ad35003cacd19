// What every run shares, windowed or headless: the checks of the user's input, the engine with
// its services, the start scene, the progress store and the --pref values, and one app tick.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/InputScript.h"
#include "app/RunOptions.h"
#include "app/Runtime.h"
#include "engine/core/Subscription.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Renderer;
}

namespace app {

struct Session {
  std::unique_ptr<Runtime> runtime;
  std::optional<InputScript> script;
  engine::Renderer* renderer = nullptr;  // set when the run draws (a window, or --screenshot)
  engine::Subscription closeAds;         // in a window: a touch on the close button closes an ad
};

enum class Display : std::uint8_t { None, Offscreen, Window };

// Checks everything the user gave (command line, input file, settings, scene) before anything is
// written, then opens the store, writes the --pref values and brings the start scene to life.
// On failure prints the reason and returns the process exit code.
std::variant<Session, int> startSession(const RunOptions& options, const std::string& executable,
                                        Display display);

// One frame of the app: one engine step. While a full-screen ad is on screen the step is a held
// one, as on a phone: the game does not advance, only the ad's clock runs (and the paused frame is
// drawn again).
void tick(Session& session, double realSeconds);

// A state dump with the progress store's entries and the services' state; false when the file
// cannot be written.
bool writeDump(engine::Engine& engine, const std::filesystem::path& file,
               const engine::DumpOptions& options = {});

// The parts of a dump that belong to no object: the audio listener, the screen, the input's
// touch-only flag, the physics steps, the ad client and the network, under "services".
nlohmann::json servicesForDump(engine::Engine& engine);

}  // namespace app

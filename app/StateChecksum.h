// Fingerprints that tell whether a replay still follows its recording: one of the state a frame
// leaves, one of the start scene's files.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Engine;
struct SceneDefinition;
}  // namespace engine

namespace app {

// A hash of the state after a frame: the clock (scaled and real time, frame count, time scale),
// every object of the active and the persistent scene (name, active flag, local transform, in
// hierarchy order) and the progress store's entries. The same on every machine for the same
// state; walking the objects allocates nothing (reading the store does, so it is taken at
// checkpoints only).
std::uint64_t stateChecksum(engine::Engine& engine);

// A hash of a scene's parsed files (the scene and its includes), blind to spacing and key order:
// a replay refuses to start on a scene that changed since its recording.
std::uint64_t sceneDigest(const engine::SceneDefinition& scene);

// 16 lower-case hexadecimal digits.
std::string hex16(std::uint64_t value);

}  // namespace app

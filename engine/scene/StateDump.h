// State dumps: every object's path, active flags, world transform and every reflected field, as
// JSON. The same run gives byte-identical dumps.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Engine;

// {"frame": n, "time": t, "timeScale": s, "scene": name, "objects": [...]}; objects depth first
// in hierarchy order, the active scene first, the persistent scene last.
nlohmann::json dumpState(Engine& engine);
std::string dumpStateText(Engine& engine);

}  // namespace engine

// State dumps: every object's path, active flags, world transform and every reflected field, as
// JSON. The same run gives byte-identical dumps.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"

namespace engine {

class Engine;

// {"frame": n, "time": t, "timeScale": s, "scene": name, "objects": [...]}; objects depth first
// in hierarchy order, the active scene first, the persistent scene last. A component whose type
// has run-time state beside its fields shows it under "state".
nlohmann::json dumpState(Engine& engine, const DumpOptions& options = {});
std::string dumpStateText(Engine& engine, const DumpOptions& options = {});

// True when `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);
// `text` with every byte that is not part of well-formed UTF-8 written as the four characters "\xNN"
// (a backslash, x and two upper-case hex digits); well-formed text comes back unchanged.
std::string escapeInvalidUtf8(std::string_view text);
// Indented JSON text of a dump. A string that is still not UTF-8 shows U+FFFD instead of aborting.
std::string dumpText(const nlohmann::json& dump);

}  // namespace engine

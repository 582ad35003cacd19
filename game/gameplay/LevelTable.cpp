// Level table reading. Every mistake names the file and the entry, because a wrong table would
// otherwise show up only as a level that never loads or a reward of 0.
#include "game/gameplay/LevelTable.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace game {

namespace {
using Json = nlohmann::json;

// Joins place and problem as "where: what". Being noreturn, it lets the checks below run on
// without a return or else after a failed one.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

// The value is read as 64 bits and range-checked before it is narrowed, so 3000000000 is refused
// instead of wrapping to a negative amount. A number written as 5.0 is refused too, since JSON
// holds it as a float.
std::int32_t amount(const Json& v, const std::string& where, const std::string& what) {
  if (!v.is_number_integer()) fail(where, what + " must be a whole number");
  const auto n = v.get<std::int64_t>();
  if (n < 0 || n > std::numeric_limits<std::int32_t>::max())
    fail(where, what + " must be from 0 to 2147483647");
  return static_cast<std::int32_t>(n);
}
}  // namespace

LevelTable LevelTable::parse(std::string_view text, const std::string& where) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Rethrown as the runtime_error the other checks use, so a caller has one type to catch.
    fail(where, std::string("not valid JSON (") + e.what() + ")");
  }
  if (!j.is_object()) fail(where, "expected one JSON object");
  LevelTable table;
  for (const auto& [key, value] : j.items()) {
    if (!key.empty() && key[0] == '_') continue;  // "_about" and friends
    if (key == "mainMenuScene") {
      table.mainMenuIndex_ = amount(value, where, "\"mainMenuScene\" (a build index)");
    } else if (key == "characterPrices") {
      if (!value.is_array()) fail(where, "\"characterPrices\" must be a list of whole numbers");
      for (std::size_t i = 0; i < value.size(); ++i)
        table.prices_.push_back(amount(value[i], where, "character price " + std::to_string(i)));
    } else if (key != "levels") {
      // "levels" passes through here untouched and is read after the loop; a misspelt key stops
      // the load.
      fail(where, "unknown key \"" + key + "\"");
    }
  }
  const auto levels = j.find("levels");
  // The end() test must come first, because the iterator may not be dereferenced when the key is
  // absent.
  if (levels == j.end() || !levels->is_array() || levels->empty())
    fail(where, "\"levels\" must be a list with one entry per level");
  for (std::size_t i = 0; i < levels->size(); ++i) {
    const Json& entry = (*levels)[i];
    // Counted from 0, like the index sceneOf takes.
    const std::string at = "level " + std::to_string(i);
    if (!entry.is_object()) fail(where, at + " must be an object with \"scene\" and \"reward\"");
    Level level;
    for (const auto& [key, value] : entry.items()) {
      if (!key.empty() && key[0] == '_') continue;
      if (key == "scene") {
        if (!value.is_string() || value.get<std::string>().empty())
          fail(where, at + ": \"scene\" must name a scene of the scene list");
        level.scene = value.get<std::string>();
      } else if (key == "reward") {
        level.reward = amount(value, where, at + ": \"reward\"");
      } else {
        fail(where, at + ": unknown key \"" + key + "\"");
      }
    }
    if (level.scene.empty()) fail(where, at + ": \"scene\" is missing");
    // A reward of 0 is legal, so the value can't show that the key was left out; the key itself is
    // looked up.
    if (!entry.contains("reward")) fail(where, at + ": \"reward\" is missing");
    table.levels_.push_back(std::move(level));
  }
  return table;
}

LevelTable LevelTable::readFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) fail(file.string(), "cannot be read");
  std::stringstream text;
  // An empty file leaves the text empty, which parse then reports as invalid JSON.
  text << in.rdbuf();
  return parse(text.str(), file.string());
}

const LevelTable* LevelTable::find(const engine::Engine& e) {
  return e.findService<LevelTable>();
}

void LevelTable::install(engine::Engine& e, LevelTable table) {
  // An installed table is overwritten in place, so pointers from find stay good, but those from
  // sceneOf do not survive the swap.
  if (LevelTable* existing = e.findService<LevelTable>()) {
    *existing = std::move(table);
  } else {
    e.emplaceService<LevelTable>(std::move(table));
  }
}

int LevelTable::mainMenuIndexOf(const engine::Engine& e) {
  const LevelTable* table = find(e);
  return table ? table->mainMenuIndex() : kDefaultMainMenuIndex;
}

// The pointer leads into this table's own list, so it lasts only while that list is unchanged.
const std::string* LevelTable::sceneOf(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &levels_[static_cast<std::size_t>(index)].scene;
}

// Entry i is the reward of level i, in table order.
std::vector<std::int32_t> LevelTable::rewards() const {
  std::vector<std::int32_t> out;
  out.reserve(levels_.size());
  for (const Level& l : levels_) out.push_back(l.reward);
  return out;
}

}  // namespace game

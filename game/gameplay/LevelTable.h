// The game's level table, read from assets/levels.json: which gameplay scene holds each level,
// what winning it pays, what each character costs and the main menu's build index. The level
// selection, the gameplay controller and the coin store all read it, so a new level is data only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace game {

class LevelTable {
 public:
  struct Level {
    std::string scene;        // name of the gameplay scene in the scene list
    std::int32_t reward = 0;  // coins paid for each win
  };

  // The main menu's build index when a table does not name one.
  static constexpr int kDefaultMainMenuIndex = 1;

  // Parses the table's JSON text; `where` names the source in messages. Throws std::runtime_error
  // that says where and what (bad JSON with line and column, a missing or mistyped key, an empty
  // scene name, a negative amount).
  static LevelTable parse(std::string_view text, const std::string& where);
  // Reads and parses a file; a file that cannot be read throws as above.
  static LevelTable readFile(const std::filesystem::path& file);

  // The table an engine carries, or nullptr when none was installed.
  static const LevelTable* find(const engine::Engine& e);
  static void install(engine::Engine& e, LevelTable table);
  // The main menu's build index: the table's, else the default.
  static int mainMenuIndexOf(const engine::Engine& e);

  int count() const { return static_cast<int>(levels_.size()); }
  const std::vector<Level>& levels() const { return levels_; }
  // The scene of level `index`, or nullptr past either end.
  const std::string* sceneOf(int index) const;
  std::vector<std::int32_t> rewards() const;
  // Empty when the table names no prices (the coin store keeps its own then).
  const std::vector<std::int32_t>& characterPrices() const { return prices_; }
  int mainMenuIndex() const { return mainMenuIndex_; }

 private:
  std::vector<Level> levels_;
  std::vector<std::int32_t> prices_;
  int mainMenuIndex_ = kDefaultMainMenuIndex;
};

}  // namespace game

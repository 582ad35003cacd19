// Strict JSON reading for every file the game takes from outside. Beyond the grammar it refuses a
// key given twice in one object and nesting deeper than a limit, turns every error of the JSON
// library into one located error, and remembers the line on which each object opens so that
// later checks can point at it.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace engine {

// Deep enough for any scene (a 64-level hierarchy with event lists inside), shallow enough that
// nothing that walks a value recursively can run out of stack.
inline constexpr int kMaxJsonDepth = 160;

// A text that is not acceptable JSON. line() and column() are 1-based (0 when unknown); reason()
// has no position in it.
class JsonError : public std::runtime_error {
 public:
  JsonError(int line, int column, std::string reason);
  int line() const { return line_; }
  int column() const { return column_; }
  const std::string& reason() const { return reason_; }
  // "file:line:col" as editors read it.
  std::string where(const std::string& file) const;

 private:
  int line_, column_;
  std::string reason_;
};

// A parsed document. Copies share the same immutable value, so pointers into root() stay valid
// for as long as any copy lives.
class JsonDocument {
 public:
  JsonDocument();
  // Throws JsonError.
  static JsonDocument parse(std::string_view text, int maxDepth = kMaxJsonDepth);

  const nlohmann::json& root() const { return data_->root; }
  // The line on which `value` opens when it is an object of this document, else 0.
  int lineOf(const nlohmann::json& value) const;

 private:
  struct Data {
    nlohmann::json root;
    std::unordered_map<const void*, int> objectLines;
  };
  std::shared_ptr<Data> data_;
};

// A value as a message shows it: compact, cut to about `limit` characters.
std::string shortDump(const nlohmann::json& value, std::size_t limit = 40);
// The JSON library's message without its "[json.exception...]" prefix and position.
std::string plainJsonMessage(const std::exception& e);
// Whether a number fits a float without becoming infinite.
bool fitsFloat(const nlohmann::json& value);

}  // namespace engine

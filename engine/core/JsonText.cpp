// The strict reader builds the value itself through the library's event interface, which is where
// duplicate keys and depth can be seen; the library's parser does not recurse, so a deep text is
// refused here before anything else walks it.
#include "engine/core/JsonText.h"

#include <cfloat>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using Json = nlohmann::json;

JsonError::JsonError(int line, int column, std::string reason)
    : std::runtime_error(line ? "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                                    reason
                              : reason),
      line_(line),
      column_(column),
      reason_(std::move(reason)) {}

std::string JsonError::where(const std::string& file) const {
  if (!line_) return file;
  return file + ":" + std::to_string(line_) + ":" + std::to_string(column_);
}

std::string plainJsonMessage(const std::exception& e) {
  std::string what = e.what();
  if (what.rfind("[json.exception.", 0) == 0)
    if (const auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
  if (what.rfind("parse error", 0) == 0)
    if (const auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
  // The library quotes everything it read of the bad token, which for a long broken string or a
  // run of blank lines is kilobytes; the line and column already say where, so a start is enough.
  constexpr std::size_t kShownToken = 40;
  constexpr std::string_view kLastRead = "; last read: '";
  if (const auto at = what.find(kLastRead); at != std::string::npos) {
    const std::size_t from = at + kLastRead.size();
    const std::size_t end = what.rfind('\'');
    if (end != std::string::npos && end >= from && end - from > kShownToken)
      what = what.substr(0, from + kShownToken) + "...'" + what.substr(end + 1);
  }
  constexpr std::size_t kShownMessage = 300;
  if (what.size() > kShownMessage) what = what.substr(0, kShownMessage - 3) + "...";
  return what;
}

std::string shortDump(const Json& value, std::size_t limit) {
  std::string shown = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (shown.size() > limit) shown = shown.substr(0, limit > 3 ? limit - 3 : 0) + "...";
  return shown;
}

bool fitsFloat(const Json& value) {
  if (!value.is_number()) return false;
  if (value.is_number_integer()) return true;
  const double d = value.get<double>();
  return std::isfinite(d) && std::fabs(d) <= static_cast<double>(FLT_MAX);
}

namespace {

// Counts how far the library's reader has got, so events can be given a position.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at;
  const char** cursor;
  reference operator*() const { return *at; }
  CountingIterator& operator++() {
    *cursor = ++at;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return at == o.at; }
  bool operator!=(const CountingIterator& o) const { return at != o.at; }
};

struct Builder {
  std::string_view text;
  const char* cursor = nullptr;  // one past the last character read
  int maxDepth;
  Json* root;
  std::unordered_map<const void*, int>* lines;

  std::vector<Json*> stack{};
  std::string pendingKey{};  // the key of the next value in the innermost object
  // The line of `cursor`, advanced lazily: positions only grow.
  std::size_t scanned = 0;
  int line = 1;

  int errorLine = 0, errorColumn = 0;
  std::string error{};

  std::size_t offset() const { return cursor ? static_cast<std::size_t>(cursor - text.data()) : 0; }
  int lineAt(std::size_t pos) {
    for (; scanned < pos && scanned < text.size(); ++scanned)
      if (text[scanned] == '\n') ++line;
    return line;
  }
  void positionOf(std::size_t pos, int& outLine, int& outColumn) const {
    outLine = 1;
    outColumn = 1;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++outLine;
        outColumn = 1;
      } else {
        ++outColumn;
      }
    }
  }
  bool fail(std::string what) {
    // The event comes just after its token; step back onto it.
    positionOf(offset() ? offset() - 1 : 0, errorLine, errorColumn);
    error = std::move(what);
    return false;
  }

  Json* place(Json value) {
    if (stack.empty()) {
      *root = std::move(value);
      return root;
    }
    Json& parent = *stack.back();
    if (parent.is_array()) {
      parent.get_ref<Json::array_t&>().push_back(std::move(value));
      return &parent.get_ref<Json::array_t&>().back();
    }
    return &(parent.get_ref<Json::object_t&>()[pendingKey] = std::move(value));
  }

  bool null() { return place(nullptr), true; }
  bool boolean(bool v) { return place(v), true; }
  bool number_integer(Json::number_integer_t v) { return place(v), true; }
  bool number_unsigned(Json::number_unsigned_t v) { return place(v), true; }
  bool number_float(Json::number_float_t v, const std::string&) {
    if (!std::isfinite(v)) return fail("the number is out of range");
    return place(v), true;
  }
  bool string(std::string& v) { return place(std::move(v)), true; }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON text"); }
  bool open(Json value) {
    if (static_cast<int>(stack.size()) >= maxDepth)
      return fail("nested deeper than " + std::to_string(maxDepth) + " levels");
    Json* placed = place(std::move(value));
    if (placed->is_object())
      (*lines)[&placed->get_ref<const Json::object_t&>()] = lineAt(offset() ? offset() - 1 : 0);
    stack.push_back(placed);
    return true;
  }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return stack.pop_back(), true; }
  bool end_array() { return stack.pop_back(), true; }
  bool key(std::string& k) {
    if (stack.back()->contains(k)) return fail("the key \"" + k + "\" appears twice in one object");
    pendingKey = std::move(k);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    positionOf(position ? position - 1 : 0, errorLine, errorColumn);
    error = plainJsonMessage(e);
    return false;
  }
};

}  // namespace

JsonDocument::JsonDocument() : data_(std::make_shared<Data>()) {}

JsonDocument JsonDocument::parse(std::string_view text, int maxDepth) {
  JsonDocument doc;
  Builder b{text, text.data(), maxDepth, &doc.data_->root, &doc.data_->objectLines, {}, {}, 0, 1, 0, 0, {}};
  const char* begin = text.data();
  const CountingIterator first{begin, &b.cursor}, last{begin + text.size(), &b.cursor};
  bool ok = false;
  try {
    ok = Json::sax_parse(first, last, &b);
  } catch (const std::exception& e) {
    // The library's own checks (string sizes, encodings) end up here, not in parse_error.
    if (b.error.empty()) b.fail(plainJsonMessage(e));
  }
  if (!ok || !b.error.empty()) {
    if (b.error.empty()) b.fail("not valid JSON");
    throw JsonError(b.errorLine, b.errorColumn, b.error);
  }
  return doc;
}

int JsonDocument::lineOf(const Json& value) const {
  if (!value.is_object()) return 0;
  const auto it = data_->objectLines.find(&value.get_ref<const Json::object_t&>());
  return it == data_->objectLines.end() ? 0 : it->second;
}

}  // namespace engine

// The progress store: 32-bit integers and floats under string keys that outlive a run of the app.
// Everything the game remembers between runs goes through this interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace engine {

// Values that land together or not at all: a change whose keys only make sense as a whole (a flag
// and the coins it grants, an unlock and its reward, a price and what it bought).
class ProgressBatch {
 public:
  using Value = std::variant<std::int32_t, float>;
  struct Write {
    std::string key;
    Value value;
  };

  ProgressBatch& setInt(std::string_view key, std::int32_t value) { return set(key, value); }
  ProgressBatch& setFloat(std::string_view key, float value) { return set(key, value); }
  const std::vector<Write>& writes() const { return writes_; }
  bool empty() const { return writes_.empty(); }

 private:
  // A key set twice keeps its last value, as two setters in a row would.
  ProgressBatch& set(std::string_view key, Value value) {
    for (auto& w : writes_)
      if (w.key == key) {
        w.value = value;
        return *this;
      }
    writes_.push_back({std::string(key), value});
    return *this;
  }

  std::vector<Write> writes_;
};

// A frame hook (end of frame) lets a backend retry what the disk refused earlier.
class ProgressStore : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Store; }
  ~ProgressStore() override = default;

  // A key holds either an int or a float. Reading it as the other type, or reading a key that is absent,
  // returns the fallback; writing it as the other type replaces the old value.
  virtual std::int32_t getInt(std::string_view key, std::int32_t fallback) const = 0;
  // Committed at once: once this returns, the value survives the process being killed (unless
  // saveProblem() says the disk refused it; then it holds for this run and is retried).
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  virtual float getFloat(std::string_view key, float fallback) const = 0;
  // The game itself never writes floats; tools and the --pref option do.
  virtual void setFloat(std::string_view key, float value) = 0;
  // Every value of the batch in one transaction, committed with a full sync: after a kill the file
  // holds all of them or none. Reads see all of them at once.
  virtual void commit(const ProgressBatch& batch) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  // Key and printable value, sorted by key (byte order), for dumps and tools. Floats always print with a
  // decimal point or an exponent ("1.0", "0.25", "1e+20", "inf", "nan") so they read apart from ints.
  virtual std::vector<std::pair<std::string, std::string>> entries() const = 0;
  // False while some values live in memory only (the disk refused them, or another copy of the game
  // owns the data directory). Cheap and allocation-free: the on-screen notice asks every frame.
  virtual bool allSaved() const { return true; }
  // Why allSaved() is false, in a few words for a person ("database or disk is full"); empty otherwise.
  virtual std::string saveProblem() const { return {}; }
};

}  // namespace engine

// A scene file that cannot be loaded: says which file, which object and which field, and what.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/ShortText.h"

namespace engine {

class SceneError : public std::runtime_error {
 public:
  // `file` may carry a position ("level.json:12" or "level.json:12:5").
  SceneError(std::string file, std::string object, std::string field, std::string message)
      : std::runtime_error(format(file, object, field, message)),
        file_(std::move(file)),
        object_(std::move(object)),
        field_(std::move(field)),
        message_(std::move(message)) {}

  const std::string& file() const { return file_; }
  const std::string& object() const { return object_; }
  const std::string& field() const { return field_; }
  const std::string& message() const { return message_; }

 private:
  static std::string format(const std::string& file, const std::string& object, const std::string& field,
                            const std::string& message) {
    std::string s = file.empty() ? "scene" : file;
    if (!object.empty()) s += ": object " + object;
    if (!field.empty()) s += (object.empty() ? ": " : ", ") + field;
    return shortText(s + ": " + message);
  }
  std::string file_, object_, field_, message_;
};

}  // namespace engine

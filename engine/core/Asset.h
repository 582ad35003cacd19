// Assets shared by scenes (audio clips, meshes, timelines): named, held by shared pointers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Asset {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  virtual ~Asset() = default;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Assets by name; scene files refer to them by that name.
class AssetRegistry {
 public:
  void add(std::shared_ptr<Asset> asset) {
    const std::string name = asset->name();
    assets_[name] = std::move(asset);
  }
  std::shared_ptr<Asset> find(std::string_view name) const {
    auto it = assets_.find(std::string(name));
    return it == assets_.end() ? nullptr : it->second;
  }
  template <class T>
  std::shared_ptr<T> find(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(find(name));
  }
  const std::map<std::string, std::shared_ptr<Asset>>& all() const { return assets_; }

 private:
  std::map<std::string, std::shared_ptr<Asset>> assets_;
};

}  // namespace engine

// What there is to draw in one engine: the renderers, figures, cameras and lights that are
// active and enabled, in the order they became so. Components enter on enable, leave on disable.
#pragma once

#include <algorithm>
#include <vector>

namespace engine {

class Camera;
class Engine;
class Figure;
class Light;
class MeshRenderer;

class RenderList {
 public:
  // The engine's list, installed on first use.
  static RenderList& of(Engine& engine);

  template <class T>
  class Set {
   public:
    void add(T* item) {
      if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
    }
    void remove(T* item) { items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end()); }
    const std::vector<T*>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }

   private:
    std::vector<T*> items_;
  };

  Set<MeshRenderer> renderers;
  Set<Figure> figures;
  Set<Camera> cameras;
  Set<Light> lights;
};

}  // namespace engine

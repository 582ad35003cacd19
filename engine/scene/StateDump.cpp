// Writes the state dump; floats go through the field codec's rounding so dumps stay stable.
#include "engine/scene/StateDump.h"

#include "engine/core/Engine.h"

namespace engine {

namespace {
void dumpObject(const SceneObject& o, nlohmann::json& out) {
  nlohmann::json j;
  j["path"] = o.path();
  j["scene"] = o.scene().name();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  j["activeSelf"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["position"] = FieldCodec<Vec3>::write(o.transform().position());
  j["rotation"] = FieldCodec<Vec3>::write(o.transform().eulerAngles());
  j["scale"] = FieldCodec<Vec3>::write(o.transform().lossyScale());
  nlohmann::json comps = nlohmann::json::array();
  for (const auto& c : o.components()) {
    nlohmann::json cj;
    cj["type"] = c->type().name;
    cj["enabled"] = c->enabled();
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& f : c->type().fields) fields[f.name] = f.write(*c);
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  out.push_back(std::move(j));
  for (const auto& child : o.children()) dumpObject(*child, out);
}
}  // namespace

nlohmann::json dumpState(Engine& engine) {
  nlohmann::json root;
  root["frame"] = engine.time().frameCount();
  root["time"] = detail::writeFloat(engine.time().time());
  root["timeScale"] = detail::writeFloat(static_cast<double>(engine.time().timeScale()));
  root["scene"] = engine.activeScene().name();
  nlohmann::json objects = nlohmann::json::array();
  std::vector<Scene*> order{&engine.activeScene()};
  for (Scene* s : engine.loadedScenes())
    if (s != &engine.activeScene() && s != &engine.persistentScene()) order.push_back(s);
  order.push_back(&engine.persistentScene());
  for (Scene* s : order)
    for (const auto& r : s->roots()) dumpObject(*r, objects);
  root["objects"] = std::move(objects);
  return root;
}

std::string dumpStateText(Engine& engine) {
  return dumpState(engine).dump(2) + "\n";
}

}  // namespace engine

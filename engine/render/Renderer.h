// The renderer: frame step 8 draws every active mesh renderer and figure through the main
// camera (opaque pass, blob shadows, transparent pass back to front), then the interface (when a
// UiSystem is installed) and the device's notch and corners, into a multisampled target that
// screenshots read and `present` shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Window.h"

namespace engine {

class Camera;
class Engine;
class Material;
class Mesh;
class MeshRenderer;
class RenderList;
class UiPainter;
class UiPainterGl;

struct RendererOptions {
  // Samples per pixel of the colour target; 0 or 1 draws without multisampling.
  int samples = 4;
};

// What the last frame drew, for tests and the frame-time overlay.
struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int transparentDraws = 0;
  int figures = 0;
};

class Renderer : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Renderer; }
  // Takes the window whose context is current. Throws RenderError when the GL objects cannot be
  // made (shader errors, incomplete framebuffers).
  explicit Renderer(std::unique_ptr<Window> window, RendererOptions options = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  static Renderer* find(Engine& engine);

  Window& window() { return *window_; }
  // Size of the frame in pixels (the window's drawable size when it was last drawn).
  int width() const { return width_; }
  int height() const { return height_; }

  void draw(Engine& engine) override;
  // While the platform holds the game the paused frame is drawn again, with the ad over it.
  void heldFrame(Engine& engine, double realDelta) override;
  // Painted over the interface every drawn frame, in screen pixels (origin bottom left); for what
  // the app shows above the game (full-screen ads, banners). Added once, kept for the run.
  using Overlay = std::function<void(Engine&, UiPainter&, Vec2 screenSize)>;
  void addOverlay(Overlay overlay) { overlays_.push_back(std::move(overlay)); }
  // Shows the last drawn frame in the window; nothing to do for an offscreen window.
  void present();

  // The last drawn frame as RGBA bytes, rows from the top down.
  void readPixels(std::vector<std::uint8_t>& rgba) const;
  // One pixel of the last drawn frame; (0, 0) is the bottom left, as in screen coordinates.
  Color pixel(int x, int y) const;
  // Writes the last drawn frame as PNG. Call after a drawn frame's step and before present().
  // Throws RenderError naming the file when it cannot be written.
  void saveScreenshot(const std::filesystem::path& file) const;

  const RenderStats& stats() const { return stats_; }
  const std::string& description() const { return window_->description(); }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::size_t vboBytes = 0, iboBytes = 0;
    std::uint64_t version = 0;
    GLsizei indexCount = 0;
  };
  struct Transparent {
    const MeshRenderer* renderer;
    float distance;
  };

  void ensureTargets(int width, int height);
  void releaseTargets();
  GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
  void collectGarbage();
  void drawMesh(GpuMesh& gpu, const Mat4& model, const Color& color, bool unlit, bool doubleSided);
  // The steps of draw(), in order.
  Camera* beginFrame(Engine& engine);  // targets bound and cleared; the current camera, if any
  void setUpScene(const Camera& camera, const RenderList& list);  // view, light, program
  void drawOpaque(const Camera& camera, const RenderList& list);  // gathers the see-through ones
  void drawShadows(Engine& engine);
  void drawTransparent();              // far to near
  void drawInterface(Engine& engine);  // canvases, overlays, the device's outline
  void finishFrame();                  // multisampling resolved
  void drawDeviceOutline(Engine& engine);

  std::unique_ptr<Window> window_;
  RendererOptions options_;
  int width_ = 0, height_ = 0;
  int samples_ = 0;
  GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  GLuint resolveFbo_ = 0, resolveColor_ = 0, resolveDepth_ = 0;
  GlProgram meshProgram_;
  GlProgram shadowProgram_;
  GLint uModel_ = -1, uViewProj_ = -1, uNormal_ = -1, uColor_ = -1, uLightDir_ = -1, uLightColor_ = -1,
        uAmbient_ = -1, uUnlit_ = -1;
  GLint uShadowModel_ = -1, uShadowViewProj_ = -1, uShadowStrength_ = -1;
  GLuint quadVao_ = 0, quadVbo_ = 0;
  Mat4 viewProj_{1.0f};
  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::shared_ptr<Mesh> figureBox_, figureSphere_, figureCapsule_;
  std::vector<float> vertexScratch_;
  std::vector<Transparent> transparent_;
  std::unique_ptr<UiPainterGl> ui_;
  std::vector<Overlay> overlays_;
  std::uint64_t frames_ = 0;
  RenderStats stats_;
};

}  // namespace engine

// Frame drawing. Everything goes into one multisampled framebuffer that is resolved at the end
// of the frame; screenshots read the resolved copy, so they never depend on the window's own
// buffers (an offscreen surface, a double-buffered window and a swapped one all read the same).
#include "engine/render/Renderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderList.h"
#include "engine/render/UiPainterGl.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// The attribute locations 0 and 1 are the ones upload() describes to GL, so the two must change
// together. The text begins right after the opening bracket because GLSL ES wants the version
// directive on the very first line.
constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vNormal;
void main() {
  vNormal = uNormal * aNormal;
  gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0));
}
)";

// Wrapped diffuse plus a sky/ground tint: faces turned away from the sun stay readable and
// colours stay flat and bright, which is what a small phone screen needs.
constexpr const char* kMeshFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uUnlit;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float sun = max(dot(n, -uLightDir), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 light = uAmbient * mix(0.8, 1.1, sky) + uLightColor * sun;
  vec3 lit = uColor.rgb * light;
  fragColor = vec4(mix(lit, uColor.rgb, uUnlit), uColor.a);
}
)";

// Lays the quad's corners, which run from -1 to 1, flat in the model's XZ plane and passes them on
// as coordinates measured from the shadow's middle.
constexpr const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vCorner;
void main() {
  vCorner = aCorner;
  gl_Position = uViewProj * (uModel * vec4(aCorner.x, 0.0, aCorner.y, 1.0));
}
)";

// Full strength within 0.2 of the middle, fading to nothing at 1. The quad's corners lie at about
// 1.41, so its square outline stays invisible and a scaled quad shows as an ellipse.
constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
uniform float uStrength;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a = (1.0 - smoothstep(0.2, 1.0, r)) * uStrength;
  fragColor = vec4(0.05, 0.07, 0.12, a);
}
)";

// The direction in which the light travels, not the one towards the sun; the shader negates it. It
// applies while no light is enabled.
const Vec3 kDefaultLightDir = glm::normalize(Vec3(-0.45f, -1.0f, 0.35f));
const Color kDefaultBackground{0.55f, 0.78f, 0.93f, 1.0f};

// Tests whatever is bound to GL_FRAMEBUFFER at the moment, so it has to run after the attachments
// are made and before another framebuffer is bound.
void checkFramebuffer(const char* which) {
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw RenderError(std::string(which) + " framebuffer incomplete (status 0x" + std::to_string(status) +
                      ")");
}

}  // namespace

Renderer::Renderer(std::unique_ptr<Window> window, RendererOptions options)
    : window_(std::move(window)), options_(options) {
  // Every GL call below needs this window's context to be current, including the compiling of the
  // shaders.
  window_->makeCurrent();
  meshProgram_ = GlProgram("mesh shader", kMeshVertex, kMeshFragment);
  uModel_ = meshProgram_.uniform("uModel");
  uViewProj_ = meshProgram_.uniform("uViewProj");
  uNormal_ = meshProgram_.uniform("uNormal");
  uColor_ = meshProgram_.uniform("uColor");
  uLightDir_ = meshProgram_.uniform("uLightDir");
  uLightColor_ = meshProgram_.uniform("uLightColor");
  uAmbient_ = meshProgram_.uniform("uAmbient");
  uUnlit_ = meshProgram_.uniform("uUnlit");
  shadowProgram_ = GlProgram("shadow shader", kShadowVertex, kShadowFragment);
  uShadowModel_ = shadowProgram_.uniform("uModel");
  uShadowViewProj_ = shadowProgram_.uniform("uViewProj");
  uShadowStrength_ = shadowProgram_.uniform("uStrength");

  // Four corners in order around the square, drawn as a triangle fan by drawShadows.
  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);

  // Figures are assembled from meshes the renderer owns, apart from the asset registry, so
  // replacing the registered "Box" or "Sphere" leaves them unchanged.
  figureBox_ = makeBox(Vec3(1.0f), "Figure Box");
  figureSphere_ = makeSphere(0.5f, 14, 9, "Figure Sphere");
  figureCapsule_ = makeCapsule(0.5f, 2.0f, 12, "Figure Capsule");
  ui_ = std::make_unique<UiPainterGl>();

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // 0 stands for no multisampling, in which case the frame is drawn straight into the resolve
  // framebuffer. A request for 8 samples on hardware that offers 4 gives 4.
  samples_ = options_.samples > 1 ? std::min(options_.samples, static_cast<int>(maxSamples)) : 0;
  ensureTargets(window_->pixelWidth(), window_->pixelHeight());
}

// GL objects can be freed only while their context is current. The painter and the programs are
// therefore reset here by hand, rather than left to member destruction after this body.
Renderer::~Renderer() {
  window_->makeCurrent();
  for (auto& [id, gpu] : meshes_) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
  }
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteBuffers(1, &quadVbo_);
  ui_.reset();
  releaseTargets();
  meshProgram_ = GlProgram();
  shadowProgram_ = GlProgram();
}

Renderer* Renderer::find(Engine& engine) {
  return engine.findService<Renderer>();
}

// GL ignores the name 0 when deleting, so this also works before the first creation and when the
// multisampled pair does not exist. Zeroing the names lets ensureTargets see that nothing is left.
void Renderer::releaseTargets() {
  const GLuint fbos[] = {msaaFbo_, resolveFbo_};
  const GLuint rbos[] = {msaaColor_, msaaDepth_, resolveColor_, resolveDepth_};
  glDeleteFramebuffers(2, fbos);
  glDeleteRenderbuffers(4, rbos);
  msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepth_ = resolveColor_ = resolveDepth_ = 0;
}

void Renderer::ensureTargets(int width, int height) {
  // A window may report a size of 0; at least one pixel keeps the framebuffers complete and the
  // aspect ratio free of a division by zero.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Called every frame, so an unchanged size must cost nothing. The test on resolveFbo_ lets the
  // first call through.
  if (width == width_ && height == height_ && resolveFbo_) return;
  releaseTargets();
  width_ = width;
  height_ = height;
  auto renderbuffer = [&](GLuint& id, int samples, GLenum format) {
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    if (samples > 1) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
  };
  glGenFramebuffers(1, &resolveFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  renderbuffer(resolveColor_, 0, GL_RGBA8);
  // Without multisampling the scene is drawn directly into this framebuffer, so it needs a depth
  // buffer of its own.
  renderbuffer(resolveDepth_, 0, GL_DEPTH24_STENCIL8);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, resolveDepth_);
  checkFramebuffer("frame");
  if (samples_ > 1) {
    glGenFramebuffers(1, &msaaFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    // The colour format has to equal that of the resolve buffer, since GL ES refuses to resolve
    // between different formats.
    renderbuffer(msaaColor_, samples_, GL_RGBA8);
    renderbuffer(msaaDepth_, samples_, GL_DEPTH24_STENCIL8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    checkFramebuffer("multisampled frame");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the GL copy of a mesh, creating it on first use and refilling it when the mesh's version
// has moved on. Null means there is nothing to draw. Entries are found by mesh id, so renderers
// that share a mesh share its buffers.
Renderer::GpuMesh* Renderer::upload(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || !mesh->drawable()) return nullptr;
  GpuMesh& gpu = meshes_[mesh->id()];
  if (!gpu.vao) {
    // The owner is held weakly: the cache does not keep a mesh alive, and collectGarbage
    // recognises dead entries by it.
    gpu.owner = mesh;
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    // The vertex array object remembers the index buffer binding but not the GL_ARRAY_BUFFER one.
    // That is why the refill below binds the vertex buffer again but reaches the index buffer just
    // by binding the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // A vertex is six floats, 24 bytes: the position first, the normal from byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));  // NOLINT: GL offset
    glBindVertexArray(0);
  }
  if (gpu.version == mesh->version()) return &gpu;

  const auto& positions = mesh->vertices();
  const auto& normals = mesh->normals();
  // Normals count only if there is one per vertex; otherwise each vertex gets an upward one, so
  // the shader still has something to normalise.
  const bool hasNormals = normals.size() == positions.size();
  vertexScratch_.resize(positions.size() * 6);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Vec3 n = hasNormals ? normals[i] : Vec3(0.0f, 1.0f, 0.0f);
    float* v = &vertexScratch_[i * 6];
    v[0] = positions[i].x;
    v[1] = positions[i].y;
    v[2] = positions[i].z;
    v[3] = n.x;
    v[4] = n.y;
    v[5] = n.z;
  }
  const std::size_t vbytes = vertexScratch_.size() * sizeof(float);
  const std::size_t ibytes = mesh->triangles().size() * sizeof(std::uint32_t);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  // Meshes rebuilt every frame keep their buffers; they only grow, by half again, when a
  // rebuild needs more room.
  if (vbytes > gpu.vboBytes) {
    // The first upload takes the exact size, so a mesh that does not change wastes nothing. If it
    // starts at 2400 bytes and is rebuilt to 3000, the buffer becomes 4500, and rebuilds up to
    // that size need no new storage.
    gpu.vboBytes = gpu.version == 0 ? vbytes : vbytes + vbytes / 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.vboBytes), nullptr, GL_DYNAMIC_DRAW);
  }
  // Bytes past the new data keep old content; indexCount, set below, keeps the draw call away from
  // leftover indices.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertexScratch_.data());
  if (ibytes > gpu.iboBytes) {
    gpu.iboBytes = gpu.version == 0 ? ibytes : ibytes + ibytes / 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu.iboBytes), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), mesh->triangles().data());
  glBindVertexArray(0);
  gpu.indexCount = static_cast<GLsizei>(mesh->triangles().size());
  // Recorded after both buffers are filled, so the next call can return early.
  gpu.version = mesh->version();
  return &gpu;
}

// Frees the buffers of meshes that no longer exist. It needs the context current, and it
// invalidates pointers to the entries it erases, so it runs at the start of a frame, before upload
// hands any out.
void Renderer::collectGarbage() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Expects the mesh program in use with the frame's uniforms set by setUpScene; it sets just what
// differs per mesh.
void Renderer::drawMesh(GpuMesh& gpu, const Mat4& model, const Color& color, bool unlit, bool doubleSided) {
  // Normals need the inverse transpose to stay perpendicular under uneven scale. Stretching Y by 4
  // shrinks a normal's Y to a quarter, and the fragment shader restores the length.
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform4f(uColor_, color.r, color.g, color.b, color.a);
  glUniform1f(uUnlit_, unlit ? 1.0f : 0.0f);
  // Set for every draw in both directions, because earlier draws, the shadows and the interface
  // leave culling in different states.
  if (doubleSided) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }
  glBindVertexArray(gpu.vao);
  glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += gpu.indexCount / 3;
}

// Draws a soft dark ellipse under each figure that wants one. It runs after the opaque pass, whose
// depth hides shadows behind walls, and it leaves the shadow program bound and culling off, which
// drawTransparent and drawMesh put right.
void Renderer::drawShadows(Engine& engine) {
  auto* list = engine.findService<RenderList>();
  if (!list || list->figures.size() == 0) return;
  shadowProgram_.use();
  glUniformMatrix4fv(uShadowViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
  glUniform1f(uShadowStrength_, 0.38f);
  glDisable(GL_CULL_FACE);
  // Shadows are tested against depth but do not write it, so they cannot hide see-through things
  // drawn later.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Slightly above the ground it stands on, pulled towards the camera by the depth offset.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glBindVertexArray(quadVao_);
  for (const Figure* f : list->figures) {
    if (!f->shadow) continue;
    const Transform& t = f->object().transform();
    const Vec3 s = t.lossyScale();
    const float r = f->shadowRadius() * std::max(s.x, s.z);
    // A fallen figure lies along its back: its shadow stretches behind it.
    const bool fallen = f->currentPose() == FigurePose::Lose;
    // The stretch grows over the first 0.55 seconds of the pose. With height 1.8 and scale 1 it is
    // 0.72 halfway through and 1.44 from then on, since the fraction stops at 1.
    const Vec3 back =
        fallen ? -t.forward() * (0.8f * f->height * s.y * std::min(f->poseTime() / 0.55f, 1.0f)) : Vec3(0.0f);
    // Moving the centre back by half the stretch and lengthening the half-axis by the same amount
    // holds the front edge in place. With r = 0.4 and a stretch of 1.44 the centre lies 0.72
    // behind and the half-axis is 1.12, so the shadow runs from 0.4 in front to 1.84 behind.
    const Vec3 centre = t.position() + back * 0.5f + Vec3(0.0f, 0.02f, 0.0f);
    // The angle that turns local +Z onto the figure's heading; forward (1, 0, 0) gives a quarter
    // turn. The scale below is applied before this turn, so its Z component stretches along the
    // heading.
    const float yaw = std::atan2(t.forward().x, t.forward().z);
    const float along = r + glm::length(back) * 0.5f;
    const Mat4 model = glm::translate(Mat4(1.0f), centre) * glm::rotate(Mat4(1.0f), yaw, Vec3(0, 1, 0)) *
                       glm::scale(Mat4(1.0f), Vec3(r, 1.0f, along));
    glUniformMatrix4fv(uShadowModel_, 1, GL_FALSE, glm::value_ptr(model));
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    ++stats_.drawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Draws from the engine's present state, so the elapsed time is of no use here.
void Renderer::heldFrame(Engine& engine, double /*realDelta*/) {
  if (engine.drawing()) draw(engine);
}

// The order matters: opaque things fill the depth buffer that shadows and see-through things are
// tested against, and drawTransparent uses the list drawOpaque gathers. Without a camera or a
// render list the frame is still cleared, gets its interface and is finished, so a screenshot of
// it works.
void Renderer::draw(Engine& engine) {
  Camera* camera = beginFrame(engine);
  auto* list = engine.findService<RenderList>();
  if (camera && list) {
    setUpScene(*camera, *list);
    drawOpaque(*camera, *list);
    drawShadows(engine);
    drawTransparent();
  }
  drawInterface(engine);
  finishFrame();
}

Camera* Renderer::beginFrame(Engine& engine) {
  window_->makeCurrent();
  // The size is read anew each frame, which is how a resized window takes effect. The screen is
  // then told the size really used, before the interface is painted.
  ensureTargets(window_->pixelWidth(), window_->pixelHeight());
  if (auto* screen = Screen::find(engine)) screen->setPixelSize(width_, height_);
  stats_ = {};
  // Looking for dead meshes means walking the whole cache, so it happens on every 120th frame.
  if (++frames_ % 120 == 0) collectGarbage();

  const GLuint target = samples_ > 1 ? msaaFbo_ : resolveFbo_;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width_, height_);
  Camera* camera = Camera::current(engine);
  const Color bg = camera ? camera->clearColor : kDefaultBackground;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  // Clearing depth obeys the depth mask; with writes left off, the old depth would survive into
  // this frame.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return camera;
}

// Sets the state and uniforms that stay the same for the whole scene. GL keeps uniform values with
// their program, so they still hold when drawTransparent returns to the mesh program after the
// shadows.
void Renderer::setUpScene(const Camera& camera, const RenderList& list) {
  const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
  // Matrices apply from the right: world to camera first, then the projection. The shadow pass
  // uses the same product, so shadows line up with the scene.
  viewProj_ = camera.projectionMatrix(aspect) * camera.viewMatrix();

  Vec3 lightDir = kDefaultLightDir;
  Color lightColor{1.0f, 0.97f, 0.92f, 1.0f};
  float intensity = 0.5f;
  Color ambient{0.52f, 0.53f, 0.58f, 1.0f};
  // One light is supported: the one that has been enabled the longest, as the list keeps that
  // order. It replaces the default ambient colour as well as the sun.
  if (list.lights.size() > 0) {
    const Light* light = list.lights.items().front();
    lightDir = light->direction();
    lightColor = light->color;
    intensity = light->intensity;
    ambient = light->ambient;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Clockwise fronts: see Camera.cpp for why the mirror makes them so.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  meshProgram_.use();
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
  glUniform3f(uLightDir_, lightDir.x, lightDir.y, lightDir.z);
  glUniform3f(uLightColor_, lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity);
  glUniform3f(uAmbient_, ambient.r, ambient.g, ambient.b);
}

// Relies on setUpScene having bound the mesh program and switched blending off.
void Renderer::drawOpaque(const Camera& camera, const RenderList& list) {
  // See-through renderers are only gathered here, with their distance, for drawTransparent.
  const Mat4 view = camera.viewMatrix();
  // Emptied every frame, since it holds plain pointers to renderers that may be gone by the next
  // one.
  transparent_.clear();
  for (const MeshRenderer* r : list.renderers) {
    // Uploading comes before the transparency test, so renderers without a drawable mesh are left
    // out of both passes.
    GpuMesh* gpu = upload(r->mesh);
    if (!gpu) continue;
    if (r->drawTransparent()) {
      const Transform& t = r->object().transform();
      // Distance is measured from the middle of the mesh's bounds rather than the object's origin,
      // which may lie well off the visible shape.
      const Vec3 centre = t.transformPoint(r->mesh->bounds().center);
      const Vec4 eyePos = view * Vec4(centre, 1.0f);
      // The camera looks along negative Z in view space, so a centre at z = -5 is stored with
      // distance 5.
      transparent_.push_back({r, -eyePos.z});
      continue;
    }
    drawMesh(*gpu, r->object().transform().localToWorldMatrix(), r->drawColor(), r->drawUnlit(),
             r->drawDoubleSided());
  }
  for (const Figure* f : list.figures) {
    const Mat4& world = f->object().transform().localToWorldMatrix();
    for (const FigurePart& part : f->parts()) {
      const std::shared_ptr<Mesh>& mesh = part.shape == FigureShape::Box      ? figureBox_
                                          : part.shape == FigureShape::Sphere ? figureSphere_
                                                                              : figureCapsule_;
      // A part's own matrix applies first and the figure's world matrix second, so parts follow
      // the figure as it moves. They are drawn lit and with back faces culled.
      if (GpuMesh* gpu = upload(mesh)) drawMesh(*gpu, world * part.local, part.color, false, false);
    }
    ++stats_.figures;
  }
}

void Renderer::drawTransparent() {
  if (transparent_.empty()) return;
  // Blending depends on order, so the farthest goes first and nearer ones tint what is already
  // behind them. Each mesh is sorted as a whole by a single distance.
  std::sort(transparent_.begin(), transparent_.end(),
            [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
  meshProgram_.use();
  glEnable(GL_BLEND);
  // Alpha is blended separately to keep the target opaque: a source alpha of 0.25 over 1 gives
  // 0.25 + 0.75 = 1, where the colour factors would give 0.8125.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // With depth writes on, a see-through surface could block another one that overlaps it.
  glDepthMask(GL_FALSE);
  // See-through things often lie on a surface (a view cone on the floor): pull them forward
  // so they win the depth test instead of flickering with it.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);
  for (const Transparent& item : transparent_) {
    const MeshRenderer* r = item.renderer;
    if (GpuMesh* gpu = upload(r->mesh)) {
      drawMesh(*gpu, r->object().transform().localToWorldMatrix(), r->drawColor(), r->drawUnlit(),
               r->drawDoubleSided());
      ++stats_.transparentDraws;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Paints in pixels over the finished scene, with depth testing and culling off; setUpScene and
// drawMesh turn them on again. Later layers cover earlier ones: the interface, then the overlays,
// then the device outline, which has to hide both.
void Renderer::drawInterface(Engine& engine) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  ui_->begin(width_, height_);
  if (auto* ui = UiSystem::find(engine)) ui->paint(engine, *ui_);
  for (const Overlay& overlay : overlays_)
    overlay(engine, *ui_, Vec2(static_cast<float>(width_), static_cast<float>(height_)));
  drawDeviceOutline(engine);
  ui_->end();
}

void Renderer::finishFrame() {
  // Resolving averages the samples into the plain buffer, and GL requires equal source and target
  // rectangles for it. Without multisampling the frame is already there and nothing is copied.
  if (samples_ > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::drawDeviceOutline(Engine& engine) {
  const Screen* screen = Screen::find(engine);
  if (!screen || screen->device().followsWindow) return;
  const DeviceProfile& d = screen->device();
  if (d.cornerRadius <= 0 && d.notchWidth <= 0) return;
  // What the glass hides, in black: the rounded corners and the notch, scaled like the insets.
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  // Comparing the longer sides makes the scale independent of orientation: a 1000 x 2000 device
  // shown 500 pixels tall, or 500 wide when turned, gives 0.25.
  const float k = std::max(w, h) / static_cast<float>(std::max(d.width, d.height));
  const Color black(0.0f, 0.0f, 0.0f, 1.0f);
  if (d.cornerRadius > 0) {
    const float r = static_cast<float>(d.cornerRadius) * k;
    // Y runs upwards here, so the corners go from bottom left to bottom right, top right and top
    // left. Each is a quarter turn on from the last, which matches the rotation computed from i.
    const Vec2 corners[4] = {{0, 0}, {w - r, 0}, {w - r, h - r}, {0, h - r}};
    for (int i = 0; i < 4; ++i) {
      UiShapeDraw c;
      c.shape = UiShape::CornerOutside;
      c.rect = {corners[i], corners[i] + Vec2(r)};
      c.radius = r;
      c.rotation = static_cast<float>(i) * 1.5707964f;
      c.color = black;
      ui_->shape(c);
    }
  }
  if (d.notchWidth > 0 && d.notchHeight > 0) {
    const float nw = static_cast<float>(d.notchWidth) * k, nh = static_cast<float>(d.notchHeight) * k;
    UiShapeDraw n;
    n.shape = UiShape::RoundedRect;
    // The rectangle is twice the notch's depth, and half of it lies beyond the screen edge. That
    // hides two of its rounded corners, and the notch looks joined to the edge.
    n.radius = nh * 0.5f;
    n.color = black;
    // Upright the notch hangs from the top edge; turned, from the left edge.
    if (screen->landscape()) {
      n.rect = {Vec2(-nh, h / 2 - nw / 2), Vec2(nh, h / 2 + nw / 2)};
    } else {
      n.rect = {Vec2(w / 2 - nw / 2, h - nh), Vec2(w / 2 + nw / 2, h + nh)};
    }
    ui_->shape(n);
  }
}

// Copies the last finished frame to the window; a headless window has nothing to show it on. The
// frame itself stays in the resolve buffer, so it can still be read after the swap.
void Renderer::present() {
  if (window_->headless()) return;
  window_->makeCurrent();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The window may have changed size since the frame was drawn, so its present size is the target
  // and the picture is scaled with linear filtering.
  const int w = window_->pixelWidth(), h = window_->pixelHeight();
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  window_->swapBuffers();
}

void Renderer::readPixels(std::vector<std::uint8_t>& rgba) const {
  window_->makeCurrent();
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  rgba.resize(stride * static_cast<std::size_t>(height_));
  // GL does not allow reading pixels from a multisampled framebuffer, so the resolved one is used.
  // It holds the last frame that went through finishFrame.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom up; pictures run top down.
  for (int y = 0; y < height_ / 2; ++y)
    std::swap_ranges(
        rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride),
        rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * stride),
        rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height_ - 1 - y) * stride));
  // The surface's alpha says nothing about the picture; a PNG viewer would show it see-through.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

// Here y counts from the bottom, as GL does: row y is row height_ - 1 - y in the output of
// readPixels. Alpha comes back as stored, and a position outside the frame gives zeros.
Color Renderer::pixel(int x, int y) const {
  window_->makeCurrent();
  std::uint8_t p[4] = {0, 0, 0, 0};
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0.0f);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

// readPixels sizes the buffer to width_ * height_ * 4 and puts the top row first, which is the
// layout writePng expects.
void Renderer::saveScreenshot(const std::filesystem::path& file) const {
  std::vector<std::uint8_t> rgba;
  readPixels(rgba);
  writePng(file, rgba, width_, height_);
}

}  // namespace engine

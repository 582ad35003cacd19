// A linked GLSL ES 3.00 program and its uniform locations; compile and link failures throw
// RenderError with the driver's log.
#pragma once

#include <string>

#include <GLES3/gl3.h>

namespace engine {

class GlProgram {
 public:
  GlProgram() = default;
  // `name` appears in error messages ("mesh shader: fragment: 0:12: ...").
  GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
  ~GlProgram();
  GlProgram(GlProgram&& other) noexcept;
  GlProgram& operator=(GlProgram&& other) noexcept;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint id() const { return id_; }
  void use() const { glUseProgram(id_); }
  // -1 when the program has no such active uniform.
  GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  GLuint id_ = 0;
};

}  // namespace engine

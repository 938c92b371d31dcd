/*
 * Builds shader programs and tracks whether a GL context is attached and which one. Each attach
 * raises the generation, which device objects record at creation and compare later to learn
 * whether their names still belong to the current context.
 */
#include "platform/render/Gl.h"

#include <vector>

namespace platform::gl {

namespace {
bool g_ready = false;
std::uint32_t g_generation = 0;

// The info log of a shader or program whose status check failed.
template <class GetIv, class GetLog>
std::string InfoLog(GLuint object, GetIv getIv, GetLog getLog) {
  GLint length = 0;
  getIv(object, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so an empty log still reads as a terminated string.
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

GLuint Compile(GLenum type, std::string_view source, std::string_view defines, std::string& error) {
  // The version directive has to come first. The source follows the defines directly, so non-empty
  // defines must end with a newline.
  const std::string full = "#version 300 es\n" + std::string(defines) + std::string(source);
  GLuint shader = glCreateShader(type);
  const char* text = full.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
          " shader: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
  glDeleteShader(shader);
  return 0;
}
}  // namespace

bool ready() {
  return g_ready;
}
std::uint32_t generation() {
  return g_generation;
}
void AttachContext() {
  g_ready = true;
  // The first context gets 1, so a stored generation of 0 does not match it.
  ++g_generation;
}
void DetachContext() {
  g_ready = false;
}

GLuint BuildProgram(std::string_view vertex, std::string_view fragment, std::string_view defines,
                    std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, defines, error);
  // Skipped after a vertex failure, so error keeps the vertex log.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, defines, error) : 0;
  GLuint program = 0;
  if (vs && fs) {
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      error = "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
      glDeleteProgram(program);
      program = 0;
    }
  }
  // Deleting an attached shader only marks it; GL frees it together with the program.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return program;
}

}  // namespace platform::gl

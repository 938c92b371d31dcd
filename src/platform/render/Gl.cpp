#include "platform/render/Gl.h"

#include <vector>

namespace platform::gl {

namespace {
bool g_ready = false;
std::uint32_t g_generation = 0;

GLuint Compile(GLenum type, std::string_view source, std::string_view defines, std::string& error) {
  // The version line must come first; the variant's defines follow it.
  const std::string_view versionLine = "#version 300 es\n";
  std::string body(source);
  if (body.rfind(versionLine, 0) == 0) body.erase(0, versionLine.size());
  const std::string full = std::string(versionLine) + std::string(defines) + body;
  GLuint shader = glCreateShader(type);
  const char* text = full.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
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
  ++g_generation;
}
void DetachContext() {
  g_ready = false;
}

GLuint BuildProgram(std::string_view vertex, std::string_view fragment, std::string_view defines,
                    std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, defines, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, defines, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("link: ") + log.data();
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace platform::gl

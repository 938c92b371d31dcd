#pragma once

// GL access for the renderer's own sources: OpenGL ES 3.0 and GLSL ES 3.00 only.

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::gl {

// Whether a context is current and the renderer may talk to GL. The generation changes with every new
// context, so device objects made under an old one are dropped instead of deleted.
bool ready();
std::uint32_t generation();
void AttachContext();
void DetachContext();

// Compiles and links a program from sources without a version line: the GLSL ES 3.00 version line and the
// variant's defines go first. 0 with `error` set on failure.
GLuint BuildProgram(std::string_view vertex, std::string_view fragment, std::string_view defines,
                    std::string& error);

}  // namespace platform::gl

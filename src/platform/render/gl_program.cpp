/*
 * Compiles a vertex and a fragment shader, links them into a program and remembers uniform
 * locations as they are asked for. Each source first has its version line swapped for the one this
 * build's GL needs. A failed compile or link throws with the driver's log, so a constructed object
 * holds a linked program. An id of 0 marks an object that owns nothing, which is how a move leaves
 * its source.
 */
#include "platform/render/gl_program.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/graphics_context.h"

namespace te {

namespace {
// Shaders are written once, for desktop GL 3.3; the version line is this GL's own, chosen
// here. OpenGL ES 3.0 (WebGL2) also needs default precisions.
std::string for_this_gl(const char* source) {
    constexpr std::string_view kDesktop = "#version 330 core";
#ifdef __EMSCRIPTEN__
    constexpr std::string_view kHeader =
        "#version 300 es\n"
        "precision highp float;\n"
        "precision highp int;\n"
        "precision highp sampler2D;\n"
        "precision highp sampler2DShadow;";
#else
    constexpr std::string_view kHeader = kDesktop;
#endif
    std::string_view text(source);
    // The source must open with exactly this text, with no newline before it, for the line to be
    // replaced. The newline after it stays and ends the header's last line, which has none of its
    // own.
    if (text.substr(0, kDesktop.size()) == kDesktop) text.remove_prefix(kDesktop.size());
    return std::string(kHeader) + std::string(text);
}

GLuint compile(GLenum kind, const char* desktop_source, const char* name) {
    const std::string text = for_this_gl(desktop_source);
    const char* source = text.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so log.data() is a terminated string even when the driver
        // reports a length of 0.
        std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        glDeleteShader(s);
        // Our own shaders: a failure is a bug in this build, not bad input.
        throw std::runtime_error(std::string("shader ") + name + ": " + log.data());
    }
    return s;
}
}  // namespace

GlProgram::GlProgram(const char* vertex_source, const char* fragment_source, const char* name) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, name);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source, name);
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // The program keeps attached shaders alive, so this only marks them to go when the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        // The destructor does not run for an object whose constructor throws, so the program has
        // to be deleted here.
        glDeleteProgram(id_);
        id_ = 0;
        throw std::runtime_error(std::string("program ") + name + ": " + log);
    }
}

GlProgram::~GlProgram() {
    if (id_ && graphics_context_alive()) glDeleteProgram(id_);
}

GlProgram::GlProgram(GlProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), locations_(std::move(other.locations_)) {}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
    // Without this test a self-move would delete the very program it is meant to keep.
    if (this != &other) {
        if (id_) glDeleteProgram(id_);
        id_ = std::exchange(other.id_, 0);
        locations_ = std::move(other.locations_);
    }
    return *this;
}

GLint GlProgram::uniform(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    // A name the program does not use gives -1, which is cached like any other location; glUniform
    // calls ignore it silently. Locations belong to one linked program, which is why the moves
    // carry the map along with the id.
    const GLint loc = glGetUniformLocation(id_, name);
    locations_.emplace(name, loc);
    return loc;
}

}  // namespace te

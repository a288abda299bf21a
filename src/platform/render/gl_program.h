/*
 * Owns one GL program id, movable but not copyable, so that two objects never delete the same
 * program.
 */
#pragma once
// A linked GL program with cached uniform locations.
#include <GL/glew.h>

#include <string>
#include <unordered_map>

namespace te {

class GlProgram {
  public:
    GlProgram() = default;
    GlProgram(const char* vertex_source, const char* fragment_source, const char* name);
    ~GlProgram();
    GlProgram(GlProgram&& other) noexcept;
    GlProgram& operator=(GlProgram&& other) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint id() const { return id_; }
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name);

  private:
    // 0 while there is no program: default-constructed or moved from. use() then unbinds whatever
    // program was current.
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace te

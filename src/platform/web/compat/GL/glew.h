// The browser build's GL: WebGL2 through emscripten's OpenGL ES 3.0 headers. Nothing is loaded
// at run time, so GLEW's entry points are stand-ins that say so.
#pragma once
#include <GLES3/gl3.h>

#define GLEW_OK 0
#define GLEW_ARB_clip_control 0
#define GLEW_VERSION_4_5 0
#define GLEW_KHR_debug 0
#define GLEW_ARB_debug_output 0
inline GLboolean glewExperimental = GL_FALSE;
inline GLenum glewInit() {
    return GLEW_OK;
}
inline const GLubyte* glewGetErrorString(GLenum) {
    return reinterpret_cast<const GLubyte*>("");
}

// Desktop calls the renderer makes that ES 3.0 spells differently or lacks.
inline void glClearDepth(double depth) {
    glClearDepthf(static_cast<float>(depth));
}
inline void glDrawBuffer(GLenum buffer) {
    glDrawBuffers(1, &buffer);
}
#ifndef GL_LOWER_LEFT
#define GL_LOWER_LEFT 0x8CA1
#endif
#ifndef GL_ZERO_TO_ONE
#define GL_ZERO_TO_ONE 0x935F
#endif
inline void glClipControl(GLenum, GLenum) {}  // never called: GLEW_ARB_clip_control is 0

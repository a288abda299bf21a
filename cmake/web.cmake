# The browser build (emcmake, see scripts/web): the libraries the desktop build finds through
# pkg-config come from TE_WEB_PREFIX (Debian's sources built with emscripten), the header-only
# ones from the host's Debian packages. Targets keep the desktop names, so the rest of the build
# is the same for both.
set(TE_WEB_PREFIX "" CACHE PATH "Where scripts/web installed SDL2, Bullet, SDL2_mixer and ImGui")
if(NOT TE_WEB_PREFIX)
  message(FATAL_ERROR "TE_WEB_PREFIX is not set: build the web version through ./scripts/web build")
endif()

# Header-only Debian packages, reached through links so the host's other headers stay out.
set(_te_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_te_host_headers})
foreach(_dir nlohmann fmt glm stb)
  if(NOT EXISTS ${_te_host_headers}/${_dir})
    file(CREATE_LINK /usr/include/${_dir} ${_te_host_headers}/${_dir} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_te_host_headers})
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${_te_host_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${_te_host_headers})
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${TE_WEB_PREFIX}/include/bullet)
target_link_libraries(PkgConfig::BULLET INTERFACE
  ${TE_WEB_PREFIX}/lib/libBulletDynamics.a ${TE_WEB_PREFIX}/lib/libBulletCollision.a
  ${TE_WEB_PREFIX}/lib/libLinearMath.a)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE ${TE_WEB_PREFIX}/include
                                                            ${TE_WEB_PREFIX}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${TE_WEB_PREFIX}/lib/libSDL2.a)
add_library(PkgConfig::SDL2_MIXER INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_MIXER INTERFACE ${TE_WEB_PREFIX}/lib/libSDL2_mixer.a
                                                      PkgConfig::SDL2)

# WebGL2 is OpenGL ES 3.0; GL/glew.h is ours (src/platform/web/compat) and loads nothing.
add_library(PkgConfig::GLEW INTERFACE IMPORTED)
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_options(OpenGL::GL INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

set(_te_imgui ${TE_WEB_PREFIX}/imgui)
add_library(te_web_imgui STATIC ${_te_imgui}/imgui.cpp ${_te_imgui}/imgui_draw.cpp
                                ${_te_imgui}/imgui_tables.cpp ${_te_imgui}/imgui_widgets.cpp)
target_include_directories(te_web_imgui SYSTEM PUBLIC ${_te_imgui} ${_te_imgui}/backends
                                                      ${_te_host_headers}/stb)
add_library(PkgConfig::IMGUI ALIAS te_web_imgui)
add_library(stb STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/stb_impl.c)
target_include_directories(stb SYSTEM PUBLIC ${_te_host_headers})

# What emscripten's libc++ lacks of C++20, filled in (src/platform/web/compat).
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/compat/te_web_compat.h)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/../src/platform/web/compat)
# Clang 14 takes coroutines from std::experimental and says it will stop in LLVM 15; this
# compiler is 14, and the std names (compat/coroutine) are what the code uses.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game throws and catches (scene errors, bad files): catching stays on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The browser build's programs and page, included from src/app/CMakeLists.txt.
#   web/tycoon-express.js + .wasm + .data  the game for the page (WebGL2, IDBFS data folder)
#   web/index.html                         the page (src/platform/web/shell.html)
#   tycoon-express-node.js + .wasm         the headless game under Node, on the real files
set(TE_WEB_DIR ${PROJECT_SOURCE_DIR}/src/platform/web)
set(TE_WEB_OUT ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${TE_WEB_OUT})

# The UI font cut to the glyphs the game's texts use.
find_program(TE_PYFTSUBSET pyftsubset REQUIRED)
file(GLOB_RECURSE _te_text_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*.json
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
set(TE_WEB_FONT ${CMAKE_BINARY_DIR}/web-pack/fonts/ui.ttf)
add_custom_command(
  OUTPUT ${TE_WEB_FONT} ${CMAKE_BINARY_DIR}/web-pack/fonts/glyphs.txt
  COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/web_font.py
          --source /usr/share/fonts/truetype/wqy/wqy-microhei.ttc --root ${PROJECT_SOURCE_DIR}
          --out ${TE_WEB_FONT}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/web_font.py ${_te_text_sources}
  COMMENT "Cutting the UI font to the game's glyphs")
add_custom_target(te_web_font DEPENDS ${TE_WEB_FONT})

set(_te_web_common
  -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  "-sEXPORTED_FUNCTIONS=[_main,_te_web_host_call]")

# The page's game.
file(GLOB_RECURSE _te_content CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
set_target_properties(tycoon-express PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TE_WEB_OUT} SUFFIX ".js")
add_dependencies(tycoon-express te_web_font)
target_link_options(tycoon-express PRIVATE ${_te_web_common}
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=[FS,ccall]"
  # SDL2 built outside emscripten's ports calls these; a file keeps their $ out of the shell.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${TE_WEB_DIR}/library_funcs.json
  "SHELL:--pre-js ${TE_WEB_DIR}/pre.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${TE_WEB_FONT}@/fonts/ui.ttf")
set_property(TARGET tycoon-express APPEND PROPERTY LINK_DEPENDS ${TE_WEB_DIR}/pre.js ${_te_content}
                                                                ${TE_WEB_FONT})

add_custom_command(TARGET tycoon-express POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${TE_WEB_DIR}/shell.html ${TE_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${TE_WEB_DIR}/host.js ${TE_WEB_OUT}/host.js)

# The headless game under Node: the same game, on the machine's own files.
add_executable(tycoon-express-node main.cpp heap_count.cpp)
target_link_libraries(tycoon-express-node PRIVATE tycoon_session tycoon_game tycoon_options te_warnings)
target_compile_definitions(tycoon-express-node PRIVATE TE_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content"
  TE_CONTENT_FROM_PROGRAM="${TE_CONTENT_FROM_PROGRAM}" TE_VERSION="${PROJECT_VERSION}")
set_target_properties(tycoon-express-node PROPERTIES SUFFIX ".js")
target_link_options(tycoon-express-node PRIVATE ${_te_web_common} -sENVIRONMENT=node -sNODERAWFS=1
                                                -sEXIT_RUNTIME=1)

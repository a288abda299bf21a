# The windowed game end to end under a virtual X server: frames, screenshots, sizes, GL debug
# output, and the exits for a missing display and a missing model.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)
require_xvfb()

function(run_windowed status pattern)
  execute_process(
    COMMAND ${WITH_XVFB} ${GAME} --content ${CONTENT}
            --data-dir ${WORK}/data ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" "${status}" "${pattern}" "${ARGN}")
  if("${out}${err}" MATCHES "GL error")
    message(FATAL_ERROR "tycoon-express ${ARGN}: GL debug output reported errors\n${out}\n${err}")
  endif()
endfunction()

# Width and height from a PNG's header.
function(png_size file out_w out_h)
  file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 w)
  string(SUBSTRING ${header} 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out_w} ${w} PARENT_SCOPE)
  set(${out_h} ${h} PARENT_SCOPE)
endfunction()

run_windowed(0 "GL debug output: 0 errors" --frames 300 --gl-debug --no-vsync)

foreach(size 640x360 1920x1080)
  run_windowed(0 "GL debug output: 0 errors" --window ${size} --gl-debug
               --screenshot ${WORK}/shot-${size}.png --frames 5)
  png_size(${WORK}/shot-${size}.png w h)
  if(NOT "${w}x${h}" STREQUAL "${size}")
    message(FATAL_ERROR "--window ${size}: the screenshot is ${w}x${h}")
  endif()
endforeach()

run_windowed(2 "models/no_such_truck.glb: cannot read the model of object 'Truck'"
             --content ${MISSING_MODEL} --frames 1)

# No display at all: one line that names the missing display and --headless, exit 2, no crash.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
          ${GAME} --content ${CONTENT} --data-dir ${WORK}/data --frames 1
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "2" OR NOT err MATCHES "no display to open a window on.*--headless")
  message(FATAL_ERROR "without a display: exit ${rc}, wanted 2 and a word on --headless\n${out}\n${err}")
endif()

# Asked to quit from outside while it runs (the system's quit request, the same SDL quit event
# that closing the window sends): a clean end with status 0, the log closed with its last line.
execute_process(
  COMMAND ${WITH_XVFB} sh -c "\"$0\" --content \"$1\" --data-dir \"$2\" --scene MainMenu & pid=$!; sleep 4; kill -TERM $pid; wait $pid"
          ${GAME} ${CONTENT} ${WORK}/data
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 0 "Stopped after [0-9]+ frames" "asked to quit")

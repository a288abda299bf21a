# The autopilot and replays in the window's loop, under a virtual X server, in a small window
# to keep it quick. One game run per STEP, so the runs go in parallel and the slow ones can be
# left out of a quick loop; a replay step reads the recording its fixture step wrote:
#   fly:             level 8 flown in the window to its final panel (the screenshot is of that
#                    frame), recorded;
#   replay_headless: that recording replayed headless to the same end state;
#   record_headless: a headless run far enough for the take-off, where the cockpit's parts
#                    follow the stick, recorded;
#   replay_windowed: that recording replayed in the window to the same end state.
include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)

function(run status pattern)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" "${status}" "${pattern}" "${ARGN}")
endfunction()

set(game ${GAME} --content ${CONTENT} --window 160x90 --no-vsync)
if(STEP STREQUAL "fly")
  require_xvfb()
  file(REMOVE_RECURSE ${WORK}/fly)
  file(MAKE_DIRECTORY ${WORK}/fly/data)
  execute_process(COMMAND ${SAVE_TOOL} write ${WORK}/fly/data/SavedGame.gd --level 8 OUTPUT_QUIET)
  run(0 "Autopilot: level 8 complete, the last one at frame [0-9]+.*Screenshot written to"
      ${WITH_XVFB} ${game} --level 8 --autopilot --dt 0.0166666667 --data-dir ${WORK}/fly/data
      --record ${WORK}/fly/windowed.jsonl --screenshot ${WORK}/fly/finish.png)
elseif(STEP STREQUAL "replay_headless")
  if(NOT EXISTS ${WORK}/fly/windowed.jsonl)
    message("SKIP: the windowed run recorded nothing (no X server)")
    return()
  endif()
  file(REMOVE_RECURSE ${WORK}/replay_headless)
  run(0 "Replay reached the recorded end state" ${GAME} --headless --content ${CONTENT}
      --replay ${WORK}/fly/windowed.jsonl --data-dir ${WORK}/replay_headless)
elseif(STEP STREQUAL "record_headless")
  file(REMOVE_RECURSE ${WORK}/record_headless)
  file(MAKE_DIRECTORY ${WORK}/record_headless/data)
  execute_process(COMMAND ${SAVE_TOOL} write ${WORK}/record_headless/data/SavedGame.gd --level 8
                  OUTPUT_QUIET)
  run(0 "" ${GAME} --headless --content ${CONTENT} --level 8 --autopilot --frames 1500
      --data-dir ${WORK}/record_headless/data --record ${WORK}/record_headless/headless.jsonl)
elseif(STEP STREQUAL "replay_windowed")
  require_xvfb()
  file(REMOVE_RECURSE ${WORK}/replay_windowed)
  run(0 "Replay reached the recorded end state at frame 1500" ${WITH_XVFB} ${game}
      --replay ${WORK}/record_headless/headless.jsonl --data-dir ${WORK}/replay_windowed)
else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()

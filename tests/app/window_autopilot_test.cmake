# The autopilot and replays in the window's loop, under a virtual X server, in a small window
# to keep it quick: level 8 flown to its final panel (the screenshot is of that frame), its
# recording replayed headless to the same end state, and a headless recording replayed in the
# window to the same end state.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)

include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)
require_xvfb()

function(run status pattern)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" "${status}" "${pattern}" "${ARGN}")
endfunction()

execute_process(COMMAND ${SAVE_TOOL} write ${WORK}/data/SavedGame.gd --level 8 OUTPUT_QUIET)
set(game ${GAME} --content ${CONTENT} --window 160x90 --no-vsync)
run(0 "Autopilot: level 8 complete, the last one at frame [0-9]+.*Screenshot written to"
    ${WITH_XVFB} ${game} --level 8 --autopilot --dt 0.0166666667 --data-dir ${WORK}/data
    --record ${WORK}/windowed.jsonl --screenshot ${WORK}/finish.png)
run(0 "Replay reached the recorded end state" ${GAME} --headless --content ${CONTENT}
    --replay ${WORK}/windowed.jsonl --data-dir ${WORK}/replay)

# Far enough for the take-off, where the cockpit's parts follow the stick.
run(0 "" ${GAME} --headless --content ${CONTENT} --level 8 --autopilot --frames 1500
    --data-dir ${WORK}/data --record ${WORK}/headless.jsonl)
run(0 "Replay reached the recorded end state at frame 1500" ${WITH_XVFB} ${game}
    --replay ${WORK}/headless.jsonl --data-dir ${WORK}/replay2)

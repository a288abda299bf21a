# One level played by the autopilot, headless, from a progress file that has just unlocked it.
#   MODE win:  the level ends in its completion panel (the last level: the final panel) within
#              FRAMES frames, the progress file unlocks the next level, and the run's recording
#              replays to the same end state.
#   MODE menu: the whole game from the first scene: the autopilot goes through the menu,
#              level selection (which offers LEVEL, the highest unlocked) and vehicle
#              selection by button presses, then wins every level from LEVEL to the last one
#              and its final panel; the progress file ends at the last level, and the run
#              replays to the same end state.
#   MODE lose: the autopilot loses the level once (water, or the clock on timed levels) on the
#              way to objective LOSE_AT, the failure panel shows, the host's answer to the
#              revive button brings the level back as it stood and the player moves again;
#              with WON set, the level is then won. The run, the host's answer in it, replays
#              to the same end state.
# GAME, SAVE_TOOL, CONTENT, WORK, LEVEL, LAST (the last level), FRAMES are given by the caller.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)

include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)

# The run recorded in run.jsonl, played again, ends in the same state on the same frame.
function(expect_replay)
  execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --replay ${WORK}/run.jsonl
                          --data-dir ${WORK}/replay
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" 0 "Replay reached the recorded end state at frame"
              "--replay of the level ${LEVEL} run")
endfunction()

function(progress_level out)
  execute_process(COMMAND ${SAVE_TOOL} show ${WORK}/data/SavedGame.gd RESULT_VARIABLE rc
                  OUTPUT_VARIABLE shown ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0" OR NOT shown MATCHES "Level=([0-9]+)")
    message(FATAL_ERROR "level ${LEVEL}: cannot read the progress file: ${shown}${err}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${SAVE_TOOL} write ${WORK}/data/SavedGame.gd --level ${LEVEL}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cannot write the progress file: ${err}")
endif()

set(run --headless --content ${CONTENT} --level ${LEVEL} --autopilot --autopilot-levels 1
        --frames ${FRAMES} --data-dir ${WORK}/data)
if(MODE STREQUAL "menu")
  set(run --headless --content ${CONTENT} --autopilot --frames ${FRAMES} --data-dir ${WORK}/data)
endif()
if(LEVEL EQUAL LAST OR MODE STREQUAL "menu")
  set(won "Autopilot: level ${LAST} complete, the last one at frame")
  set(next ${LAST})  # the last level unlocks nothing
else()
  set(won "Autopilot: level ${LEVEL} complete at frame")
  math(EXPR next "${LEVEL} + 1")
endif()

if(MODE STREQUAL "win" OR MODE STREQUAL "menu")
  execute_process(COMMAND ${GAME} ${run} --record ${WORK}/run.jsonl
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" 0 "${won}" "${run}")
  if(MODE STREQUAL "menu")
    set(level ${LEVEL})
    while(level LESS LAST)
      if(NOT "${out}${err}" MATCHES "Autopilot: level ${level} complete at frame")
        message(FATAL_ERROR "from the menu: level ${level} was not completed\n${out}\n${err}")
      endif()
      math(EXPR level "${level} + 1")
    endwhile()
  endif()
  progress_level(unlocked)
  if(NOT unlocked EQUAL next)
    message(FATAL_ERROR "level ${LEVEL} won: the progress file holds level ${unlocked}, wanted ${next}")
  endif()
  expect_replay()
  return()
endif()

execute_process(COMMAND ${GAME} ${run} --autopilot-lose ${LOSE_AT} --record ${WORK}/run.jsonl
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(steps
    "Autopilot: level ${LEVEL} lost at frame [0-9]+\\."
    "host <- RewardResurrectionCharacter"
    "host -> AndroidMsgReceiver.GetAndroidMsg\\(RewardResurrectionCharacter\\)"
    "Autopilot: level ${LEVEL} revived at frame [0-9]+ \\([^)]*finish point ${LOSE_AT}, as at the loss\\)\\."
    "Autopilot: level ${LEVEL} under control again at frame")
if(WON)
  list(APPEND steps "${won}")
  expect_exit("${rc}" "${out}" "${err}" 0 "" "${run} --autopilot-lose ${LOSE_AT}")
endif()
# In this order, each after the one before.
set(rest "${out}${err}")
foreach(step IN LISTS steps)
  string(REGEX MATCH "${step}.*" found "${rest}")
  if(NOT found)
    message(FATAL_ERROR "level ${LEVEL} lost and revived: no '${step}' after the steps before it\n${out}\n${err}")
  endif()
  string(REGEX REPLACE "^${step}" "" rest "${found}")
endforeach()
expect_replay()

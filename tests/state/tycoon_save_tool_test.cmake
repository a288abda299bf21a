# Runs the tycoon-save tool as a player would: write a file, show it, and check that
# bad files and bad arguments are refused with exit status 2.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(save "${WORK}/SavedGame.gd")

function(run expected_rc)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "tycoon-save ${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: got '${actual}', expected '${expected}'")
  endif()
endfunction()

run(0 write "${save}" --level 5 --coins 123 --remove-ads true)
run(0 show "${save}")
expect_equal("show after write" "${out}" "RemoveAds=true Level=5 Coins=123\n")

run(0 write "${save}" --level 2)
run(0 show "${save}")
expect_equal("defaults of write" "${out}" "RemoveAds=false Level=2 Coins=0\n")
if(EXISTS "${save}.tmp")
  message(FATAL_ERROR "write left its temporary file behind")
endif()

run(0 show "${FIXTURE}")
expect_equal("independent writer's file" "${out}" "RemoveAds=false Level=1 Coins=0\n")

file(WRITE "${WORK}/bad.gd" "not a progress file")
run(2 show "${WORK}/bad.gd")
expect_equal("no output for a bad file" "${out}" "")
if(NOT err MATCHES "bad.gd: not a valid progress file")
  message(FATAL_ERROR "unclear error for a bad file: ${err}")
endif()
run(2 show "${WORK}/absent.gd")

run(2)
run(2 show)
run(2 frobnicate "${save}")
run(2 write "${save}")
run(2 write "${save}" --level)
run(2 write "${save}" --level five)
run(2 write "${save}" --level 0)
run(2 write "${save}" --level 3 --remove-ads maybe)
run(2 write "${save}" --level 3 --colour red)
if(NOT err MATCHES "usage: tycoon-save")
  message(FATAL_ERROR "bad arguments print no usage: ${err}")
endif()
# A refused write leaves the file as it was.
run(0 show "${save}")
expect_equal("file kept after refused writes" "${out}" "RemoveAds=false Level=2 Coins=0\n")

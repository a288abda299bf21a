# Shared by the command-line test scripts: fails the test unless a run of the game ended with
# `status` and, when `pattern` is not empty, its output matches it.
function(expect_exit rc out err status pattern what)
  if(NOT rc STREQUAL "${status}")
    message(FATAL_ERROR "tycoon-express ${what}: exit ${rc}, wanted ${status}\n${out}\n${err}")
  endif()
  if(pattern AND NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "tycoon-express ${what}: output lacks '${pattern}'\n${out}\n${err}")
  endif()
endfunction()

# Sets WITH_XVFB to the wrapper that runs a command under a virtual X server, or ends the
# calling script as skipped when there is none (a macro, so its return() leaves the caller).
macro(require_xvfb)
  get_filename_component(WITH_XVFB ${CMAKE_CURRENT_LIST_DIR}/../support/with_xvfb.sh ABSOLUTE)
  find_program(XVFB_RUN xvfb-run)
  find_program(XVFB Xvfb)
  if(NOT XVFB_RUN OR NOT XVFB)
    message("SKIP: xvfb-run/Xvfb are not installed (scripts/setup installs them); no X server to run the window on")
    return()
  endif()
endmacro()

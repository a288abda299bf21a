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

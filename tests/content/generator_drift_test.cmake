# Runs a content generator (scripts/make_*.py) into a scratch folder and fails unless it makes
# exactly the shipped files, byte for byte: content/ is what the scripts make today.
#   PYTHON, SCRIPT  the interpreter and the generator
#   TARGET          what the generator is given: its output folder or file, under WORK
#   WORK            the scratch folder; made files are looked for under it
#   SHIPPED         the folder the same files lie in under content/
#   FILES           globs, relative to WORK and to SHIPPED, of the files the generator owns
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(target_dir ${TARGET} DIRECTORY)
file(MAKE_DIRECTORY ${target_dir})
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${TARGET} RESULT_VARIABLE rc OUTPUT_QUIET
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${rc}):\n${err}")
endif()

set(made_globs)
set(shipped_globs)
foreach(glob IN LISTS FILES)
  list(APPEND made_globs ${WORK}/${glob})
  list(APPEND shipped_globs ${SHIPPED}/${glob})
endforeach()
file(GLOB_RECURSE made RELATIVE ${WORK} ${made_globs})
file(GLOB_RECURSE shipped RELATIVE ${SHIPPED} ${shipped_globs})
list(SORT made)
list(SORT shipped)
if(NOT made STREQUAL shipped)
  message(FATAL_ERROR "${SCRIPT} makes: ${made}\ncontent has: ${shipped}")
endif()
foreach(file IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${file} ${SHIPPED}/${file}
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${SHIPPED}/${file} differs from a fresh run of ${SCRIPT}: edit the "
                        "script, run it, and commit what it writes")
  endif()
endforeach()
list(LENGTH made count)
message(STATUS "${SCRIPT}: ${count} files, as shipped")

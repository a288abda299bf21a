# `cmake --install` into a fresh prefix: the installed game finds its own content from where
# it stands (run from elsewhere, with no content named), --content still wins, both programs
# answer --version, and the menu entry and metainfo pass their validators when those are here.
# BUILD (the build folder), WORK and VERSION are given by the caller.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere)
include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
set(game ${WORK}/prefix/games/tycoon-express)
foreach(f games/tycoon-save share/games/tycoon-express/content/build.json
          share/applications/org.tycoonexpress.TycoonExpress.desktop
          share/metainfo/org.tycoonexpress.TycoonExpress.metainfo.xml
          share/icons/hicolor/scalable/apps/org.tycoonexpress.TycoonExpress.svg
          share/icons/hicolor/48x48/apps/org.tycoonexpress.TycoonExpress.png
          share/icons/hicolor/512x512/apps/org.tycoonexpress.TycoonExpress.png
          share/man/man6/tycoon-express.6.gz share/man/man6/tycoon-save.6.gz
          share/doc/tycoon-express/copyright)
  if(NOT EXISTS ${WORK}/prefix/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

set(ENV{TYCOON_CONTENT_DIR} "")
execute_process(COMMAND ${game} --headless --check-content WORKING_DIRECTORY ${WORK}/elsewhere
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 0 "content ok: [0-9]+ scenes" "installed --check-content")
execute_process(COMMAND ${game} --headless --frames 3 --data-dir ${WORK}/data
                WORKING_DIRECTORY ${WORK}/elsewhere
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 0
            "Content folder: ${WORK}/prefix/share/games/tycoon-express/content"
            "installed, run from elsewhere")
execute_process(COMMAND ${game} --headless --frames 1 --content ${WORK}/elsewhere
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 2 "${WORK}/elsewhere" "installed with --content")

foreach(program tycoon-express tycoon-save)
  execute_process(COMMAND ${WORK}/prefix/games/${program} --version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" 0 "^${program} ${VERSION}\n$" "${program} --version")
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE}
                          ${WORK}/prefix/share/applications/org.tycoonexpress.TycoonExpress.desktop
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0" OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${out}${err}")
  endif()
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                          ${WORK}/prefix/share/metainfo/org.tycoonexpress.TycoonExpress.metainfo.xml
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "appstreamcli validate: ${out}${err}")
  endif()
endif()

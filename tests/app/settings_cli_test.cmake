# A corrupt settings file: the game starts with the defaults, says so in one line, sets the
# file aside as it was, and the progress is untouched. GAME, SAVE_TOOL, CONTENT, WORK given.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/config)
include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)

execute_process(COMMAND ${SAVE_TOOL} write ${WORK}/data/SavedGame.gd --level 4 --coins 7
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cannot write the progress file: ${err}")
endif()
file(READ ${WORK}/data/SavedGame.gd progress_before HEX)
set(broken "{\"music_volume\": 0.5, \"language\": \"en\"")
file(WRITE ${WORK}/config/settings.json "${broken}")

execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --scene MainMenu --frames 30
                        --data-dir ${WORK}/data --config-dir ${WORK}/config
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 0
            "The settings file ${WORK}/config/settings.json is unusable \\(not valid JSON\\); moved it to ${WORK}/config/settings.json.bad and using the defaults"
            "with a corrupt settings file")
if("${out}${err}" MATCHES "Language: en")
  message(FATAL_ERROR "the broken file's language was taken:\n${out}${err}")
endif()
file(READ ${WORK}/config/settings.json.bad aside)
if(NOT aside STREQUAL broken)
  message(FATAL_ERROR "the broken settings file was not kept as it was: ${aside}")
endif()
file(READ ${WORK}/data/SavedGame.gd progress_after HEX)
if(NOT progress_after STREQUAL progress_before)
  message(FATAL_ERROR "the progress file changed")
endif()
execute_process(COMMAND ${SAVE_TOOL} show ${WORK}/data/SavedGame.gd OUTPUT_VARIABLE shown)
if(NOT shown MATCHES "Level=4 Coins=7")
  message(FATAL_ERROR "progress lost: ${shown}")
endif()

# A headless run names no settings folder: it reads none and writes none.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TYCOON_CONFIG_DIR
                        XDG_CONFIG_HOME=${WORK}/xdg
                        ${GAME} --headless --content ${CONTENT} --scene MainMenu --frames 5
                        --data-dir ${WORK}/data
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 0 "" "headless without a settings folder")
if(EXISTS ${WORK}/xdg)
  message(FATAL_ERROR "a headless run wrote into the XDG config folder")
endif()

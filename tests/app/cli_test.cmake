# Runs the game with a set of arguments and checks its exit status and output.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/expect_exit.cmake)

function(expect status pattern)
  execute_process(COMMAND ${GAME} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_exit("${rc}" "${out}" "${err}" "${status}" "${pattern}" "${ARGN}")
endfunction()

expect(0 "Stopped after 30 frames" --headless --content ${CONTENT} --frames 30 --data-dir ${WORK}/data
       --log-file ${WORK}/game.log)
if(NOT EXISTS ${WORK}/game.log)
  message(FATAL_ERROR "--log-file wrote nothing")
endif()
expect(0 "" --headless --content ${CONTENT} --scene Sample --frames 3 --dt 0.02 --data-dir ${WORK}/data)
expect(0 "stats: 30 frames, 25 physics steps, 0.500 s of game time in .* wall time \\([0-9.]+ times real time\\)\nstats: frame cost mean [0-9.]+ ms \\(logic [0-9.]+, physics [0-9.]+\\), worst"
       --headless --content ${CONTENT} --scene Sample --frames 30 --dt 0.0166666667 --stats
       --data-dir ${WORK}/data)
expect(2 "unknown argument '--fly'" --headless --fly)
expect(2 "--host needs dev, java, page or none" --headless --host android)
expect(2 "--frames needs a whole number" --headless --frames ten)
expect(2 "--dt needs seconds" --headless --dt 0)
expect(2 "--frames needs a whole number >= 0 \\(got '99999999999999999999999'\\)" --headless
       --frames 99999999999999999999999)
expect(2 "--host-delay needs seconds >= 0" --headless --host-delay nan)
expect(2 "--dt needs seconds" --headless --dt 0x1p-4)
expect(2 "give --scene or --build-index, not both" --scene Sample --build-index 0)
expect(2 "scene 'Nowhere' is not in the build list" --headless --content ${CONTENT} --scene Nowhere --frames 1)
expect(2 "no scene at build position 42" --headless --content ${CONTENT} --build-index 42 --frames 1)
expect(2 "cannot open the build list" --headless --content ${WORK}/missing --frames 1)
expect(2 "broken.json: object 'a' \\(A\\), field 'Camera.fov': unknown field of Camera"
       --headless --content ${BROKEN} --frames 1)
expect(2 "content check failed: 1 problem" --check-content --content ${BROKEN})
expect(2 "--level needs a level number >= 1 \\(got '0'\\)" --headless --level 0)

# Content the JSON library reports in its own way (number overflow) or that a recursive reader
# could not survive (a bound call's argument nested 90,000 levels deep): exit 2 naming the file.
function(expect_broken_scene name scene_text pattern)
  set(dir ${WORK}/${name})
  file(WRITE ${dir}/build.json "{\"scenes\": [{\"name\": \"S\", \"file\": \"s.json\"}]}")
  file(WRITE ${dir}/s.json "${scene_text}")
  expect(2 "${pattern}" --headless --content ${dir} --frames 1 --data-dir ${WORK}/data)
endfunction()
expect_broken_scene(overflow "{\"objects\": [{\"id\": \"a\", \"position\": [1e309, 0, 0]}]}"
                    "s.json: not valid JSON: .*number overflow")
string(REPEAT "[" 90000 open)
string(REPEAT "]" 90000 close)
expect_broken_scene(deep "{\"objects\": [{\"id\": \"b\", \"components\": [{\"type\": \"Button\", \"on_click\": [{\"target\": \"b\", \"op\": \"play\", \"arg\": ${open}${close}}]}]}]}"
                    "s.json: not valid JSON: nested deeper than 256 levels")

# Only regular files are read: a build list that is a device or a FIFO fails at once.
file(MAKE_DIRECTORY ${WORK}/device ${WORK}/fifo)
file(CREATE_LINK /dev/zero ${WORK}/device/build.json SYMBOLIC)
expect(2 "build.json: cannot open the build list \\(not a regular file \\(a character device\\)\\)"
       --headless --content ${WORK}/device --frames 1)
execute_process(COMMAND mkfifo ${WORK}/fifo/build.json)
expect(2 "build.json: cannot open the build list \\(not a regular file \\(a FIFO\\)\\)"
       --headless --content ${WORK}/fifo --frames 1)

# The main menu signs in to the leaderboard 2 s after it opens, unless the game runs offline.
expect(0 "" --headless --content ${CONTENT} --scene MainMenu --frames 150 --dt 0.02 --offline
       --data-dir ${WORK}/data --log-file ${WORK}/offline.log)
file(READ ${WORK}/offline.log offline_log)
if(offline_log MATCHES "Login")
  message(FATAL_ERROR "--offline still signed in:\n${offline_log}")
endif()
expect(2 "give --record or --replay, not both" --record a --replay b)
# A recorded run replays to the same end state; a recording of another format version is refused.
expect(0 "" --headless --content ${CONTENT} --level 2 --frames 120 --data-dir ${WORK}/rec
       --record ${WORK}/run.jsonl)
expect(0 "Replay reached the recorded end state at frame 120" --headless --content ${CONTENT}
       --replay ${WORK}/run.jsonl --data-dir ${WORK}/replay)
file(READ ${WORK}/run.jsonl recording)
string(REPLACE "\"version\":1" "\"version\":0" recording "${recording}")
file(WRITE ${WORK}/old.jsonl "${recording}")
expect(2 "old.jsonl:1: made with version 0 of the recording format; this game plays version 1 only"
       --headless --replay ${WORK}/old.jsonl)

# The main menu's 退出 and then 确定, pressed as a player presses them (a recording of the two
# presses): the development host closes the game at once, with status 0.
file(READ ${CONTENT}/scenes/main_menu.json menu)
string(JSON count LENGTH "${menu}" objects)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${menu}" objects ${i} id)
  set(index_${name} ${i})
endforeach()
file(WRITE ${WORK}/exit.jsonl
  "{\"format\":\"tycoon-express recording\",\"version\":1,\"seed\":1,\"meta\":{\"scene\":\"MainMenu\"}}\n"
  "{\"f\":1,\"dt\":0.02}\n"
  "{\"f\":20,\"i\":${index_ExitButton},\"name\":\"ExitButton\",\"press\":true}\n"
  "{\"f\":40,\"i\":${index_exitYes},\"name\":\"exitYes\",\"press\":true}\n"
  "{\"f\":400,\"key\":\"Space\",\"down\":true}\n")
expect(0 "host <- ExitGame.*development host: closing the game.*Stopped after 40 frames"
       --headless --content ${CONTENT} --replay ${WORK}/exit.jsonl --data-dir ${WORK}/exit)

# Recordings no recorder writes: each refused with exit 2 naming the file, the line and the
# field, never an abort, and the start options within the command line's own ranges.
set(head "{\"format\":\"tycoon-express recording\",\"version\":1,\"seed\":1,\"meta\":")
set(ok_meta "{\"scene\":\"Sample\"}")
set(dt "{\"f\":1,\"dt\":0.0166666675}")
set(bad_recordings
  "digest-not-hex|${head}${ok_meta}}\n${dt}\n{\"end\":3,\"digest\":\"xyz\"}|:3: 'digest' must be 1 to 16 hexadecimal digits"
  "digest-too-long|${head}${ok_meta}}\n{\"end\":3,\"digest\":\"11112222333344445\"}|:2: 'digest' must be 1 to 16"
  "scene-a-number|${head}{\"scene\":5}}|:1: meta.scene: a text is needed"
  "level-a-text|${head}{\"level\":\"2\"}}|:1: meta.level: a whole number is needed"
  "level-1e20|${head}{\"level\":1e20}}|:1: meta.level: a whole number is needed"
  "level-out-of-range|${head}{\"level\":5000}}|:1: meta.level: --level needs a level number >= 1 \\(got '5000'\\)"
  "vehicle-negative|${head}{\"vehicle\":-1}}|:1: meta.vehicle: --vehicle needs a vehicle number >= 0 \\(got '-1'\\)"
  "build-index-huge|${head}{\"build_index\":4294967296}}|:1: meta.build_index: --build-index needs a whole number >= 0"
  "progress-not-object|${head}{\"progress\":[1]}}|:1: meta.progress: must be an object"
  "progress-level-text|${head}{\"progress\":{\"Level\":\"9\"}}}|:1: meta.progress: 'Level' must be a level number"
  "meta-not-object|${head}7}|:1: 'meta' must be an object"
  "version-fraction|{\"format\":\"tycoon-express recording\",\"version\":1.5,\"seed\":1,\"meta\":{}}|:1: made with version 1.5 of the recording format"
  "version-2-to-the-32-plus-1|{\"format\":\"tycoon-express recording\",\"version\":4294967297,\"seed\":1,\"meta\":{}}|:1: made with version 4294967297 of the recording format"
  "end-negative|${head}${ok_meta}}\n{\"end\":-5,\"digest\":\"1\"}|:2: 'end' must be a frame number from 0 to 10000000"
  "end-forever|${head}${ok_meta}}\n{\"end\":9223372036854775807,\"digest\":\"1\"}|:2: 'end' must be a frame number from 0 to 10000000"
  "frame-fraction|${head}${ok_meta}}\n{\"f\":1.5,\"dt\":0.1}|:2: 'f' must be a frame number"
  "axis-beyond-float|${head}${ok_meta}}\n{\"f\":1,\"axis\":\"X\",\"v\":1e300}|:2: 'v' must be a number a float holds"
  "press-index-text|${head}${ok_meta}}\n{\"f\":1,\"i\":\"3\",\"name\":\"b\",\"press\":true}|:2: 'i' must be an object's position"
  "after-the-end|${head}${ok_meta}}\n{\"end\":1,\"digest\":\"1\"}\n${dt}|:3: a line after the end line"
  "unknown-field|${head}${ok_meta}}\n{\"f\":1,\"dt\":0.1,\"extra\":1}|:2: unknown field 'extra'"
)
foreach(entry IN LISTS bad_recordings)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(GET parts 2 pattern)
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE ${WORK}/bad/${name}.jsonl "${text}\n")
  expect(2 "${name}.jsonl${pattern}" --headless --content ${CONTENT} --replay ${WORK}/bad/${name}.jsonl
         --data-dir ${WORK}/bad/data)
endforeach()
# Bounded reading: a valid header and then a megabyte of NUL bytes, an endless device, a FIFO.
file(WRITE ${WORK}/bad/nul.jsonl "${head}${ok_meta}}\n")
execute_process(COMMAND truncate -s 1M ${WORK}/bad/nul.jsonl)
expect(2 "nul.jsonl:2: a line longer than 4096 bytes" --headless --content ${CONTENT}
       --replay ${WORK}/bad/nul.jsonl --data-dir ${WORK}/bad/data)
expect(2 "cannot open the recording /dev/zero: not a regular file" --headless --content ${CONTENT}
       --replay /dev/zero --data-dir ${WORK}/bad/data)
execute_process(COMMAND mkfifo ${WORK}/bad/fifo.jsonl)
expect(2 "fifo.jsonl: not a regular file" --headless --content ${CONTENT}
       --replay ${WORK}/bad/fifo.jsonl --data-dir ${WORK}/bad/data)

# Writing that fails is a failed run, said in a line: a recording or log onto a full device,
# and a recording cut by a file-size limit (as a full disk would) in the middle of the run.
expect(2 "cannot write the recording /dev/full: No space left on device" --headless
       --content ${CONTENT} --scene Sample --frames 5 --record /dev/full --data-dir ${WORK}/data)
expect(2 "the log file /dev/full is incomplete: No space left on device" --headless
       --content ${CONTENT} --scene Sample --frames 5 --log-file /dev/full --data-dir ${WORK}/data)
execute_process(COMMAND prlimit --fsize=2000 ${GAME} --headless --content ${CONTENT} --level 2
                        --autopilot --frames 600 --record ${WORK}/cut.jsonl --data-dir ${WORK}/cut
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_exit("${rc}" "${out}" "${err}" 2 "cannot write the recording .*cut.jsonl: File too large"
            "--record under a file-size limit")

# The content check reads every model, sound and picture with the game's own loaders: what the
# game would refuse fails the check, each file named with its object and field.
set(cc ${WORK}/check)
file(MAKE_DIRECTORY ${cc}/models ${cc}/sounds ${cc}/textures)
file(READ ${CONTENT}/models/building_house.gltf house)
string(JSON house SET "${house}" accessors 0 count 100000)
file(WRITE ${cc}/models/bad.gltf "${house}")
file(COPY ${CONTENT}/models/building_house.bin DESTINATION ${cc}/models)
file(WRITE ${cc}/sounds/cut.wav "RIFF\\x24\\x10\\x00\\x00WAVEfmt ")
file(WRITE ${cc}/textures/junk.png "not a picture")
execute_process(COMMAND mkfifo ${cc}/models/fifo.gltf)
file(CREATE_LINK /dev/zero ${cc}/models/zero.gltf SYMBOLIC)
file(WRITE ${cc}/build.json "{\"scenes\": [{\"name\": \"S\", \"file\": \"s.json\"}]}")
file(WRITE ${cc}/s.json "{\"objects\": [
  {\"id\": \"a\", \"name\": \"A\", \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": \"models/bad.gltf\"}]},
  {\"id\": \"b\", \"name\": \"B\", \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": \"models/fifo.gltf\"}]},
  {\"id\": \"c\", \"name\": \"C\", \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": \"models/zero.gltf\"}]},
  {\"id\": \"d\", \"name\": \"D\", \"components\": [{\"type\": \"AudioSource\", \"clip\": \"cut\"}]},
  {\"id\": \"e\", \"name\": \"E\", \"components\": [{\"type\": \"Image\", \"sprite\": \"textures/junk.png\"}]}]}")
execute_process(COMMAND ${GAME} --check-content --content ${cc} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 60)
expect_exit("${rc}" "${out}" "${err}" 2 "content check failed: 5 problem" "--check-content of broken files")
foreach(part "\\(A\\).*models/bad.gltf': accessors\\[0\\] \\(100000 elements"
             "\\(B\\).*models/fifo.gltf': not a regular file \\(a FIFO\\)"
             "\\(C\\).*models/zero.gltf': not a regular file \\(a character device\\)"
             "\\(D\\).*AudioSource.clip': sound 'cut' sounds/cut.wav: not a WAV file the game plays"
             "\\(E\\).*Image.sprite': picture 'textures/junk.png': not a picture the game reads")
  if(NOT err MATCHES "${part}")
    message(FATAL_ERROR "--check-content did not say ${part}:\n${err}")
  endif()
endforeach()
file(WRITE ${cc}/build.json "{\"scenes\": []}")
expect(2 "the build list names no scenes" --check-content --content ${cc})
expect(0 "content ok: [0-9]+ scenes, [1-9][0-9]* models, [1-9][0-9]* sounds, [0-9]+ pictures"
       --check-content --content ${CONTENT})

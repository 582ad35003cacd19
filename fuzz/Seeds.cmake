# Seed corpora, one folder per harness, from the game's own files: assets/, the test fixtures,
# the hand-written seeds of fuzz/seeds/ and the regression cases of earlier findings.
# cmake -DSOURCE_DIR=<tree> -DOUT_DIR=<seeds> -P Seeds.cmake
set(regressions ${SOURCE_DIR}/tests/app/fuzz_regressions)

function(seed harness)
  set(dir ${OUT_DIR}/${harness})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  set(files "")
  foreach(pattern ${ARGN} ${SOURCE_DIR}/fuzz/seeds/${harness}/* ${regressions}/${harness}/*)
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${pattern})
    list(APPEND files ${found})
  endforeach()
  list(REMOVE_DUPLICATES files)
  foreach(f ${files})
    # Named after the path, so two fixtures with the same file name both stay.
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    string(REPLACE "/" "_" name ${rel})
    configure_file(${f} ${dir}/${name} COPYONLY)
  endforeach()
  list(LENGTH files n)
  message(STATUS "fuzz seeds: ${harness}: ${n} files")
endfunction()

seed(scene ${SOURCE_DIR}/assets/scenes/*.json ${SOURCE_DIR}/assets/templates/*.json
     ${SOURCE_DIR}/tests/app/fixtures/scenes/*.json ${SOURCE_DIR}/tests/game/*/scenes/*.json)
seed(input_script ${SOURCE_DIR}/tests/app/fixtures/levels/*.json)
seed(settings ${SOURCE_DIR}/assets/settings.json ${SOURCE_DIR}/tests/app/fixtures/settings.json)
seed(scene_list ${SOURCE_DIR}/assets/scenes.json ${SOURCE_DIR}/tests/app/fixtures/scenes.json)
seed(animator ${SOURCE_DIR}/assets/animators/*.json)
seed(timeline ${SOURCE_DIR}/assets/timelines/*.json)

# One dictionary a harness: the JSON tokens every format shares, then the format's own keys.
file(READ ${SOURCE_DIR}/fuzz/dicts/json.dict json_tokens)
foreach(harness scene input_script settings scene_list animator timeline)
  file(READ ${SOURCE_DIR}/fuzz/dicts/${harness}.dict keys)
  file(WRITE ${OUT_DIR}/../dicts/${harness}.dict "${json_tokens}${keys}")
endforeach()

# Forges the demo game once per test run into OUT/data, for every test that needs real data files
# (they copy it, see e2e/demodata.hpp). OUT/forged is written last: a tree without it is not used.
# Usage: cmake -DFORGE=<duskhaven-forge> -DOUT=<folder> -P forge_demo_once.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${FORGE}" demo "${OUT}" OUTPUT_FILE "${OUT}/forge.log" ERROR_FILE "${OUT}/forge.log"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUT}/data/Common/DATP/Tit_bg.adt")
  file(READ "${OUT}/forge.log" log)
  message(FATAL_ERROR "forging the demo failed (${result}):\n${log}")
endif()
file(TOUCH "${OUT}/forged")

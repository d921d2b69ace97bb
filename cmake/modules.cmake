# dh_module(NAME DIR DEPS...): a static library of every .cpp in DIR (recursively),
# or an interface library while the folder holds no sources yet.
function(dh_module name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX ".*/main\\.cpp$")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# dh_test(MODULE LABEL DEPS...): one GoogleTest program per test folder. Tests labelled gl or e2e
# run after the demo is forged once for the test run (tests/CMakeLists.txt).
function(dh_test folder label)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_exe test_${folder})
  add_executable(${_exe} ${_srcs})
  target_link_libraries(${_exe} PRIVATE ${ARGN} dh_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${_exe} PRIVATE -Wall -Wextra)
  target_precompile_headers(${_exe} REUSE_FROM dh_testsupport)
  set_property(GLOBAL APPEND PROPERTY DH_TESTS_${label} ${_exe})
  set(_props LABELS ${label})
  if(TEST forge_demo_once AND label MATCHES "^(gl|e2e)$")
    list(APPEND _props FIXTURES_REQUIRED demo_tree)
  endif()
  gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ${_props}
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

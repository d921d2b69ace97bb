# The browser build (preset `web`, emscripten): the engine compiled to WebAssembly with the forged
# demo preloaded, and our own page around it. The libraries the desktop build finds as packages
# come here in their browser forms: GLFW 3, WebGL 2 (OpenGL ES 3.0) and OpenAL are emscripten's own;
# GLM, nlohmann-json, stb, {fmt} (header-only), toml++ (header-only) and CLI11 are the Debian
# packages' headers, reached through a folder of links so that the native system include folder
# never comes onto the path. zlib has no browser form here (its port would be downloaded): the one
# thing the engine takes from it, the saves' CRC-32, has a seam in save/.

set(DUSKHAVEN_WEB_DEMO "${CMAKE_SOURCE_DIR}/build/web-demo" CACHE PATH
    "The forged demo game to preload (a folder holding data/): scripts/web.sh forges it")
set(DUSKHAVEN_NATIVE_INCLUDE "/usr/include" CACHE PATH "Where the Debian header-only libraries are")

# The web tests (tests/web, label web) run from this build folder.
enable_testing()

set(_links ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${_links})
foreach(_lib fmt glm nlohmann stb CLI toml++)
  if(NOT EXISTS ${DUSKHAVEN_NATIVE_INCLUDE}/${_lib})
    message(FATAL_ERROR "The browser build needs the headers of ${_lib} (${DUSKHAVEN_NATIVE_INCLUDE}/${_lib}): "
                        "install scripts/packages.txt")
  endif()
  file(CREATE_LINK ${DUSKHAVEN_NATIVE_INCLUDE}/${_lib} ${_links}/${_lib} SYMBOLIC)
endforeach()

function(dh_web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  cmake_parse_arguments(_a "" "" "INCLUDE;DEFINE;LINK" ${ARGN})
  if(_a_INCLUDE)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_a_INCLUDE}")
  endif()
  if(_a_DEFINE)
    set_target_properties(${name} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_a_DEFINE}")
  endif()
  if(_a_LINK)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${_a_LINK}")
  endif()
endfunction()

dh_web_interface(fmt::fmt INCLUDE ${_links} DEFINE FMT_HEADER_ONLY=1)
dh_web_interface(glm::glm INCLUDE ${_links})
dh_web_interface(nlohmann_json::nlohmann_json INCLUDE ${_links})
dh_web_interface(CLI11::CLI11 INCLUDE ${_links})
dh_web_interface(PkgConfig::TOMLPP INCLUDE ${_links} DEFINE TOML_HEADER_ONLY=1)
dh_web_interface(ZLIB::ZLIB)
dh_web_interface(PkgConfig::GLFW LINK -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
dh_web_interface(PkgConfig::EPOXY)
dh_web_interface(PkgConfig::OPENAL LINK -lopenal)
dh_web_interface(PkgConfig::ALSA)
set(STB_INCLUDE_DIR ${_links}/stb)

# The engine reads its settings and command line with exceptions (toml++, CLI11).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# This emscripten's standard library lacks std::bit_cast; the compiler's builtin does the same.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/web/compat.hpp)

# dh_web_page(TARGET): TARGET.js + .wasm + .data (the demo, the shaders and the demo's route
# replay under /game, the program's working directory) and the page, all in the build folder.
function(dh_web_page target)
  if(NOT EXISTS ${DUSKHAVEN_WEB_DEMO}/data)
    message(FATAL_ERROR "No forged demo in ${DUSKHAVEN_WEB_DEMO}/data: scripts/web.sh forges it "
                        "(duskhaven-forge demo ${DUSKHAVEN_WEB_DEMO})")
  endif()
  set(_web ${CMAKE_SOURCE_DIR}/web)
  # The packager leaves out empty folders, and the engine checks that the data tree's folders are
  # there: they are made before main, from this list of the forged tree's folders.
  file(GLOB_RECURSE _dirs LIST_DIRECTORIES true RELATIVE ${DUSKHAVEN_WEB_DEMO} ${DUSKHAVEN_WEB_DEMO}/data/*)
  set(_mk "// The demo's folders, empty ones included (made by cmake/web.cmake).\nModule['preRun'].push(function () {\n")
  foreach(_d ${_dirs})
    if(IS_DIRECTORY ${DUSKHAVEN_WEB_DEMO}/${_d})
      string(APPEND _mk "  FS.mkdirTree('/game/${_d}');\n")
    endif()
  endforeach()
  string(APPEND _mk "});\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/folders.js CONTENT "${_mk}")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    # The program's loop stays a loop: each frame hands the browser its turn (client/*_web.cpp).
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
    -sEXIT_RUNTIME=1
    -lidbfs.js -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']"
    "SHELL:--pre-js ${_web}/prejs.js"
    "SHELL:--pre-js ${CMAKE_BINARY_DIR}/folders.js"
    "SHELL:--preload-file ${DUSKHAVEN_WEB_DEMO}/data@/game/data"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/src/render/duskhaven.vert@/game/render/duskhaven.vert"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/src/render/duskhaven.frag@/game/render/duskhaven.frag"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/demo/route.replay@/game/route.replay")
  # Relinked (and repacked) when the page's script, the shaders, the replay or the forged demo
  # (scripts/web.sh leaves forged.stamp beside it) change.
  if(EXISTS ${DUSKHAVEN_WEB_DEMO}/forged.stamp)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${DUSKHAVEN_WEB_DEMO}/forged.stamp)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_web}/prejs.js ${CMAKE_BINARY_DIR}/folders.js
               ${CMAKE_SOURCE_DIR}/src/render/duskhaven.vert ${CMAKE_SOURCE_DIR}/src/render/duskhaven.frag
               ${CMAKE_SOURCE_DIR}/demo/route.replay)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
                     COMMAND ${CMAKE_COMMAND} -E copy ${_web}/index.html ${CMAKE_BINARY_DIR}/index.html
                     DEPENDS ${_web}/index.html)
  add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)

  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/web ${CMAKE_BINARY_DIR}/tests-web)
endfunction()

# The browser build (emscripten). scripts/web builds Bullet, SDL2 and GoogleTest from Debian's source
# packages into RB_WEB_PREFIX; Debian's header-only libraries come in through a folder of links, because
# emscripten's sysroot never looks in /usr/include (and must not see the rest of it).
# It defines the same target names the desktop build finds, so the rest of the tree is unchanged.

set(RB_WEB_PREFIX "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "Bullet, SDL2 and GoogleTest built for WebAssembly")
set(RB_WEB_DATA "" CACHE PATH "The folder packed into the site's data file (assets, soundbank, font)")

set(_rb_links ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${_rb_links})
foreach(_dir nlohmann fmt glm spdlog stb)
  if(NOT EXISTS ${_rb_links}/${_dir})
    file(CREATE_LINK /usr/include/${_dir} ${_rb_links}/${_dir} SYMBOLIC)
  endif()
endforeach()

# A property value with several entries is passed as one string and split here: "a|b" for "a;b".
function(rb_web_interface name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(_args ${ARGN})
  list(LENGTH _args _n)
  math(EXPR _last "${_n} - 1")
  foreach(_i RANGE 0 ${_last} 2)
    math(EXPR _v "${_i} + 1")
    list(GET _args ${_i} _prop)
    list(GET _args ${_v} _value)
    string(REPLACE "|" ";" _value "${_value}")
    set_property(TARGET ${name} PROPERTY ${_prop} "${_value}")
  endforeach()
endfunction()

rb_web_interface(glm::glm INTERFACE_INCLUDE_DIRECTORIES ${_rb_links})
rb_web_interface(nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES ${_rb_links})
rb_web_interface(fmt::fmt INTERFACE_INCLUDE_DIRECTORIES ${_rb_links} INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
rb_web_interface(spdlog::spdlog INTERFACE_INCLUDE_DIRECTORIES ${_rb_links}
                 INTERFACE_COMPILE_DEFINITIONS "SPDLOG_FMT_EXTERNAL|FMT_HEADER_ONLY")
rb_web_interface(PkgConfig::STB INTERFACE_INCLUDE_DIRECTORIES ${_rb_links}/stb)
rb_web_interface(SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES ${RB_WEB_PREFIX}/include/SDL2
                 INTERFACE_LINK_LIBRARIES ${RB_WEB_PREFIX}/lib/libSDL2.a)
rb_web_interface(OpenAL::OpenAL INTERFACE_LINK_LIBRARIES "-lopenal")
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED GLOBAL)  # none in the browser
# WebGL 2 is OpenGL ES 3.0: the renderer takes its GL from <GLES3/gl3.h> and writes GLSL ES 3.00.
add_compile_definitions(RB_GLES)
rb_web_interface(PkgConfig::EPOXY INTERFACE_LINK_OPTIONS "-sMIN_WEBGL_VERSION=2|-sMAX_WEBGL_VERSION=2")
rb_web_interface(GTest::gtest INTERFACE_INCLUDE_DIRECTORIES ${RB_WEB_PREFIX}/include
                 INTERFACE_LINK_LIBRARIES ${RB_WEB_PREFIX}/lib/libgtest.a)
rb_web_interface(GTest::gtest_main INTERFACE_LINK_LIBRARIES "${RB_WEB_PREFIX}/lib/libgtest_main.a|GTest::gtest")

# zlib for the replays: CMake's own FindZLIB takes these.
set(ZLIB_INCLUDE_DIR ${RB_WEB_PREFIX}/include CACHE PATH "zlib built for WebAssembly" FORCE)
set(ZLIB_LIBRARY ${RB_WEB_PREFIX}/lib/libz.a CACHE FILEPATH "zlib built for WebAssembly" FORCE)

add_library(rb_bullet INTERFACE)
target_include_directories(rb_bullet SYSTEM INTERFACE ${RB_WEB_PREFIX}/include/bullet)
target_link_libraries(rb_bullet INTERFACE ${RB_WEB_PREFIX}/lib/libBulletDynamics.a
                      ${RB_WEB_PREFIX}/lib/libBulletCollision.a ${RB_WEB_PREFIX}/lib/libLinearMath.a)

# Loading and set-up throw; coroutines are libc++'s experimental ones (see engine/core/Coroutine.h).
# EM_ASM's $0 arguments are emscripten's own syntax.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension
                    -include ${CMAKE_SOURCE_DIR}/cmake/web/LibcxxCompat.h)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=5242880)

# The unit tests that need no window run under node, reading the source tree directly.
set(RB_WEB_TEST_DIRS engine/core engine/physics engine/ui engine/anim match fighters fighters/health shops platform)
# The browser has no processes to fork or kill, no advisory file locks (the page's Web Locks keep a
# second tab off the save instead) and no FIFOs or devices, so those cases stay with the desktop suite.
# Failed writes are forced with a file size limit (RLIMIT_FSIZE), which node's file system does not
# honour; a FIFO, a device or /dev/zero cannot stand in for a save in the browser's file system; and a
# file's time set back (to make a temp file look stale) does not hold there.
set(RB_WEB_SKIP_test_platform
    "FileLockTest.*:PrefsStoreTest.KilledWriterAlwaysLeavesAWholeFile:*Fifo*:PrefsStoreTest.FailedWriteKeepsTheOldFileAndRetriesLater:PrefsStoreTest.AFailedBatchWriteLeavesTheOldFileWholeAndReportsEveryRecordUnwritten:SettingsTest.AFailedWriteLeavesTheOldFileAndIsReported:DurableFileTest.StaleTempFilesGoButAnotherWritersDoNot")
set(RB_WEB_SKIP_test_core "DataFile.OnlyARegularFileWithinTheCapIsReadAndNothingBlocks")
function(gtest_discover_tests target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  set(_filter)
  if(RB_WEB_SKIP_${target})
    set(_filter "--gtest_filter=-${RB_WEB_SKIP_${target}}")
  endif()
  add_test(NAME web.${target} COMMAND node --no-experimental-fetch $<TARGET_FILE:${target}> ${_filter})
endfunction()
macro(rb_web_tests)
  enable_testing()
  include_directories(${CMAKE_SOURCE_DIR}/tests)
  foreach(_dir ${RB_WEB_TEST_DIRS})
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${_dir}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${_dir} ${CMAKE_BINARY_DIR}/tests/${_dir})
    endif()
  endforeach()
endmacro()

# The game: ragbrawl.js, ragbrawl.wasm and ragbrawl.data (the packed data folder), for web/index.html.
function(rb_web_game target)
  # The desktop's g++ holds the code to -Werror; here clang 14 shows its own extra warnings without
  # letting one of them stop the browser build.
  target_compile_options(rb_warnings INTERFACE -Wno-error)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -lidbfs.js
    -sFORCE_FILESYSTEM=1
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=0
    "-sEXPORTED_RUNTIME_METHODS=[FS,ENV,callMain,addRunDependency,removeRunDependency]"
    "-sEXPORTED_FUNCTIONS=[_main]"
    )
  if(RB_WEB_DATA)
    # Everything under /data, the font in the data folder's fonts/ where the game looks for its own copy.
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${RB_WEB_DATA}/assets@/data/assets"
                        "SHELL:--preload-file ${RB_WEB_DATA}/soundbank@/data/soundbank"
                        "SHELL:--preload-file ${RB_WEB_DATA}/fonts@/data/fonts")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${RB_WEB_DATA}/stamp)
  endif()
endfunction()

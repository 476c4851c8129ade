# The headers every test executable shares precompiled (QARN_TEST_PCH): the test framework and
# the standard headers most tests include; every source of a test executable sees them. Only
# headers whose content no per-target definition changes (no Boost: its *_DYN_LINK definitions
# differ from target to target), named as <...> so that the precompiled header is the same in
# every checkout and the compiler cache shares it.
set(QARN_TEST_PCH_HEADERS
  <gmock/gmock.h> <gtest/gtest.h>
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstdlib> <fstream> <functional> <iostream> <limits>
  <map> <memory> <optional> <set> <sstream> <stdexcept> <string> <tuple> <utility> <vector>)

# Debug information of the test executables' own code in the RelWithDebInfo configuration:
# line tables and function descriptions (-g1), which stack traces and their symbolisation need.
# Full debug information of the test code costs about a quarter of its compile time; the product
# code keeps the configuration's -g, and the Debug configuration (preset asan) keeps full
# information everywhere. Empty keeps the configuration's flags.
set(QARN_TEST_DEBUG_INFO "-g1" CACHE STRING "Debug-information option of the test sources in RelWithDebInfo builds")

# The compile options every test source gets (see QARN_TEST_DEBUG_INFO).
function(_qarn_test_compile_options target)
  if(QARN_TEST_DEBUG_INFO)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:${QARN_TEST_DEBUG_INFO}>")
  endif()
endfunction()

# The target qarn-test-pch that owns the one precompiled header of the test executables (one
# file of some 150 MB per build folder, instead of one per executable). A precompiled header is
# only used with the compile options it was made with, so it is compiled like the sources of a
# test executable: position-independent executable code, GoogleTest's definitions and OpenMP
# (which every test executable compiles with, see qarn_test_executable).
function(qarn_add_test_precompiled_headers)
  if(NOT QARN_TEST_PCH)
    return()
  endif()
  add_library(qarn-test-pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/src/precompiled_headers.cpp)
  target_link_libraries(qarn-test-pch PRIVATE GTest::gtest GTest::gmock OpenMP::OpenMP_CXX)
  if(CMAKE_POSITION_INDEPENDENT_CODE)
    set_target_properties(qarn-test-pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(qarn-test-pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  _qarn_test_compile_options(qarn-test-pch)
  target_precompile_headers(qarn-test-pch PRIVATE ${QARN_TEST_PCH_HEADERS})
endfunction()

# Makes <target> a test executable: it compiles with OpenMP (so that every test executable
# compiles alike), the test compile options and the shared precompiled test headers.
#
# GCC before 13 does not keep the `#pragma GCC diagnostic` state of a precompiled header, and
# libstdc++ 12 silences three warnings of known false positives of its string code with such
# pragmas; with the precompiled header those warnings would show up in the test sources, so the
# test sources leave them off there (the sanitizer build checks the bounds at run time).
function(qarn_test_executable target)
  target_link_libraries(${target} PRIVATE OpenMP::OpenMP_CXX)
  _qarn_test_compile_options(${target})
  if(TARGET qarn-test-pch)
    target_precompile_headers(${target} REUSE_FROM qarn-test-pch)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
    endif()
  endif()
endfunction()

# qarn_test_definitions(<target> <NAME>=<value>...)
#
# Defines each macro in those sources of <target> that name it, instead of in every source: the
# values are paths of this checkout (programs, data folders), and a definition on the whole target
# would keep the compiler cache from sharing the other objects, and the precompiled header,
# between checkouts. The sources are read when the project is configured: a source that starts to
# use one of the macros needs a new configuration (cmake --preset ...).
function(qarn_test_definitions target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(definition IN LISTS ARGN)
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" macro "${definition}")
    foreach(src IN LISTS srcs)
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
      file(STRINGS ${path} uses REGEX "(^|[^A-Za-z0-9_])${macro}([^A-Za-z0-9_]|$)" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
      endif()
    endforeach()
  endforeach()
endfunction()

# The platform folders of a component: src/<platform>/ holds the bodies of one platform (posix
# or windows) and tests/windows/ the tests that run only on Windows. Sets <out_var> to the
# platform folder name that is left out of this build.
function(_qarn_other_platform out_var)
  if(WIN32)
    set(${out_var} posix PARENT_SCOPE)
  else()
    set(${out_var} windows PARENT_SCOPE)
  endif()
endfunction()

# Builds the GoogleTest sources of a component folder's tests/ (*.cpp, globbed, without
# tests/windows/ except on Windows) into <name>-tests, linked against the component and
# `test_deps`, and registers them with CTest.
function(_qarn_add_component_tests name)
  cmake_parse_arguments(ARG "" "" "TEST_DEPS" ${ARGN})
  if(QARN_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(NOT WIN32)
      list(FILTER test_srcs EXCLUDE REGEX "/tests/windows/")
    endif()
    if(test_srcs)
      add_executable(${name}-tests ${test_srcs})
      target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
        target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      endif()
      target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_TEST_DEPS} qarn-testing qarn-test-logging GTest::gtest GTest::gmock GTest::gtest_main)
      qarn_test_executable(${name}-tests)
      gtest_discover_tests(${name}-tests
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "TZ=UTC" ENVIRONMENT_MODIFICATION "LC_ALL=set:C")
    endif()
  endif()
endfunction()

# The Windows tests of a component folder (tests/windows/*.cpp) in the Windows-layer build:
# <name>-windows-tests, run under the cross-compiling emulator (Wine), one CTest test per case.
function(_qarn_add_windows_layer_tests name)
  cmake_parse_arguments(ARG "" "" "TEST_DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/*.cpp)
  if(NOT QARN_BUILD_TESTS OR NOT test_srcs)
    return()
  endif()
  add_executable(${name}-windows-tests ${test_srcs})
  target_include_directories(${name}-windows-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}-windows-tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}-windows-tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# qarn_add_component(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [TEST_DEPS <targets...>]
#                    [FUZZ_DEPS <targets...>]
#                    [LAYER_SOURCES <files...>] [LAYER_DEPS <targets...>] [LAYER_TEST_DEPS <targets...>])
#
# Declares the static library of one component folder:
#   include/  public headers (added to the include path of every user)
#   src/      sources and private headers (*.cpp, globbed); src/posix/ and src/windows/ hold the
#             bodies of one platform each, and only the folder of the platform built is compiled
#   tests/    GoogleTest sources (*.cpp, globbed) built into <name>-tests and registered with CTest;
#             tests/windows/ only on Windows
#   fuzz/     libFuzzer targets, built only with QARN_FUZZ (preset fuzz):
#             <target>.cpp          one LLVMFuzzerTestOneInput; becomes the executable
#                                   fuzz-<name>-<target>, linked to the component and FUZZ_DEPS
#             <target>.seeds/       optional committed seed inputs (tiny files only)
#             <target>.seedgen.cpp  optional seed generator: a program (main) that writes seed
#                                   files into the folder given as its only argument; built as
#                                   fuzz-<name>-<target>-seedgen
#
# With QARN_WINDOWS_LAYER (preset windows) the library is only the Windows layer: the shared
# sources named in LAYER_SOURCES (relative to src/) and src/windows/*.cpp (not its fs/ folder,
# whose boost::filesystem::path forms need the Boost.Filesystem library of the full build),
# linked to LAYER_DEPS; its tests are tests/windows/*.cpp, built into <name>-windows-tests,
# linked to LAYER_TEST_DEPS and run with the variable of LAYER_TEST_ENVIRONMENT (one: the
# discovered tests' properties split a list of several into property names).
function(qarn_add_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;FUZZ_DEPS;LAYER_SOURCES;LAYER_DEPS;LAYER_TEST_DEPS;LAYER_TEST_ENVIRONMENT" ${ARGN})
  if(QARN_WINDOWS_LAYER)
    list(TRANSFORM ARG_LAYER_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/src/)
    file(GLOB windows_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/windows/*.cpp)
    add_library(${name} STATIC ${ARG_LAYER_SOURCES} ${windows_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LAYER_DEPS})
    _qarn_add_windows_layer_tests(${name} TEST_DEPS ${ARG_LAYER_TEST_DEPS} ENVIRONMENT ${ARG_LAYER_TEST_ENVIRONMENT})
    return()
  endif()

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  _qarn_other_platform(other_platform)
  list(FILTER srcs EXCLUDE REGEX "/src/${other_platform}/")
  add_library(${name} STATIC ${srcs})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})

  _qarn_add_component_tests(${name} TEST_DEPS ${ARG_TEST_DEPS})

  if(QARN_FUZZ AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
    qarn_add_fuzz_targets(${name} "${ARG_FUZZ_DEPS}")
  endif()
endfunction()

# The fuzz targets of one component folder (see qarn_add_component); each is listed in the
# manifest that qarn_write_fuzz_manifest writes.
function(qarn_add_fuzz_targets name deps)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  file(GLOB fuzz_srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(src IN LISTS fuzz_srcs)
    get_filename_component(file ${src} NAME)
    if(file MATCHES "\\.seedgen\\.cpp$")
      continue()
    endif()
    string(REGEX REPLACE "\\.cpp$" "" stem "${file}")
    set(target fuzz-${name}-${stem})
    add_executable(${target} ${src})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE ${name} ${deps})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(qarn-fuzz ${target})

    set(seeds "-")
    if(IS_DIRECTORY ${dir}/${stem}.seeds)
      set(seeds ${dir}/${stem}.seeds)
    endif()
    set(generator "-")
    if(EXISTS ${dir}/${stem}.seedgen.cpp)
      add_executable(${target}-seedgen ${dir}/${stem}.seedgen.cpp)
      target_include_directories(${target}-seedgen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_link_libraries(${target}-seedgen PRIVATE ${name} ${deps})
      set_target_properties(${target}-seedgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      add_dependencies(qarn-fuzz ${target}-seedgen)
      set(generator "$<TARGET_FILE:${target}-seedgen>")
    endif()
    set_property(GLOBAL APPEND PROPERTY QARN_FUZZ_MANIFEST "${target}\t$<TARGET_FILE:${target}>\t${seeds}\t${generator}")
  endforeach()
endfunction()

# Writes <build>/fuzz-targets.tsv, one line per fuzz target: name, executable, committed seed
# folder, seed generator (the last two "-" when absent), separated by tabs. Called once, after
# every component was added.
function(qarn_write_fuzz_manifest)
  if(NOT QARN_FUZZ)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY QARN_FUZZ_MANIFEST)
  set(content "")
  foreach(entry IN LISTS entries)
    string(APPEND content "${entry}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.tsv CONTENT "${content}")
endfunction()

# qarn_add_header_component(<name> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Declares a header-only component, called from its folder libs/<name>/ (the one home of its
# CMake and its tests):
#   ${PROJECT_SOURCE_DIR}/include/<name>/  the headers, included as <name>/...
#   libs/<name>/tests/                     GoogleTest sources built into <name>-tests, as above
# The INTERFACE library <name> carries the top-level include directory and the DEPS.
function(qarn_add_header_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/include/${name})
    message(FATAL_ERROR "qarn_add_header_component(${name}): the headers belong in include/${name}/")
  endif()
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  _qarn_add_component_tests(${name} TEST_DEPS ${ARG_TEST_DEPS})
endfunction()

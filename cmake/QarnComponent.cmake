# Builds the GoogleTest sources of a component folder's tests/ (*.cpp, globbed) into
# <name>-tests, linked against the component and `test_deps`, and registers them with CTest.
function(_qarn_add_component_tests name)
  cmake_parse_arguments(ARG "" "" "TEST_DEPS" ${ARGN})
  if(QARN_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_srcs)
      add_executable(${name}-tests ${test_srcs})
      target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
        target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      endif()
      target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_TEST_DEPS} qarn-testing qarn-test-logging GTest::gtest GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${name}-tests
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "TZ=UTC;LC_ALL=C")
    endif()
  endif()
endfunction()

# qarn_add_component(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [TEST_DEPS <targets...>]
#                    [FUZZ_DEPS <targets...>])
#
# Declares the static library of one component folder:
#   include/  public headers (added to the include path of every user)
#   src/      sources and private headers (*.cpp, globbed)
#   tests/    GoogleTest sources (*.cpp, globbed) built into <name>-tests and registered with CTest
#   fuzz/     libFuzzer targets, built only with QARN_FUZZ (preset fuzz):
#             <target>.cpp          one LLVMFuzzerTestOneInput; becomes the executable
#                                   fuzz-<name>-<target>, linked to the component and FUZZ_DEPS
#             <target>.seeds/       optional committed seed inputs (tiny files only)
#             <target>.seedgen.cpp  optional seed generator: a program (main) that writes seed
#                                   files into the folder given as its only argument; built as
#                                   fuzz-<name>-<target>-seedgen
function(qarn_add_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;FUZZ_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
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

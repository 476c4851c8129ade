# cmake -DSOURCE_DIR=<repository> -P CheckProductHeaders.cmake
#
# Fails when a product include folder (include/, libs/*/include/) holds test code: a
# test_support folder, or a header that includes GoogleTest or the test helpers. Test helpers
# live under tests/support/include, which only test targets see.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckProductHeaders: SOURCE_DIR is not set")
endif()

file(GLOB product_include_dirs LIST_DIRECTORIES true ${SOURCE_DIR}/include ${SOURCE_DIR}/libs/*/include)
set(offenders "")
foreach(dir IN LISTS product_include_dirs)
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${dir}/*)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry})
      if(name STREQUAL "test_support")
        list(APPEND offenders "${entry} (test helper folder)")
      endif()
      continue()
    endif()
    file(STRINGS ${entry} test_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gtest/|gmock/|qarn/test_support/)")
    if(test_includes)
      list(APPEND offenders "${entry} (includes test code)")
    endif()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Product include folders hold test code:\n  ${text}")
endif()
message(STATUS "Product include folders hold no test code")

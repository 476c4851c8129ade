# The Windows-layer build (preset windows, QARN_WINDOWS_LAYER): the Windows bodies of sysutils,
# logger and diagnostics, cross-compiled with mingw-w64, and their Windows tests under Wine.
#
# The layer needs only header-only libraries, which it takes from the build machine: Boost
# (through a folder that holds nothing but boost/, so no other host header is found) and utfcpp.
# GoogleTest is built from the sources that the googletest package installs. Boost.Filesystem,
# which has a compiled part, is not built for mingw: the layer's boost::filesystem::path forms
# (src/windows/fs/) belong to the full Windows build, and the tests here check the wide-string
# cores beneath them.
if(NOT WIN32)
  message(FATAL_ERROR "QARN_WINDOWS_LAYER is the Windows cross build: configure it with the windows preset")
endif()

add_compile_options(-Wall -Wextra)
# Windows 7 and later: LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32, SHGetKnownFolderPath.
# NOGDI: wingdi.h would define ERROR, a level and status name of the logger.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOGDI)

find_package(Threads REQUIRED)

find_path(QARN_HOST_BOOST_INCLUDE boost/version.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(QARN_HOST_UTFCPP_INCLUDE utf8.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QARN_HOST_BOOST_INCLUDE OR NOT QARN_HOST_UTFCPP_INCLUDE)
  message(FATAL_ERROR "The Windows layer needs the host's Boost headers and utfcpp (scripts/install-deps.sh)")
endif()
# One folder per library, each holding only that library's headers.
set(_qarn_host_boost ${CMAKE_BINARY_DIR}/host-headers/boost-only)
set(_qarn_host_utfcpp ${CMAKE_BINARY_DIR}/host-headers/utfcpp-only)
file(MAKE_DIRECTORY ${_qarn_host_boost} ${_qarn_host_utfcpp})
file(CREATE_LINK ${QARN_HOST_BOOST_INCLUDE}/boost ${_qarn_host_boost}/boost SYMBOLIC)
file(CREATE_LINK ${QARN_HOST_UTFCPP_INCLUDE}/utf8.h ${_qarn_host_utfcpp}/utf8.h SYMBOLIC)
file(CREATE_LINK ${QARN_HOST_UTFCPP_INCLUDE}/utf8 ${_qarn_host_utfcpp}/utf8 SYMBOLIC)

# Boost.System, Boost.Thread's mutex, Boost.Locale's UTF conversion and the property tree are
# used through their headers only.
add_library(qarn-host-headers INTERFACE)
target_include_directories(qarn-host-headers SYSTEM INTERFACE ${_qarn_host_boost} ${_qarn_host_utfcpp})
target_compile_definitions(qarn-host-headers INTERFACE BOOST_ALL_NO_LIB)
add_library(Boost::headers ALIAS qarn-host-headers)

if(QARN_BUILD_TESTS)
  enable_testing()
  find_path(QARN_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QARN_GOOGLETEST_SOURCE)
    message(FATAL_ERROR "The Windows tests need the googletest sources (package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${QARN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
endif()

include(cmake/QarnComponent.cmake)

add_subdirectory(libs/sysutils)
add_subdirectory(libs/logger)
add_subdirectory(libs/diagnostics)
add_subdirectory(bench/windows)

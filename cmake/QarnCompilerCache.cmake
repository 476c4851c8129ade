# Compiles through ccache when it is installed (QARN_CCACHE, on by default; every preset sets it).
#
# A launcher chosen by the user (CMAKE_<LANG>_COMPILER_LAUNCHER, also from the environment) is
# left as it is. Otherwise the launcher is ccache with settings that let two checkouts at
# different paths share results (a fresh clone in a temporary folder hits what an earlier one
# compiled):
#   CCACHE_BASEDIR   the source folder: absolute paths below it on the command line (include
#                    folders, the source file, the precompiled header) are hashed relative to the
#                    build folder
#   CCACHE_NOHASHDIR the build folder's path is not hashed (debug information keeps the path of
#                    the checkout that compiled the object first)
#   CCACHE_SLOPPINESS what precompiled headers need (their defines and time macros, and headers
#                    written by the build itself shortly before use)
#   CCACHE_DEPEND    a miss compiles once, without a separate preprocessor run (the dependency
#                    list comes from the compiler's -MD output), so a cold build costs little more
#                    than one without the cache
# The cache folder and its size stay ccache's own (its configuration or ~/.cache/ccache), outside
# the checkout. Without ccache the build runs the compiler directly.
option(QARN_CCACHE "Compile through ccache when it is installed" ON)

if(QARN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(QARN_CCACHE_PROGRAM ccache)
  mark_as_advanced(QARN_CCACHE_PROGRAM)
  find_program(QARN_ENV_PROGRAM env PATHS /usr/bin /bin NO_DEFAULT_PATH)
  mark_as_advanced(QARN_ENV_PROGRAM)
  if(QARN_CCACHE_PROGRAM AND QARN_ENV_PROGRAM)
    set(_qarn_launcher
        ${QARN_ENV_PROGRAM}
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_DEPEND=1
        ${QARN_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_qarn_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_qarn_launcher})
    message(STATUS "Compiler cache: ${QARN_CCACHE_PROGRAM}")
  else()
    message(STATUS "Compiler cache: ccache not found, compiling without it")
  endif()
endif()

# find_package(OpenCV [version] [REQUIRED] COMPONENTS core imgproc ...)
#
# Finds the OpenCV modules that Debian installs with the single-module development packages
# (libopencv-core-dev, libopencv-imgproc-dev): headers under <prefix>/include/opencv4 and the
# libraries opencv_<module>. Those packages carry no OpenCVConfig.cmake (only libopencv-dev does),
# so the project looks for the pieces itself.
#
# Gives, per found component, the global imported target opencv_<component> (the name OpenCV's
# own package uses), and OpenCV_FOUND, OpenCV_VERSION, OpenCV_INCLUDE_DIRS and OpenCV_LIBS (the
# targets of the requested components). The include folders are marked SYSTEM through the
# imported targets, so OpenCV's own warnings stay out of the project's builds.
include(FindPackageHandleStandardArgs)

find_path(OpenCV_INCLUDE_DIR NAMES opencv2/core.hpp PATH_SUFFIXES opencv4)
# cvconfig.h lives in the multiarch include folder on Debian.
find_path(OpenCV_CONFIG_INCLUDE_DIR NAMES opencv2/cvconfig.h PATH_SUFFIXES opencv4 ${CMAKE_LIBRARY_ARCHITECTURE}/opencv4)
mark_as_advanced(OpenCV_INCLUDE_DIR OpenCV_CONFIG_INCLUDE_DIR)

set(OpenCV_VERSION "")
if(OpenCV_INCLUDE_DIR AND EXISTS ${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp)
  file(STRINGS ${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp _qarn_cv_version_lines
       REGEX "^#define CV_VERSION_(MAJOR|MINOR|REVISION)[ \t]+[0-9]+")
  foreach(part MAJOR MINOR REVISION)
    string(REGEX MATCH "CV_VERSION_${part}[ \t]+([0-9]+)" _qarn_cv_match "${_qarn_cv_version_lines}")
    set(_qarn_cv_${part} ${CMAKE_MATCH_1})
  endforeach()
  set(OpenCV_VERSION "${_qarn_cv_MAJOR}.${_qarn_cv_MINOR}.${_qarn_cv_REVISION}")
endif()

set(OpenCV_INCLUDE_DIRS ${OpenCV_INCLUDE_DIR})
if(OpenCV_CONFIG_INCLUDE_DIR AND NOT OpenCV_CONFIG_INCLUDE_DIR STREQUAL OpenCV_INCLUDE_DIR)
  list(APPEND OpenCV_INCLUDE_DIRS ${OpenCV_CONFIG_INCLUDE_DIR})
endif()

# core first: every other module links it.
set(_qarn_cv_components core ${OpenCV_FIND_COMPONENTS})
list(REMOVE_DUPLICATES _qarn_cv_components)

set(OpenCV_LIBS "")
foreach(component IN LISTS _qarn_cv_components)
  find_library(OpenCV_${component}_LIBRARY NAMES opencv_${component})
  mark_as_advanced(OpenCV_${component}_LIBRARY)
  if(OpenCV_${component}_LIBRARY AND OpenCV_INCLUDE_DIR)
    set(OpenCV_${component}_FOUND TRUE)
    if(NOT TARGET opencv_${component})
      add_library(opencv_${component} UNKNOWN IMPORTED GLOBAL)
      set_target_properties(opencv_${component} PROPERTIES
        IMPORTED_LOCATION ${OpenCV_${component}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}")
      if(NOT component STREQUAL "core" AND TARGET opencv_core)
        set_property(TARGET opencv_${component} APPEND PROPERTY INTERFACE_LINK_LIBRARIES opencv_core)
      endif()
    endif()
    list(APPEND OpenCV_LIBS opencv_${component})
  else()
    set(OpenCV_${component}_FOUND FALSE)
  endif()
endforeach()

find_package_handle_standard_args(OpenCV
  REQUIRED_VARS OpenCV_INCLUDE_DIR
  VERSION_VAR OpenCV_VERSION
  HANDLE_COMPONENTS)

# Fails when a file includes a project header from a directory its library may not use.
# Run by the build (CMakeLists.txt, tarvolin_check_includes) in the source directory:
#   cmake -DFILES=<files> -DALLOWED=<directories> -DSTAMP=<file> -P check_includes.cmake
# FILES are relative to the source directory; a project header is named "directory/file.h".
cmake_minimum_required(VERSION 3.20)
set(wrong "")
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    get_filename_component(directory "${header}" DIRECTORY)
    if(NOT directory IN_LIST ALLOWED)
      string(APPEND wrong "\n  ${file}: #include \"${header}\"")
    endif()
  endforeach()
endforeach()
if(wrong)
  string(REPLACE ";" ", " allowed "${ALLOWED}")
  message(FATAL_ERROR "These files may include headers of ${allowed} only:${wrong}")
endif()
file(TOUCH ${STAMP})

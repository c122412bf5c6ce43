# GoogleTest for the tests. A native build takes the installed library (libgtest-dev); a cross
# build compiles the same version from its sources in /usr/src/googletest (which libgtest-dev
# ships) with the cross compiler, so that no foreign architecture needs adding to the machine.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()
set(googletest_source /usr/src/googletest CACHE PATH "GoogleTest's sources, for a cross build")
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "A cross build compiles GoogleTest from ${googletest_source}: install "
                      "libgtest-dev or set googletest_source")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest is built with its own warnings, not this project's.
get_directory_property(project_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${project_compile_options}")

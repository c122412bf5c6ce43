# The directory the end-to-end tests start the built programs from, tarvolin_program_dir. In a
# native build that is the build directory. In a cross build whose programs run under an
# emulator (CMAKE_CROSSCOMPILING_EMULATOR), it is build/emulated: a small shell script for each
# program that starts the built one through the emulator. The tests start those scripts as they
# would start the programs, and find dsz there on PATH for the door, so that the door, which
# runs dsz by its name, starts the emulated adapter too.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(tarvolin_program_dir ${CMAKE_BINARY_DIR})
  set(tarvolin_test_definitions)
  return()
endif()
set(tarvolin_program_dir ${CMAKE_BINARY_DIR}/emulated)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
foreach(program tarvolin tarvoset dsz)
  file(CONFIGURE OUTPUT ${tarvolin_program_dir}/${program}
       CONTENT "#!/bin/sh\nexec ${emulator} ${CMAKE_BINARY_DIR}/${program} \"$@\"\n")
  file(CHMOD ${tarvolin_program_dir}/${program}
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
endforeach()
# The test helpers know the emulator's words, to tell a program under it by its name.
set(tarvolin_test_definitions TARVOLIN_EMULATOR="${emulator}")

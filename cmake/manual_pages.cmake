# The manual pages of the three programs: man/<program>.1.in with the project's version put in,
# compressed without a name or a time stamp in the header (gzip -n), as Debian's tools want
# them, and installed to section 1. The date in each page's .TH line is written in its source.
include(GNUInstallDirs)

set(tarvolin_manual_pages tarvolin tarvoset dsz)
set(uncompressed_pages)
set(compressed_pages)
foreach(page ${tarvolin_manual_pages})
  set(page_file ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1.in ${page_file} @ONLY)
  add_custom_command(
    OUTPUT ${page_file}.gz
    COMMAND ${TARVOLIN_GZIP} -9nkf ${page_file}
    DEPENDS ${page_file}
    COMMENT "Compressing the manual page ${page}(1)" VERBATIM)
  list(APPEND uncompressed_pages ${page_file})
  list(APPEND compressed_pages ${page_file}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The checks of the pages (tests/check_manual_pages.cmake): `check` on `pages`, as test `name`.
function(tarvolin_manual_pages_test name check pages)
  add_test(NAME ManualPages.${name}
           COMMAND ${CMAKE_COMMAND} -DCHECK=${check} "-DPAGES=${pages}"
                   -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -P ${CMAKE_SOURCE_DIR}/tests/check_manual_pages.cmake)
endfunction()

if(BUILD_TESTING)
  tarvolin_manual_pages_test(RenderWithoutWarnings render "${uncompressed_pages}")
  set_tests_properties(ManualPages.RenderWithoutWarnings PROPERTIES
    SKIP_REGULAR_EXPRESSION "groff is not installed")
  tarvolin_manual_pages_test(AreCompressedWithoutNameOrTime compression "${uncompressed_pages}")
  tarvolin_manual_pages_test(NameEveryVariableTheProgramsRead variables "${uncompressed_pages}")
  # The check refuses a page that leaves a variable out: here a dsz(1) whose ENVIRONMENT
  # section is empty.
  set(bare_page ${CMAKE_BINARY_DIR}/man/bare/dsz.1)
  file(WRITE ${bare_page} ".TH DSZ 1\n.SH ENVIRONMENT\n.SH FILES\n")
  tarvolin_manual_pages_test(CheckRefusesAPageThatLeavesAVariableOut variables ${bare_page})
  # CMake's message() wraps the text where the build directory's length puts the breaks: any
  # blanks and line ends may stand between its words.
  string(JOIN "[ \n]+" refusal "dsz.1:" the ENVIRONMENT section does not name
         TARVOLIN_DSZ_IDLE_SECONDS)
  set_tests_properties(ManualPages.CheckRefusesAPageThatLeavesAVariableOut PROPERTIES
    PASS_REGULAR_EXPRESSION "${refusal}")
endif()

# Checks of the manual pages, run as `cmake -DCHECK=<check> -DPAGES=<pages> -DSOURCE_DIR=<dir>
# -P check_manual_pages.cmake`. PAGES are the pages as the build leaves them (<program>.1, the
# compressed <program>.1.gz beside each); SOURCE_DIR is the project's source tree. Every fault
# found is named, and the script then fails.
#   render       groff renders each page with every warning on and says nothing; skipped,
#                saying "groff is not installed", where it is not.
#   compression  each .gz holds its page, with no file name and no time in its header.
#   variables    every environment variable the programs read or set for the programs they
#                start is in the table below, and the ENVIRONMENT section of each page the
#                table gives names it.
cmake_minimum_required(VERSION 3.20)

# Each variable and the pages that must name it. The code builds some names from a prefix
# ("TARVOLIN_COM" and the port's number): a name found in the code is covered by the table's
# names that begin with it.
set(variable_pages
  "TARVOLIN_COM1: tarvolin dsz"
  "TARVOLIN_COM2: tarvolin dsz"
  "TARVOLIN_DRIVE_A: tarvolin dsz"
  "TARVOLIN_DRIVE_C: tarvolin dsz"
  "TARVOLIN_DRIVE_Z: tarvolin dsz"
  "COMSPEC: tarvolin"
  "PATH: tarvolin dsz"
  "TERM: tarvolin tarvoset"
  "TARVOLIN_IDLE_SECONDS: tarvolin"
  "TARVOLIN_DSZ_IDLE_SECONDS: dsz"
  "TARVOLIN_DSZ_ESCAPE: tarvolin dsz"
  "TARVOLIN_LOG: tarvolin tarvoset"
  "TARVOLIN_SYSOP_NAME: tarvolin"
  "TARVOLIN_BBS_NAME: tarvolin"
  "TARVOLIN_TELNET_STATE: tarvolin dsz"
  "TARVOLIN_DOOR_ALIVE_FD: tarvolin dsz")

# The page of the program a directory of sources belongs to only.
set(program_of_door tarvolin)
set(program_of_setup tarvoset)
set(program_of_dsz dsz)

set(faults)

function(fault text)
  set(faults ${faults} "${text}" PARENT_SCOPE)
endfunction()

# The program a page is for: its file name without ".1".
function(program_of_page page out)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "\\.1$" "" name ${name})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(check_render)
  find_program(groff groff)
  if(NOT groff)
    message("groff is not installed (Debian: groff-base): skipped")
    return()
  endif()
  foreach(page ${PAGES})
    execute_process(COMMAND ${groff} -man -ww -z -Tutf8 ${page}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
      fault("${page}: groff says (exit status ${result}):\n${output}")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

function(check_compression)
  find_program(gzip gzip REQUIRED)
  foreach(page ${PAGES})
    # The header: 1f 8b, the method, the flags (08: a file name follows), four bytes of time.
    file(READ ${page}.gz header LIMIT 8 HEX)
    string(SUBSTRING "${header}" 6 2 flags)
    string(SUBSTRING "${header}" 8 8 time)
    math(EXPR name_flag "0x${flags} & 0x08")
    if(NOT name_flag EQUAL 0 OR NOT time STREQUAL "00000000")
      fault("${page}.gz: the header holds a file name or a time (flags ${flags}, time ${time})")
    endif()
    execute_process(COMMAND ${gzip} -dc ${page}.gz OUTPUT_VARIABLE unpacked)
    file(READ ${page} text)
    if(NOT unpacked STREQUAL text)
      fault("${page}.gz does not hold ${page} as it is now")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

# Every environment variable named in the product's code: string literals that begin with
# "TARVOLIN_", and the literal names given to Environment::Get and getenv. Sets `found` to
# them and found_in_<name> to the directories (door, setup, dsz, ...) they are found in.
function(variables_in_code)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/common/* ${SOURCE_DIR}/door/* ${SOURCE_DIR}/dsz/*
       ${SOURCE_DIR}/setup/* ${SOURCE_DIR}/platform/*)
  list(FILTER sources INCLUDE REGEX "\\.(cc|h)$")
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$|/platform/fake/")
  set(found)
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    string(REGEX REPLACE "/.*" "" directory ${relative})
    file(STRINGS ${source} lines REGEX "\"TARVOLIN_|(Get|getenv)\\(\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "\"TARVOLIN_[A-Z0-9_]*|(Get|getenv)\\(\"[A-Za-z0-9_]+\"" names
             "${line}")
      foreach(name ${names})
        string(REGEX REPLACE "^(Get|getenv)\\(" "" name ${name})
        string(REPLACE "\"" "" name ${name})
        list(APPEND found ${name})
        list(APPEND found_in_${name} ${directory})
        set(found_in_${name} ${found_in_${name}} PARENT_SCOPE)
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(found ${found} PARENT_SCOPE)
endfunction()

# The ENVIRONMENT section of `page`, with the font changes and the marks that keep a word
# whole taken out.
function(environment_section page out)
  file(READ ${page} text)
  string(FIND "${text}" "\n.SH ENVIRONMENT\n" start)
  if(start EQUAL -1)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" ${start} -1 section)
  string(SUBSTRING "${section}" 1 -1 rest)
  string(FIND "${rest}" "\n.SH " end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  string(REGEX REPLACE "\\\\f[BIRP]|\\\\%" "" section "${section}")
  set(${out} "${section}" PARENT_SCOPE)
endfunction()

function(check_variables)
  set(table_names)
  foreach(row ${variable_pages})
    string(REGEX MATCH "^([A-Z0-9_]+): (.*)$" matched "${row}")
    list(APPEND table_names ${CMAKE_MATCH_1})
    string(REPLACE " " ";" pages_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()

  variables_in_code()
  foreach(name ${found})
    set(covering)
    foreach(table_name ${table_names})
      string(FIND ${table_name} ${name} at)
      if(at EQUAL 0)
        list(APPEND covering ${table_name})
      endif()
    endforeach()
    if(NOT covering)
      fault("${name}, named in ${found_in_${name}}, is not in the table of variables in tests/check_manual_pages.cmake")
      continue()
    endif()
    foreach(directory ${found_in_${name}})
      set(program ${program_of_${directory}})
      foreach(table_name ${covering})
        if(program AND NOT program IN_LIST pages_of_${table_name})
          fault("${table_name} is read in ${directory}/, but the table does not give the page ${program}(1) for it")
        endif()
      endforeach()
    endforeach()
  endforeach()

  foreach(page ${PAGES})
    program_of_page(${page} program)
    environment_section(${page} section)
    foreach(name ${table_names})
      if(program IN_LIST pages_of_${name})
        if(NOT section MATCHES "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)")
          fault("${page}: the ENVIRONMENT section does not name ${name}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "render")
  check_render()
elseif(CHECK STREQUAL "compression")
  check_compression()
elseif(CHECK STREQUAL "variables")
  check_variables()
else()
  message(FATAL_ERROR "CHECK must be render, compression or variables, not \"${CHECK}\"")
endif()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()

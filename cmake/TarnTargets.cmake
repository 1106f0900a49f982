# Helpers that keep each folder's CMakeLists.txt to a few lines.

# tarn_shared_headers()
# Two targets that only compile cmake/pch/tarn_pch.h once each: one for the libraries
# (position-independent code) and one for the test programs (position-independent
# executables, with GoogleTest). Every other target reuses one of them, so the common
# Qt and standard headers are parsed twice per build instead of once per file.
function(tarn_shared_headers)
  if(NOT TARN_PCH)
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/tarn_pch_unit.cpp)
  file(WRITE ${empty} "// The precompiled common headers are built with this file.\n")
  set(header "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/tarn_pch.h>")
  set(qt Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::SerialPort Qt6::PrintSupport)

  add_library(tarn_pch_library OBJECT ${empty})
  target_link_libraries(tarn_pch_library PRIVATE ${qt})
  target_precompile_headers(tarn_pch_library PRIVATE ${header})
  set_target_properties(tarn_pch_library PROPERTIES AUTOMOC OFF)

  # Test programs are executables: their code is compiled as position-independent
  # executable code, which a precompiled header must match.
  add_library(tarn_pch_tests OBJECT ${empty})
  set_target_properties(tarn_pch_tests PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(tarn_pch_tests PRIVATE -fPIE)
  target_compile_definitions(tarn_pch_tests PRIVATE TARN_PCH_TESTS)
  # Not Qt6::Test: it defines the test's own folders, which differ between programs.
  target_link_libraries(tarn_pch_tests PRIVATE ${qt} GTest::gtest GTest::gmock)
  target_precompile_headers(tarn_pch_tests PRIVATE ${header})
  set_target_properties(tarn_pch_tests PROPERTIES AUTOMOC OFF)
  tarn_test_code_options(tarn_pch_tests)
endfunction()

# tarn_test_code_options(<target>)
# What a test program's own code (and the precompiled header it shares) is compiled with
# beyond the build's flags: without optimisation when TARN_TESTS_UNOPTIMIZED.
function(tarn_test_code_options name)
  if(TARN_TESTS_UNOPTIMIZED)
    # After the build's own -O flag, so it wins.
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# tarn_speed_up(<target> [TESTS])
# Lets one library (or, with TESTS, one test program) use the shared precompiled headers.
# Every test program comes through here with TESTS.
function(tarn_speed_up name)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(ARG_TESTS)
    # Compiled as the test programs' shared header is, whether or not it is used.
    tarn_test_code_options(${name})
  endif()
  if(NOT TARN_PCH)
    return()
  endif()
  if(ARG_TESTS)
    target_compile_definitions(${name} PRIVATE TARN_PCH_TESTS)
    target_precompile_headers(${name} REUSE_FROM tarn_pch_tests)
  else()
    target_precompile_headers(${name} REUSE_FROM tarn_pch_library)
  endif()
endfunction()

# tarn_moc_where_needed(<target> <source> ...)
# Automatic moc only for a library, test program or fuzz target whose own files declare a Qt
# class (or one of its sources' same-named headers does): otherwise its scan and the empty
# unit it makes are two build steps for nothing.
function(tarn_moc_where_needed name)
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE file)
    cmake_path(REPLACE_EXTENSION file LAST_ONLY .h OUTPUT_VARIABLE header)
    foreach(candidate IN ITEMS ${file} ${header})
      if(EXISTS ${candidate})
        file(STRINGS ${candidate} declared REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(declared)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# tarn_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [SHARED])
# One library per source folder; its folder is the public include root's anchor:
# code includes "platform/registry/registry.h" relative to the source tree.
function(tarn_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${TARN_UNITY_BUILD})
  tarn_moc_where_needed(${name} ${ARG_SOURCES})
  # A shared library may hide its symbols, which a shared precompiled header must match.
  if(NOT ARG_SHARED)
    tarn_speed_up(${name})
  endif()
endfunction()

# No test reaches the machine's system bus: a test that needs one starts its own
# (tests/support/private_system_bus.h).
set(TARN_NO_SYSTEM_BUS "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tests-have-no-system-bus")

# tarn_gtest_suites(<entry> PROGRAM <target> [COMMAND_PREFIX ...] [FILTER <gtest filter>]
#                   [EACH_TEST] [TIMEOUT <s>] [SUITE_TIMEOUTS <suite>=<s> ...] [ENVIRONMENT ...])
# One ctest entry per test suite of a GoogleTest program, named <entry>/<suite>, so that
# each entry's time limit is about one suite's work and a failure names its suite. The
# suites are listed when the program is linked (list_test_suites.cmake). The entries of
# one <entry> never run at the same time, as the program's suites never did before. An
# entry's cost is its time limit: without times from an earlier run (a fresh build, as CI's),
# ctest starts the entries given the longest limits first, so that a long run of serialised
# entries does not start last and leave the other cores idle at the end.
# EACH_TEST makes an entry of every single test instead, for programs whose tests are
# each a long run of their own.
function(tarn_gtest_suites entry)
  cmake_parse_arguments(ARG "EACH_TEST" "PROGRAM;FILTER;TIMEOUT" "COMMAND_PREFIX;SUITE_TIMEOUTS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${entry}.suites)
  get_target_property(joined ${ARG_PROGRAM} TARN_JOINED_INTO)
  if(joined)
    # The entry's tests are those of its part's own files in the joined program, listed
    # once that program is linked (tarn_link_joined_tests).
    set(program ${joined})
    get_target_property(part_sources ${ARG_PROGRAM} TARN_TEST_SOURCES)
    set(sources_file ${CMAKE_CURRENT_BINARY_DIR}/${entry}.sources)
    list(JOIN part_sources "\n" sources_text)
    file(CONFIGURE OUTPUT ${sources_file} CONTENT "${sources_text}\n" @ONLY)
    set_property(GLOBAL APPEND PROPERTY TARN_JOINED_LISTINGS_${joined}
      "-D OUTPUT=${listing}|-D FILTER=${ARG_FILTER}|-D EACH_TEST=${ARG_EACH_TEST}|-D SOURCES=${sources_file}")
  else()
    set(program ${ARG_PROGRAM})
    add_custom_command(TARGET ${ARG_PROGRAM} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${ARG_PROGRAM}> -D OUTPUT=${listing}
        "-D FILTER=${ARG_FILTER}" -D EACH_TEST=${ARG_EACH_TEST} -P ${CMAKE_SOURCE_DIR}/cmake/list_test_suites.cmake
      VERBATIM)
  endif()

  set(command)
  foreach(word IN LISTS ARG_COMMAND_PREFIX ITEMS $<TARGET_FILE:${program}>)
    string(APPEND command " [==[${word}]==]")
  endforeach()
  set(timeouts "set(timeout ${ARG_TIMEOUT})\n")
  foreach(pair IN LISTS ARG_SUITE_TIMEOUTS)
    string(REGEX MATCH "^(.+)=([0-9]+)$" matched "${pair}")
    if(NOT matched)
      message(FATAL_ERROR "tarn_gtest_suites(${entry}): SUITE_TIMEOUTS wants <suite>=<seconds>, not '${pair}'")
    endif()
    string(APPEND timeouts "    if(suite STREQUAL [==[${CMAKE_MATCH_1}]==])\n      set(timeout ${CMAKE_MATCH_2})\n    endif()\n")
  endforeach()
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${entry}_suites.cmake)
  file(GENERATE OUTPUT ${include} CONTENT "\
if(EXISTS [==[${listing}]==])
  file(STRINGS [==[${listing}]==] lines)
  foreach(line IN LISTS lines)
    string(REGEX MATCH \"^([^\t]+)\t(.+)$\" matched \"\${line}\")
    set(suite \"\${CMAKE_MATCH_1}\")
    ${timeouts}
    add_test(\"${entry}/\${suite}\"${command} \"--gtest_filter=\${CMAKE_MATCH_2}\")
    set_tests_properties(\"${entry}/\${suite}\" PROPERTIES
      TIMEOUT \${timeout} COST \${timeout} RESOURCE_LOCK [==[${entry}]==] ENVIRONMENT \"${ARG_ENVIRONMENT}\")
  endforeach()
else()
  # Not built (yet): an entry that fails and says so.
  add_test([==[${entry}_NOT_BUILT]==] [==[${entry}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# The environment every test program runs in.
set(TARN_TEST_ENVIRONMENT
  "TARN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TARN_SOURCE_DIR=${CMAKE_SOURCE_DIR};${TARN_NO_SYSTEM_BUS}")

# tarn_test(<name> SOURCES ... LIBS ... [EACH_TEST] [TIMEOUT <s>] [SUITE_TIMEOUTS <suite>=<s> ...]
#           [ENVIRONMENT <VAR=value> ...])
# A GoogleTest program linked with the shared test main (QApplication on the offscreen
# platform); one ctest entry per test suite (tarn_gtest_suites). ENVIRONMENT comes after
# the common environment, so it may override it. EACH_TEST: an entry per test, for programs
# whose tests each talk to the simulator, a window or an installation at length.
function(tarn_test name)
  cmake_parse_arguments(ARG "EACH_TEST" "TIMEOUT" "SOURCES;LIBS;SUITE_TIMEOUTS;ENVIRONMENT" ${ARGN})
  if(TARN_JOIN_TESTS)
    tarn_joined_test_part(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tarn_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
    tarn_speed_up(${name} TESTS)
    tarn_moc_where_needed(${name} ${ARG_SOURCES})
  endif()
  set(each)
  if(ARG_EACH_TEST)
    set(each EACH_TEST)
  endif()
  tarn_gtest_suites(${name} PROGRAM ${name} ${each} TIMEOUT ${ARG_TIMEOUT} SUITE_TIMEOUTS ${ARG_SUITE_TIMEOUTS}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TARN_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()

# Joined test programs (TARN_JOIN_TESTS). Each test program links the big libraries it
# tests, and with the sanitizers linking them is a large part of a two-core build. Joined,
# each tarn_test() program becomes a part (an object library of the same name, which keeps
# its own compile definitions and dependencies) of one program per group of test folders,
# bin/tarn_tests_<group>. Its ctest entries keep their names, <program>/<suite>, their
# settings and their serialisation, and run only the suites of the part's own files. A
# group holds the folders below tests/ that start with one of these, the longest first;
# two parts of a group must not share a suite's name (the listing stops the build when they
# do) nor a name outside an anonymous namespace.
option(TARN_JOIN_TESTS "Link the test programs of each group of test folders as one program" OFF)
set(TARN_TEST_GROUPS platform configurator/mainwin configurator loader setup Controls tools)

# The group of the current test folder: "platform", "configurator_mainwin", ...
function(tarn_test_group out_variable)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  set(found "")
  foreach(group IN LISTS TARN_TEST_GROUPS)
    string(LENGTH "${group}" length)
    string(LENGTH "${found}" found_length)
    if((folder STREQUAL group OR folder MATCHES "^${group}/") AND length GREATER found_length)
      set(found "${group}")
    endif()
  endforeach()
  if(found STREQUAL "")
    string(REGEX REPLACE "/.*" "" found "${folder}")
  endif()
  string(REPLACE "/" "_" found "${found}")
  set(${out_variable} ${found} PARENT_SCOPE)
endfunction()

# tarn_joined_test_part(<name> SOURCES ... LIBS ...)
# One tarn_test() program as a part of its group's program. A source that an earlier part
# of the group already compiles (a shared fixture) is compiled there only. A part's files are
# joined into unity batches as a library's are (TARN_UNITY_BUILD).
function(tarn_joined_test_part name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  tarn_test_group(group)
  set(program tarn_tests_${group})
  get_property(compiled GLOBAL PROPERTY TARN_JOINED_SOURCES_${program})
  set(own)
  set(tree_paths)
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE absolute)
    file(RELATIVE_PATH tree_path ${CMAKE_SOURCE_DIR} ${absolute})
    list(APPEND tree_paths ${tree_path})
    if(NOT absolute IN_LIST compiled)
      list(APPEND own ${absolute})
      set_property(GLOBAL APPEND PROPERTY TARN_JOINED_SOURCES_${program} ${absolute})
    endif()
  endforeach()
  add_library(${name} OBJECT ${own})
  target_link_libraries(${name} PUBLIC tarn_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Compiled as the program's own code would be: position-independent executable code,
  # which the shared precompiled header for tests matches.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF
    TARN_JOINED_INTO ${program} TARN_TEST_SOURCES "${tree_paths}" UNITY_BUILD ${TARN_UNITY_BUILD})
  target_compile_options(${name} PRIVATE -fPIE)
  tarn_speed_up(${name} TESTS)
  tarn_moc_where_needed(${name} ${own})
  get_property(groups GLOBAL PROPERTY TARN_JOINED_PROGRAMS)
  if(NOT groups)
    # The programs are made once every test folder has added its parts.
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarn_link_joined_tests)
  endif()
  if(NOT program IN_LIST groups)
    set_property(GLOBAL APPEND PROPERTY TARN_JOINED_PROGRAMS ${program})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARN_JOINED_PARTS_${program} ${name})
endfunction()

# Run at the end of the top folder: each group's program, linked from its parts, then its
# tests listed once and each entry's suites picked from that list.
function(tarn_link_joined_tests)
  set(unit ${CMAKE_BINARY_DIR}/tarn_joined_unit.cpp)
  file(WRITE ${unit} "// A joined test program's own source: its tests are all in its parts.\n")
  get_property(programs GLOBAL PROPERTY TARN_JOINED_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(parts GLOBAL PROPERTY TARN_JOINED_PARTS_${program})
    add_executable(${program} ${unit})
    target_link_libraries(${program} PRIVATE ${parts})
    set_target_properties(${program} PROPERTIES AUTOMOC OFF)
    set(all_tests ${CMAKE_BINARY_DIR}/${program}.tests.xml)
    set(commands COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${program}> -D ALL_TESTS=${all_tests}
      -P ${CMAKE_SOURCE_DIR}/cmake/list_test_suites.cmake)
    get_property(listings GLOBAL PROPERTY TARN_JOINED_LISTINGS_${program})
    foreach(listing IN LISTS listings)
      string(REPLACE "|" ";" definitions "${listing}")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${program}> -D ALL_TESTS=${all_tests}
        -D SOURCE_DIR=${CMAKE_SOURCE_DIR} ${definitions} -P ${CMAKE_SOURCE_DIR}/cmake/list_test_suites.cmake)
    endforeach()
    add_custom_command(TARGET ${program} POST_BUILD ${commands} VERBATIM)
  endforeach()
endfunction()

# tarn_fuzz(<name> SOURCES ... LIBS ... [CORPUS dir])
# A libFuzzer target; built only in the clang sanitizer build. CI runs each briefly,
# starting from CORPUS (seed inputs kept in the source tree) when given.
function(tarn_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET tarn_fuzz_quiet_messages)
    # Compiled once for every fuzz target; an object library, so that its handler's
    # installation is linked in although nothing refers to it.
    add_library(tarn_fuzz_quiet_messages OBJECT ${CMAKE_SOURCE_DIR}/fuzz/quiet_messages.cpp)
    target_link_libraries(tarn_fuzz_quiet_messages PUBLIC Qt6::Core)
    target_compile_options(tarn_fuzz_quiet_messages PRIVATE -fsanitize=fuzzer)
    set_target_properties(tarn_fuzz_quiet_messages PROPERTIES AUTOMOC OFF)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tarn_fuzz_quiet_messages)
  tarn_moc_where_needed(${name} ${ARG_SOURCES})
  if(ARG_CORPUS)
    set_property(GLOBAL APPEND PROPERTY TARN_FUZZ_TARGETS "${name}=${ARG_CORPUS}")
  else()
    set_property(GLOBAL APPEND PROPERTY TARN_FUZZ_TARGETS "${name}=")
  endif()
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # No shared headers: the fuzzer's instrumentation flags differ from the libraries'.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

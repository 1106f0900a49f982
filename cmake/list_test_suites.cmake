# Run after a test program is linked: asks the program for its tests and writes one line
# per test suite, "<suite>\t<gtest filter>", which the program's ctest entries are made
# from (see tarn_gtest_suites in TarnTargets.cmake).
#   cmake -D PROGRAM=<file> -D OUTPUT=<file> [-D FILTER=<gtest filter>] [-D EACH_TEST=ON]
#         -P list_test_suites.cmake
# With FILTER, only the tests it selects are listed, and each suite's filter names its
# tests one by one (a suite pattern cannot be joined with another positive pattern).
# With EACH_TEST, every test is a line of its own, "<suite>.<test>\t<suite>.<test>": for
# programs whose single tests are long (a whole installation each).
cmake_minimum_required(VERSION 3.25)

set(arguments --gtest_list_tests)
if(FILTER)
  list(APPEND arguments "--gtest_filter=${FILTER}")
endif()
# Listing starts the program's QApplication: offscreen, and without the leak report a
# sanitizer build would give at its exit (the test run itself sets its own options).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    ${PROGRAM} ${arguments}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${status}):\n${errors}")
endif()

# gtest prints "Suite." and then "  Test" lines, a parameter's value after a " #" comment.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_of_${suite})
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    list(APPEND tests_of_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} listed no tests (filter: '${FILTER}')")
endif()

set(text "")
foreach(suite IN LISTS suites)
  if(EACH_TEST)
    foreach(test IN LISTS tests_of_${suite})
      string(APPEND text "${test}\t${test}\n")
    endforeach()
    continue()
  endif()
  if(FILTER)
    list(JOIN tests_of_${suite} ":" filter)
  else()
    set(filter "${suite}.*")
  endif()
  string(APPEND text "${suite}\t${filter}\n")
endforeach()
# Written only when it changes, so that ctest's view and the file's time stay put.
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

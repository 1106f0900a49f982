# Run after a test program is linked: asks the program for its tests and writes one line
# per test suite, "<suite>\t<gtest filter>", which the program's ctest entries are made
# from (see tarn_gtest_suites in TarnTargets.cmake).
#   cmake -D PROGRAM=<file> -D OUTPUT=<file> [-D FILTER=<gtest filter>] [-D EACH_TEST=ON]
#         -P list_test_suites.cmake
# With FILTER, only the tests it selects are listed, and each suite's filter names its
# tests one by one (a suite pattern cannot be joined with another positive pattern).
# With EACH_TEST, every test is a line of its own, "<suite>.<test>\t<suite>.<test>": for
# programs whose single tests are long (a whole installation each).
# A program joined from several parts (TARN_JOIN_TESTS) is listed once with the files of its
# tests (-D ALL_TESTS=<xml file>, without OUTPUT); then each entry takes the tests of its
# part's own files (-D SOURCES=<file naming them from the tree's top, one to a line>
# -D SOURCE_DIR=<tree>), from that list or, with FILTER, from a listing of its own.
cmake_minimum_required(VERSION 3.25)

# Lists the program's tests (those FILTER selects), as text or (with xml_file) as XML with
# each test's file. Listing starts the program's QApplication: offscreen, and without the
# leak report a sanitizer build would give at its exit (the test run sets its own options).
function(list_tests out_variable xml_file)
  set(arguments --gtest_list_tests)
  if(FILTER)
    list(APPEND arguments "--gtest_filter=${FILTER}")
  endif()
  if(xml_file)
    list(APPEND arguments "--gtest_output=xml:${xml_file}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
      ${PROGRAM} ${arguments}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} could not list its tests (${status}):\n${errors}")
  endif()
  set(${out_variable} "${listing}" PARENT_SCOPE)
endfunction()

if(ALL_TESTS AND NOT OUTPUT)
  list_tests(ignored "${ALL_TESTS}")
  return()
endif()

set(suites)
if(SOURCES)
  # From the XML listing: a test belongs to the entry when its file is one of the part's.
  # Compilers may be given a file's path relative to the build folder (a compiler cache
  # does that), so a file is known by its path below the tree's top.
  if(FILTER)
    set(xml "${OUTPUT}.xml")
    list_tests(ignored "${xml}")
  else()
    set(xml "${ALL_TESTS}")
  endif()
  file(STRINGS "${SOURCES}" own_files)
  foreach(own IN LISTS own_files)
    set(own_${own} TRUE)
  endforeach()
  file(READ "${xml}" listing)
  if(FILTER)
    file(REMOVE "${xml}")
  endif()
  # A parameter's value is free text: it goes before the text is cut into lines.
  string(REGEX REPLACE " (value|type)_param=\"[^\"]*\"" "" listing "${listing}")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  <testsuite name=\"([^\"]+)\"")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^    <testcase name=\"([^\"]+)\" file=\"([^\"]+)\" line=\"[0-9]+\" />$" AND suite)
      set(test "${CMAKE_MATCH_1}")
      set(file "${CMAKE_MATCH_2}")
      if(IS_ABSOLUTE "${file}")
        cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${SOURCE_DIR}")
      endif()
      cmake_path(NORMAL_PATH file)
      string(REGEX REPLACE "^(\\.\\./)+" "" file "${file}")
      # Relative to a build folder outside the tree: the tree's own part of the path.
      while(NOT EXISTS "${SOURCE_DIR}/${file}" AND file MATCHES "/")
        string(FIND "${file}" "/" slash)
        math(EXPR slash "${slash} + 1")
        string(SUBSTRING "${file}" ${slash} -1 file)
      endwhile()
      if(own_${file})
        if(NOT suite IN_LIST suites)
          list(APPEND suites "${suite}")
          set(tests_of_${suite})
        endif()
        list(APPEND tests_of_${suite} "${suite}.${test}")
      else()
        set(foreign_${suite} "${file}")
      endif()
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    if(DEFINED foreign_${suite})
      message(FATAL_ERROR "${OUTPUT}: the suite ${suite} also holds tests of ${foreign_${suite}}, which is a "
        "part of another program joined into ${PROGRAM}: one of them needs another name")
    endif()
  endforeach()
else()
  list_tests(listing "")
  # gtest prints "Suite." and then "  Test" lines, a parameter's value after a " #" comment.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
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
endif()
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

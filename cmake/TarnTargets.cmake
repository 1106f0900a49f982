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

  # Test programs are executables: their code is compiled as position-independent
  # executable code, which a precompiled header must match.
  add_library(tarn_pch_tests OBJECT ${empty})
  set_target_properties(tarn_pch_tests PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(tarn_pch_tests PRIVATE -fPIE)
  target_compile_definitions(tarn_pch_tests PRIVATE TARN_PCH_TESTS)
  # Not Qt6::Test: it defines the test's own folders, which differ between programs.
  target_link_libraries(tarn_pch_tests PRIVATE ${qt} GTest::gtest GTest::gmock)
  target_precompile_headers(tarn_pch_tests PRIVATE ${header})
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
# one <entry> never run at the same time, as the program's suites never did before.
# EACH_TEST makes an entry of every single test instead, for programs whose tests are
# each a long run of their own.
function(tarn_gtest_suites entry)
  cmake_parse_arguments(ARG "EACH_TEST" "PROGRAM;FILTER;TIMEOUT" "COMMAND_PREFIX;SUITE_TIMEOUTS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${entry}.suites)
  add_custom_command(TARGET ${ARG_PROGRAM} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${ARG_PROGRAM}> -D OUTPUT=${listing}
      "-D FILTER=${ARG_FILTER}" -D EACH_TEST=${ARG_EACH_TEST} -P ${CMAKE_SOURCE_DIR}/cmake/list_test_suites.cmake
    VERBATIM)

  set(command)
  foreach(word IN LISTS ARG_COMMAND_PREFIX ITEMS $<TARGET_FILE:${ARG_PROGRAM}>)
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
      TIMEOUT \${timeout} RESOURCE_LOCK [==[${entry}]==] ENVIRONMENT \"${ARG_ENVIRONMENT}\")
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
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tarn_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  tarn_speed_up(${name} TESTS)
  set(each)
  if(ARG_EACH_TEST)
    set(each EACH_TEST)
  endif()
  tarn_gtest_suites(${name} PROGRAM ${name} ${each} TIMEOUT ${ARG_TIMEOUT} SUITE_TIMEOUTS ${ARG_SUITE_TIMEOUTS}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TARN_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()

# tarn_fuzz(<name> SOURCES ... LIBS ... [CORPUS dir])
# A libFuzzer target; built only in the clang sanitizer build. CI runs each briefly,
# starting from CORPUS (seed inputs kept in the source tree) when given.
function(tarn_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/quiet_messages.cpp)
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

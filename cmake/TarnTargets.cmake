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
endfunction()

# tarn_speed_up(<target> [TESTS])
# Lets one library (or, with TESTS, one test program) use the shared precompiled headers.
function(tarn_speed_up name)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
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

# tarn_test(<name> SOURCES ... LIBS ...)
# A GoogleTest program linked with the shared test main (QApplication on the offscreen platform).
function(tarn_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tarn_test_main ${ARG_LIBS} GTest::gtest GTest::gmock)
  tarn_speed_up(${name} TESTS)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARN_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TARN_SOURCE_DIR=${CMAKE_SOURCE_DIR};${TARN_NO_SYSTEM_BUS}")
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

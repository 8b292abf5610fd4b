# vt_platform_library(NAME SOURCES ... [DEPENDS ...])
# A static library of one platform service, part of the `handset` interface.
function(vt_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    ${CMAKE_SOURCE_DIR}/platform/include
    ${CMAKE_SOURCE_DIR}/platform/host
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads ${ARG_DEPENDS})
  target_link_libraries(handset INTERFACE ${name})
endfunction()

# One precompiled header shared by every test executable.
function(vt_test_pch_target)
  if(TARGET vt_test_pch)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/vt_test_pch.cpp "")
  add_library(vt_test_pch OBJECT ${CMAKE_BINARY_DIR}/vt_test_pch.cpp)
  target_link_libraries(vt_test_pch PRIVATE Threads::Threads GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
  target_precompile_headers(vt_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
    <string> <vector> <map> <memory> <functional> <filesystem> <optional>)
endfunction()

# vt_gtest(NAME SOURCES ... [LIBS ...] [NO_PCH])
# A GoogleTest executable whose every test runs in a process of its own under ctest.
function(vt_gtest name)
  cmake_parse_arguments(ARG "NO_PCH" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBS})
  # The test frameworks and the JSON reader dominate a test file's compile time.
  # (NO_PCH: a target whose libraries bring defines of their own, as SDL's do.)
  if(NOT ARG_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM vt_test_pch)
  endif()
  target_compile_definitions(${name} PRIVATE
    VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A parameterised case is named by its name generator alone: the value CTest would
  # append may print pointers, which differ from build to build.
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

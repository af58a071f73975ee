# Shared build settings and helpers for the rooms.
add_library(narvo_warnings INTERFACE)
target_compile_options(narvo_warnings INTERFACE -Wall -Wextra -Werror)

# narvo_library(NAME SOURCES... [DEPS ...]): one static library per room, with the repository
# root on the include path (#include "engine/core/node.h").
function(narvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE narvo_warnings)
endfunction()

include(GoogleTest)
# narvo_test(NAME SOURCES... [DEPS ...]): a GoogleTest executable, each test its own ctest entry.
function(narvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                                        narvo_warnings)
  # A test that opens the default data directory finds it inside the build tree, never in the
  # user's home.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
endfunction()

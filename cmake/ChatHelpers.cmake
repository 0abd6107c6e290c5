# Helpers that give every target of the project the same settings.

set(CHAT_WARNINGS -Wall -Wextra -Wpedantic)

# chat_add_library(NAME ALIAS SOURCES... [LINK libs...])
function(chat_add_library name alias)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(${alias} ALIAS ${name})
  target_compile_options(${name} PRIVATE ${CHAT_WARNINGS})
  # The source folder only while building: the plug-in kit installs some of these libraries.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# chat_add_test(SOURCE [LINK libs...] [LABELS labels...] [TIMEOUT seconds]): one test executable per
# test file; each GoogleTest case becomes its own CTest test, ended after TIMEOUT seconds when given
# (a window test that waits for a dialog nobody answers must not hold the run for CTest's 25 minutes).
function(chat_add_test source)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINK;LABELS" ${ARGN})
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${CHAT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}" ${timeout})
endfunction()

# Small helpers shared by every folder's CMakeLists.txt.

# GoogleTest from the sources Debian ships, so that native and cross builds
# use the same one.
macro(r2q_require_gtest)
  if(NOT TARGET GTest::gtest_main)
    if(EXISTS /usr/src/googletest/CMakeLists.txt)
      set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
      set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
      add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
      # Recent GoogleTest defines these names itself.
      if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
      endif()
    else()
      find_package(GTest REQUIRED)
    endif()
  endif()
endmacro()

# r2q_link_reference(TARGET): links the tests' own statement of the
# conversion rules (tests/reference/, include "reference/Reference.h"). It
# links nothing of the program, and is built once for whichever of the test
# suites and the fuzz targets asks first.
function(r2q_link_reference target)
  if(NOT TARGET r2q_reference)
    add_library(r2q_reference STATIC ${CMAKE_SOURCE_DIR}/tests/reference/Reference.cpp)
    target_include_directories(r2q_reference PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  endif()
  target_link_libraries(${target} PRIVATE r2q_reference)
endfunction()

# r2q_add_test(NAME SOURCES a.cpp b.cpp LIBS core ... [REFERENCE] [LABELS x] [ENV A=B ...] [ARGS ...])
# One executable per module, one CTest entry per executable: under Wine each
# start of a program costs, so a suite runs in one process. REFERENCE links
# the tests' reference of the rules.
function(r2q_add_test name)
  cmake_parse_arguments(T "REFERENCE" "" "SOURCES;LIBS;LABELS;ENV;ARGS" ${ARGN})
  r2q_require_gtest()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(T_REFERENCE)
    r2q_link_reference(${name})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  # A sanitized build runs the fault suites several times slower: one
  # measured 675 s on a loaded machine.
  if(R2Q_SANITIZE)
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

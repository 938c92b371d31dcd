# Helpers shared by every folder's CMakeLists.txt.

set(SLOWSTRIKE_WARNINGS -Wall -Wextra -Wpedantic)

# slowstrike_library(NAME target DEPS a b c [SOURCES ...])
# Builds the .cpp files of the calling folder (or the given SOURCES) into a static library.
# Include paths are rooted at src/, so headers are named "platform/core/GameObject.h", "core/Data.h".
function(slowstrike_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    # A folder whose sources have not landed yet: a header-only target keeps its dependents configurable.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${ARG_NAME} PRIVATE ${SLOWSTRIKE_WARNINGS})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
endfunction()

# slowstrike_test(NAME binary LABELS a b DEPS targets [SOURCES ...])
# One GoogleTest binary per folder; every test is registered with CTest under the given labels.
function(slowstrike_test)
  cmake_parse_arguments(ARG "" "NAME" "LABELS;DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    message(STATUS "${ARG_NAME}: no test sources yet, skipped")
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${SLOWSTRIKE_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${ARG_NAME}
    PROPERTIES LABELS "${ARG_LABELS}"
               ENVIRONMENT "SDL_AUDIODRIVER=dummy;SLOWSTRIKE_CONTENT=${CMAKE_SOURCE_DIR}/content"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt (benchmarks, tools).
function(slowstrike_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

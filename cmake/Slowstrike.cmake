# Helpers shared by every folder's CMakeLists.txt.

set(SLOWSTRIKE_WARNINGS -Wall -Wextra -Wpedantic)

# slowstrike_include_root(OUT var)
# Headers are named from src/ ("platform/core/GameObject.h", "core/Data.h"), but no target sees all of src/:
# each game folder gets an include root of its own in the build tree, holding one link named after the
# folder, and a target sees only the roots of what it links. Including a header of a folder one does not
# link therefore fails to compile. The engine shares one root for the whole of src/platform.
function(slowstrike_include_root out)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# slowstrike_library(NAME target DEPS a b c [SOURCES ...])
# Builds the .cpp files of the calling folder (or the given SOURCES) into a static library.
function(slowstrike_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  slowstrike_include_root(root)
  if(NOT ARG_SOURCES)
    # A folder whose sources have not landed yet: a header-only target keeps its dependents configurable.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${root})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${root})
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

# slowstrike_check_layers(LAYERS "a" "b c" "d" ...)
# The game's folders in layers, lowest first; folders named in one string share a layer. A game library may
# link game libraries of lower layers only, so the dependencies point one way and a cycle stops the
# configuration with the offending link named.
function(slowstrike_check_layers)
  cmake_parse_arguments(ARG "" "" "LAYERS" ${ARGN})
  set(rank 0)
  foreach(layer IN LISTS ARG_LAYERS)
    separate_arguments(folders UNIX_COMMAND "${layer}")
    foreach(folder IN LISTS folders)
      set(rank_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  foreach(layer IN LISTS ARG_LAYERS)
    separate_arguments(folders UNIX_COMMAND "${layer}")
    foreach(folder IN LISTS folders)
      if(NOT TARGET game_${folder})
        continue()
      endif()
      get_target_property(type game_${folder} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links game_${folder} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(links game_${folder} LINK_LIBRARIES)
      endif()
      foreach(link IN LISTS links)
        if(link MATCHES "^game_(.+)$")
          set(other ${CMAKE_MATCH_1})
          if(NOT DEFINED rank_${other})
            message(FATAL_ERROR "game_${folder} links ${link}, which has no place in the game's layers")
          endif()
          if(NOT rank_${other} LESS rank_${folder})
            string(REPLACE ";" " < " order "${ARG_LAYERS}")
            message(FATAL_ERROR "game_${folder} links ${link}: a game library links only lower layers "
                                "(${order})")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The browser build (emcmake, see scripts/web/build.sh). Its libraries are built once by scripts/web/setup.sh
# into SLOWSTRIKE_WEB_PREFIX; the header-only ones are linked there from the desktop's Debian packages. The
# targets carry the desktop names, so the folders' CMakeLists.txt stay the same for both builds.
set(SLOWSTRIKE_WEB_PREFIX "" CACHE PATH "The web libraries built by scripts/web/setup.sh (its prefix folder)")
if(NOT EXISTS "${SLOWSTRIKE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "SLOWSTRIKE_WEB_PREFIX (\"${SLOWSTRIKE_WEB_PREFIX}\") holds no web libraries; "
                      "scripts/web/setup.sh builds them and prints their folder")
endif()
set(web_include ${SLOWSTRIKE_WEB_PREFIX}/include)
set(web_lib ${SLOWSTRIKE_WEB_PREFIX}/lib)

# Threads are web workers: every object of the program is built for shared memory. Exceptions are caught,
# as on the desktop (emscripten's default turns a throw into an abort).
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)
# The coroutine types come from <experimental/coroutine> here (platform/core/CoroutineSupport.h).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)

function(slowstrike_web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${ARG_INCLUDE})
  set(files)
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND files ${web_lib}/lib${lib}.a)
  endforeach()
  target_link_libraries(${name} INTERFACE ${files})
  target_link_options(${name} INTERFACE ${ARG_OPTIONS})
endfunction()

slowstrike_web_library(Threads::Threads)
slowstrike_web_library(SDL2::SDL2 INCLUDE ${web_include} ${web_include}/SDL2 LIBS SDL2)
slowstrike_web_library(PkgConfig::BULLET INCLUDE ${web_include}/bullet LIBS BulletDynamics BulletCollision LinearMath)
slowstrike_web_library(Freetype::Freetype INCLUDE ${web_include}/freetype2 LIBS freetype)
# WebGL 2 is OpenGL ES 3.0; the browser has no EGL and no fontconfig (the font files ship with the page).
slowstrike_web_library(PkgConfig::GLESV2 OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
slowstrike_web_library(PkgConfig::FONTCONFIG)
slowstrike_web_library(nlohmann_json::nlohmann_json INCLUDE ${web_include})
slowstrike_web_library(glm::glm INCLUDE ${web_include})
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${web_include}/stb)

# slowstrike_web_program(target): the page's program. Its files (name.js, .wasm, .data, .worker.js) are
# written beside the target; the content, the build settings and the fonts are packed into name.data.
function(slowstrike_web_program target)
  set(fonts ${CMAKE_BINARY_DIR}/web-fonts)
  target_link_options(${target} PRIVATE
    -sUSE_PTHREADS=1
    # Workers made ahead: a thread started later would wait for the page's next turn, and the game may
    # wait for its file writer within a frame.
    -sPTHREAD_POOL_SIZE=4
    # Growth lets a phone start with little memory; with threads it costs JavaScript's heap accesses a check,
    # which is known and accepted here.
    -sALLOW_MEMORY_GROWTH=1
    -Wno-pthreads-mem-growth
    -sINITIAL_MEMORY=134217728
    -sMAXIMUM_MEMORY=1073741824
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    -sENVIRONMENT=web,worker
    # Module.FS lets the page (and its tests) look into the data folder.
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']"
    # This emscripten's socket emulation needs libc's byte-order helpers and does not pull them in itself.
    "-sEXPORTED_FUNCTIONS=['_main','_htons','_ntohs']"
    # SHELL: keeps each option with its value; the repeated option would otherwise be folded into one.
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/scripts/web/page/pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/game/content"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/config/build_settings.json@/game/config/build_settings.json"
    "SHELL:--preload-file ${fonts}@/game/fonts")
  set_target_properties(${target} PROPERTIES SUFFIX ".js"
                        LINK_DEPENDS "${CMAKE_SOURCE_DIR}/scripts/web/page/pre.js")
endfunction()

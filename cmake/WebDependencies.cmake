# The web build's libraries: built for WebAssembly by web/deps.sh from Debian's source
# packages into TERRACE_WEB_PREFIX, and given here under the names the desktop build's
# packages use, so a folder's CMakeLists reads the same for both.
set(TERRACE_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Libraries built by web/deps.sh")
if(NOT EXISTS "${TERRACE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${TERRACE_WEB_PREFIX}: run web/deps.sh (./dev web does)")
endif()
set(web_include "${TERRACE_WEB_PREFIX}/include")
set(web_lib "${TERRACE_WEB_PREFIX}/lib")

function(terrace_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEPS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(includes)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${web_include}/${dir}")
  endforeach()
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libs "${web_lib}/lib${lib}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                              INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}"
                                              INTERFACE_LINK_LIBRARIES "${libs};${ARG_DEPS}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
terrace_web_library(glm::glm INCLUDES .)
terrace_web_library(ZLIB::ZLIB LIBS z INCLUDES .)
terrace_web_library(PNG::PNG LIBS png16 INCLUDES . DEPS ZLIB::ZLIB)
terrace_web_library(libjpeg-turbo::turbojpeg LIBS turbojpeg INCLUDES .)
terrace_web_library(Freetype::Freetype LIBS freetype INCLUDES freetype2 DEPS ZLIB::ZLIB)
terrace_web_library(simdjson::simdjson LIBS simdjson INCLUDES .)
terrace_web_library(pugixml::pugixml LIBS pugixml INCLUDES .)
terrace_web_library(fmt::fmt LIBS fmt INCLUDES .)
terrace_web_library(SDL2::SDL2 LIBS SDL2 INCLUDES SDL2)
terrace_web_library(terrace_bullet LIBS BulletDynamics BulletCollision LinearMath INCLUDES bullet)

# <coroutine> by its standard name (web/compat), for every target.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/web/compat")
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A task that resumes the next one hands over in a tail call (symmetric transfer), which
# WebAssembly has as its tail-call feature (Chromium since 112). Only those: clang 14
# turns ordinary calls into tail calls that pop the frame a pointer argument still points
# into (the JSON reader read freed stack at -O2), so sibling calls stay plain calls.
add_compile_options(-mtail-call -fno-optimize-sibling-calls)
add_link_options(-mtail-call)

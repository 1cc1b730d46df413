# Warnings for our own targets only; third-party headers come in as system headers.
add_library(terrace_warnings INTERFACE)
target_compile_options(terrace_warnings INTERFACE -Wall -Wextra -Wpedantic
  -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
# Shadowed locals: g++'s form; clang (the fuzz and web builds) has no "=local".
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(terrace_warnings INTERFACE -Wshadow=local)
endif()
if(TERRACE_WERROR)
  target_compile_options(terrace_warnings INTERFACE -Werror)
endif()
# g++ 12 reports false positives inside std::string when it inlines at -O2/-O3 (GCC bugs
# 105329 and 105651); they stay warnings in optimised builds instead of errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(terrace_warnings INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=maybe-uninitialized>)
endif()
if(TERRACE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# terrace_library(NAME SOURCES... [DEPS ...]) — one library per folder. Includes are
# written from the repository root (#include "engine/core/player.h"); a library hands
# that include folder on to whoever links it.
function(terrace_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE terrace_warnings)
endfunction()

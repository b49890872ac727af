# Shared compiler settings and small helpers for the project's targets.

add_library(zc_warnings INTERFACE)
target_compile_options(zc_warnings INTERFACE -Wall -Wextra)

if(ZC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds: every target gets the fuzzer's coverage hooks and the
# sanitizers; the fuzz programs themselves link libFuzzer (tests/fuzz).
if(ZC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZC_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# zc_library(<name> SOURCES ... [DEPS ...])
# A static library of the toolkit: warnings on, headers found relative to the
# repository root (#include "arith/error.h").
function(zc_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE zc_warnings)
endfunction()

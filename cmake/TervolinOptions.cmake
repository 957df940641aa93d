# Compile options shared by every target of the project.

# tervolin_options: an interface target that carries the processor, warning
# and sanitizer flags; every project target links it.
add_library(tervolin_options INTERFACE)
target_compile_options(tervolin_options INTERFACE
  -mavx2 -mbmi2 -mmovbe
  -Wall -Wextra -Wpedantic -Werror
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)

if(TERVOLIN_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(TERVOLIN_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread)
elseif(NOT TERVOLIN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TERVOLIN_SANITIZE must be empty, address or thread")
endif()
if(_san)
  target_compile_options(tervolin_options INTERFACE ${_san})
  target_link_options(tervolin_options INTERFACE ${_san})
  # Third-party test code is built with the same runtime.
  add_compile_options(${_san})
  add_link_options(${_san})
  # Line tables, inlined frames included, are all a sanitizer report needs;
  # full debug information would add a fifth to these builds' compile time.
  add_compile_options(-g1)
endif()

if(TERVOLIN_FUZZ)
  # Coverage instrumentation for the library too, not only the fuzz targets.
  target_compile_options(tervolin_options INTERFACE -fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage_ignorelist.txt)
endif()

if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC assumes a 16-byte-aligned stack on Windows but may spill AVX
  # registers with aligned 32-byte moves, which fault there: the assembler
  # writes every aligned vector move as an unaligned one (same speed on
  # aligned data). CheckStackVectorMoves.cmake proves it for the DLL.
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()

if(WIN32)
  # Windows binaries import only system DLLs.
  target_link_options(tervolin_options INTERFACE -static-libgcc -static-libstdc++ -static)
  add_link_options(-static-libgcc -static-libstdc++ -static)
endif()

find_package(Threads REQUIRED)
target_link_libraries(tervolin_options INTERFACE Threads::Threads)

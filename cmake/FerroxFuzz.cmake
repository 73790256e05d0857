# The fuzz targets of the parsers of outside input (tests/fuzz), built with
# libFuzzer, which only clang provides:
#
#   CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release -DFERROX_FUZZ=ON
#   ninja -C build/fuzz ferrox_fuzzers
#
# Every target is compiled with coverage for the fuzzer and with
# AddressSanitizer + UndefinedBehaviorSanitizer (FERROX_SANITIZE is set to
# them unless given), so that a memory error or undefined behaviour is a
# finding like a crash. Without FERROX_FUZZ the same targets are built by the
# normal test build as replay programs that run their seed corpus and the
# inputs of earlier findings (ctest: fuzz_replay.*).

option(FERROX_FUZZ "Build the libFuzzer targets (needs clang) instead of the plug-ins' tests" OFF)

if(NOT FERROX_FUZZ)
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "FERROX_FUZZ needs clang (libFuzzer), e.g. CC=clang-14 CXX=clang++-14; found ${CMAKE_CXX_COMPILER_ID}")
endif()

if(NOT FERROX_SANITIZE)
  set(FERROX_SANITIZE "address,undefined" CACHE STRING "" FORCE)
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
# The fuzz build runs only the fuzz targets.
set(FERROX_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(FERROX_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)

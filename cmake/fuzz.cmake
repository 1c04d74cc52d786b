# Fuzzing build: the probe's logic over the simulated Windows, fed arbitrary platform answers by
# libFuzzer, under AddressSanitizer and UndefinedBehaviorSanitizer. Needs clang.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzzing build needs clang (the fuzz preset chooses it)")
endif()

set(EXTRA_SANITIZE -fsanitize=fuzzer-no-link)
include(${CMAKE_SOURCE_DIR}/cmake/simulated.cmake)

add_subdirectory(fuzz)

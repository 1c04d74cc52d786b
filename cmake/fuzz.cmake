# Fuzzing build: the probe's logic over the simulated Windows, fed arbitrary platform answers by
# libFuzzer, under AddressSanitizer and UndefinedBehaviorSanitizer. Needs clang.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzzing build needs clang (the fuzz preset chooses it)")
endif()

set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${SANITIZE} -fsanitize=fuzzer-no-link)
add_link_options(${SANITIZE})

file(GLOB COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp)
add_library(common STATIC ${COMMON_SOURCES})
target_include_directories(common PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(common PRIVATE ${PROGRAM_CXX_FLAGS})

file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(sim STATIC ${SIM_SOURCES})
target_include_directories(sim PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(sim PRIVATE -Wall -Wextra -Werror)

file(GLOB sysprobe_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sysprobe/*.cpp)
add_library(sysprobe_logic STATIC ${sysprobe_SOURCES})
target_compile_options(sysprobe_logic PRIVATE ${PROGRAM_CXX_FLAGS})
target_link_libraries(sysprobe_logic PUBLIC common sim)

add_subdirectory(fuzz)

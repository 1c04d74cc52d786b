# The shared text helpers and the simulated Windows, under AddressSanitizer and
# UndefinedBehaviorSanitizer, for the builds that run the logic natively (native, fuzz).
set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${SANITIZE} ${EXTRA_SANITIZE})
add_link_options(${SANITIZE})

file(GLOB COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp)
add_library(common STATIC ${COMMON_SOURCES})
target_include_directories(common PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(common PRIVATE ${PROGRAM_CXX_FLAGS})

file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(sim STATIC ${SIM_SOURCES})
target_include_directories(sim PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(sim PRIVATE -Wall -Wextra -Werror)

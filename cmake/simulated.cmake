# The shared text helpers, the simulated Windows and each program's logic (everything but the
# entry point, as libraries the tests link), under AddressSanitizer and
# UndefinedBehaviorSanitizer, for the builds that run the logic natively (native, fuzz).
set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${SANITIZE} ${EXTRA_SANITIZE})
add_link_options(${SANITIZE})

add_library(common STATIC ${COMMON_SOURCES})
target_include_directories(common PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(common PRIVATE ${PROGRAM_CXX_FLAGS})

add_library(sim STATIC ${SIM_SOURCES})
target_include_directories(sim PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(sim PRIVATE -Wall -Wextra -Werror)

add_library(sysprobe_logic STATIC ${SYSPROBE_SOURCES})
add_library(purger_logic STATIC ${PURGER_SOURCES})
foreach(logic sysprobe_logic purger_logic)
  target_compile_options(${logic} PRIVATE ${PROGRAM_CXX_FLAGS})
  target_link_libraries(${logic} PUBLIC common sim)
endforeach()

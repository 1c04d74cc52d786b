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

# The programs' dialog templates and the probe's report lines, for the tests that build the
# dialogs in the simulation: written from the one description that the end-to-end tests and the
# checks of the built programs read too (tests/templates.py).
set(TEMPLATES_HEADER ${CMAKE_BINARY_DIR}/generated/dialog_templates.h)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/templates_header.py
                        ${TEMPLATES_HEADER}
                RESULT_VARIABLE templates_failed)
if(templates_failed)
  message(FATAL_ERROR "tests/templates_header.py could not write ${TEMPLATES_HEADER}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/tests/templates.py ${CMAKE_SOURCE_DIR}/tests/templates_header.py)
add_library(dialog_templates INTERFACE)
target_include_directories(dialog_templates INTERFACE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(dialog_templates INTERFACE sim)

# Native build: the programs' logic over the simulated Windows, with its tests, under
# AddressSanitizer and UndefinedBehaviorSanitizer.
find_package(GTest REQUIRED)
include(GoogleTest)

include(${CMAKE_SOURCE_DIR}/cmake/simulated.cmake)

# Each program's logic, everything but the entry point, as a library the tests link.
foreach(program sysprobe purger)
  file(GLOB ${program}_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${program}/*.cpp)
  if(${program}_SOURCES)
    add_library(${program}_logic STATIC ${${program}_SOURCES})
    target_compile_options(${program}_logic PRIVATE ${PROGRAM_CXX_FLAGS})
    target_link_libraries(${program}_logic PUBLIC common sim)
  endif()
endforeach()

add_subdirectory(tests/unit)
add_subdirectory(tests/conformance)
add_subdirectory(tests/worlds)

# The icons are made by a script: the committed files must be what it makes.
add_test(NAME icons COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/icons_test.py
                            ${CMAKE_SOURCE_DIR})

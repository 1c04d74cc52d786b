# Native build: the programs' logic over the simulated Windows, with its tests, under
# AddressSanitizer and UndefinedBehaviorSanitizer.
find_package(GTest REQUIRED)
include(GoogleTest)

include(${CMAKE_SOURCE_DIR}/cmake/simulated.cmake)

add_subdirectory(tests/unit)
add_subdirectory(tests/conformance)
add_subdirectory(tests/worlds)

# The icons are made by a script: the committed files must be what it makes.
add_test(NAME icons COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/icons_test.py
                            ${CMAKE_SOURCE_DIR})

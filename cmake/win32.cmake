# Windows build: the real programs, PE32 for i386, linking no C runtime, and the
# conformance cases and the automation tool, which run under Wine.
enable_language(RC)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 1252")

# The stack as the 32-bit Windows ABI keeps it: aligned to 4 bytes, arguments pushed, no frame
# pointer. Without stack probes a frame larger than the guard page would step over it, so no
# function may have one (-Wframe-larger-than, an error with -Werror).
set(PROGRAM_WIN32_STACK_FLAGS -mpreferred-stack-boundary=2 -fomit-frame-pointer
    -mno-accumulate-outgoing-args -mno-stack-arg-probe -Wframe-larger-than=4000)
# Constant arrays aligned as the ABI asks, not to 32 bytes for vector loads the programs never
# make.
set(PROGRAM_WIN32_DATA_FLAGS -malign-data=abi)

# Size-optimised, stripped, and reproducible (no time stamps in the headers). No per-object
# data sections: with them this toolchain stores zero-filled globals in the file.
set(PROGRAM_WIN32_FLAGS ${PROGRAM_CXX_FLAGS} -Os -ffreestanding -fno-builtin
    -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-ident
    -fno-stack-protector -fno-threadsafe-statics -ffunction-sections
    ${PROGRAM_WIN32_STACK_FLAGS} ${PROGRAM_WIN32_DATA_FLAGS})
set(PROGRAM_WIN32_LINK -nostdlib -static -mwindows -s -Wl,--gc-sections
    -Wl,-e,_ProgramEntry -Wl,--no-insert-timestamp -Wl,--build-id=none)

# The version number, from the header the resource scripts include.
file(STRINGS ${CMAKE_SOURCE_DIR}/common/version.h version_lines REGEX "#define PROJECT_VERSION_TEXT")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" PROJECT_VERSION_TEXT "${version_lines}")
set(PROJECT_VERSION_FULL ${PROJECT_VERSION_TEXT}.0)

# program: name; SOURCES: its own sources (the shared ones and the platform's are added);
# LIBS: the system libraries it imports; LEVEL: its manifest's requested execution level;
# REAL_VERSION: the manifest names the
# systems from Vista to 11, so that the version query reports the real version there (the
# probe shows it; the remover asks only for the family and whether it is NT 6.0 or later, which
# every answer gives, and has no room for the list).
function(add_windows_program program)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "REAL_VERSION" "LEVEL" "SOURCES;LIBS")
  # The manifest is written without indentation or comments, which would cost the file room.
  set(MANIFEST_COMPATIBILITY "")
  if(ARG_REAL_VERSION)
    # Vista, 7, 8, 8.1, and 10 and 11.
    string(CONCAT MANIFEST_COMPATIBILITY
           "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>\n"
           "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
           "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
           "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
           "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
           "</application></compatibility>\n")
  endif()
  set(MANIFEST_NAME ${program})
  set(MANIFEST_LEVEL ${ARG_LEVEL})
  configure_file(${CMAKE_SOURCE_DIR}/common/program.manifest.in
                 ${CMAKE_BINARY_DIR}/manifests/${program}.manifest @ONLY)
  add_executable(${program} WIN32 ${ARG_SOURCES} ${COMMON_SOURCES}
                 ${PLATFORM_WIN32_SOURCES} ${CMAKE_SOURCE_DIR}/${program}/${program}.rc)
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/manifests)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${program}/${program}.rc PROPERTIES
      OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/manifests/${program}.manifest;${CMAKE_SOURCE_DIR}/${program}/${program}.ico;${CMAKE_SOURCE_DIR}/common/version.h")
  target_compile_options(${program} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PROGRAM_WIN32_FLAGS}>)
  target_link_options(${program} PRIVATE ${PROGRAM_WIN32_LINK})
  # libgcc supplies the 64-bit division helpers; it imports nothing.
  target_link_libraries(${program} PRIVATE ${ARG_LIBS} gcc)
  set_target_properties(${program} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# The probe only reads; the remover removes below Program Files and HKEY_LOCAL_MACHINE, which
# an unelevated process cannot, and undeclared it would run virtualised and fail silently.
add_windows_program(sysprobe REAL_VERSION SOURCES ${SYSPROBE_SOURCES} LIBS kernel32 user32 advapi32 winmm
                    LEVEL asInvoker)
add_windows_program(purger SOURCES ${PURGER_SOURCES} LIBS kernel32 user32 advapi32
                    LEVEL requireAdministrator)

# GoogleTest from Debian's sources, built with this toolchain.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_subdirectory(tests/conformance)
add_subdirectory(tests/e2e)
add_subdirectory(tests/worlds)

# The programs as files: format, size, imports, resources, read with pefile (Debian's
# python3-pefile). The interpreter found first may not see Debian's packages (one of the user's
# own): the first of it and the system's that can import pefile runs the checks.
set(PEFILE_PYTHON "")
foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
  if(NOT PEFILE_PYTHON AND EXISTS ${candidate})
    execute_process(COMMAND ${candidate} -c "import pefile" RESULT_VARIABLE pefile_missing
                    OUTPUT_QUIET ERROR_QUIET)
    if(pefile_missing EQUAL 0)
      set(PEFILE_PYTHON ${candidate})
    endif()
  endif()
endforeach()
if(NOT PEFILE_PYTHON)
  message(WARNING "no Python interpreter can import pefile: install python3-pefile")
  set(PEFILE_PYTHON ${Python3_EXECUTABLE}) # the checks then say what is missing
endif()
add_test(NAME program_files
         COMMAND ${PEFILE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/check_programs.py
                 --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR})

# The same sources give the same bytes in another build folder.
add_test(NAME reproducible_build
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/check_reproducible.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR})
set_tests_properties(reproducible_build PROPERTIES TIMEOUT 600)

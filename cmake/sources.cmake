# The sources of each program and library, each listed once, for every build that compiles
# them. A new source file goes into the list of the program or library it belongs to; a file
# that is in no list stops the configuration and says so (require_listed below).
#
# A list's order is the order the programs link in, which fixes their bytes.

# Shared by both programs.
set(COMMON_SOURCES
    common/dialog.cpp
    common/text.cpp)

# The probe, all but its entry point.
set(SYSPROBE_SOURCES
    sysprobe/clock.cpp
    sysprobe/hardware.cpp
    sysprobe/report_copy.cpp
    sysprobe/publisher_keys.cpp
    sysprobe/string_list.cpp
    sysprobe/version.cpp
    sysprobe/window.cpp)

# The remover's engine: everything of the remover but its window, as the benchmark and the
# Wine worlds run it.
set(PURGER_ENGINE_SOURCES
    purger/base_folders.cpp
    purger/catalogue.cpp
    purger/desk.cpp
    purger/engine.cpp
    purger/entry_names.cpp
    purger/folder_holds.cpp
    purger/forced_removal.cpp
    purger/late_bound.cpp
    purger/links.cpp
    purger/paths.cpp
    purger/removal.cpp
    purger/title_keys.cpp
    purger/walks.cpp
    purger/what_stayed.cpp)

# The remover's window.
set(PURGER_WINDOW_SOURCES
    purger/result_box.cpp
    purger/window.cpp
    purger/window_wait.cpp)

# The real platform under the programs: the entry point, the few runtime pieces the compiler
# calls, the machine helpers.
set(PLATFORM_WIN32_SOURCES
    platform/win32/entry.cpp
    platform/win32/crt.cpp
    platform/win32/machine.cpp)

# The simulated Windows the logic's tests run on.
set(SIM_SOURCES
    platform/sim/accounts.cpp
    platform/sim/clipboard.cpp
    platform/sim/clock.cpp
    platform/sim/codepage.cpp
    platform/sim/controls.cpp
    platform/sim/core.cpp
    platform/sim/dialogs.cpp
    platform/sim/environment.cpp
    platform/sim/file_handles.cpp
    platform/sim/file_nodes.cpp
    platform/sim/file_search.cpp
    platform/sim/file_setup.cpp
    platform/sim/files.cpp
    platform/sim/hardware.cpp
    platform/sim/heap.cpp
    platform/sim/libraries.cpp
    platform/sim/machine.cpp
    platform/sim/message_boxes.cpp
    platform/sim/message_queue.cpp
    platform/sim/names.cpp
    platform/sim/other_process.cpp
    platform/sim/registry.cpp
    platform/sim/registry_keys.cpp
    platform/sim/registry_setup.cpp
    platform/sim/strings.cpp
    platform/sim/version.cpp
    platform/sim/window_setup.cpp)

foreach(list COMMON_SOURCES SYSPROBE_SOURCES PURGER_ENGINE_SOURCES PURGER_WINDOW_SOURCES
             PLATFORM_WIN32_SOURCES SIM_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_SOURCE_DIR}/)
endforeach()
set(PURGER_SOURCES ${PURGER_ENGINE_SOURCES} ${PURGER_WINDOW_SOURCES})

# Stops the configuration when a file that matches the pattern (a glob, relative to the
# source folder) is in none of the named lists, so a file added without its list entry is
# never silently left out of a program or a suite. The glob is watched: a new file makes the
# next build configure again.
function(require_listed pattern)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
  set(listed "")
  foreach(list ${ARGN})
    list(APPEND listed ${${list}})
  endforeach()
  foreach(file ${found})
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${file})
      file(RELATIVE_PATH list_file ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      string(REPLACE ";" " or " lists "${ARGN}")
      message(FATAL_ERROR "${relative} is in no list: add it to ${lists} in ${list_file}")
    endif()
  endforeach()
endfunction()

require_listed(common/*.cpp COMMON_SOURCES)
require_listed(sysprobe/*.cpp SYSPROBE_SOURCES)
require_listed(purger/*.cpp PURGER_ENGINE_SOURCES PURGER_WINDOW_SOURCES)
require_listed(platform/win32/*.cpp PLATFORM_WIN32_SOURCES)
require_listed(platform/sim/*.cpp SIM_SOURCES)

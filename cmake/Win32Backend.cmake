# flagwatch.exe: the Win32 backend and the Win32 services, cross-built with
# MinGW-w64 (see cmake/mingw-w64-x86_64.cmake and the "windows" preset).

enable_language(RC)

# The Win32 services that the core declares: the flag file, the program file
# and where code lies in it.
add_library(fw_os_win32 OBJECT
  src/flag/flag_files_win32.cpp
  src/components/win32/worker_thread_win32.cpp
  src/app/win32/code_location_win32.cpp
  src/app/win32/program_file_win32.cpp)
target_link_libraries(fw_os_win32 PUBLIC fw_core)

# The Win32 backend: the peers of the components, the application shell and
# the message loop, form descriptions as resources. Every peer is a
# Win32*Peer.cpp, so the peer of a new kind of component needs no line here.
file(GLOB FLAGWATCH_WIN32_PEER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/components/win32/Win32*Peer.cpp)
add_library(fw_win32 OBJECT
  ${FLAGWATCH_WIN32_PEER_SOURCES}
  src/components/win32/DialogKeys.cpp
  src/components/win32/WindowClass.cpp
  src/components/win32/form_resource_win32.cpp
  src/app/win32/Win32ApplicationShell.cpp
  src/app/win32/text_case_win32.cpp)
target_link_libraries(fw_win32 PUBLIC fw_core user32 gdi32 comctl32)

# The seams that a build may replace (tests/variants/, bench/): the timer,
# and how the program was asked to show its window.
add_library(fw_timer_win32 OBJECT src/components/win32/timer_peer_win32.cpp)
target_link_libraries(fw_timer_win32 PRIVATE fw_core)
add_library(fw_show_state_win32 OBJECT src/app/win32/start_show_state_win32.cpp)
target_link_libraries(fw_show_state_win32 PRIVATE fw_core)
set(FLAGWATCH_TIMER fw_timer_win32)
set(FLAGWATCH_START_SHOW_STATE fw_show_state_win32)

# MAINICON: the picture of src/icons/MAINICON.xpm as a 32 x 32 icon in 16
# colours.
find_program(CONVERT convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
set(FLAGWATCH_ICO ${CMAKE_BINARY_DIR}/icons/MAINICON.ico)
add_custom_command(OUTPUT ${FLAGWATCH_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND ${CONVERT} ${PROJECT_SOURCE_DIR}/src/icons/MAINICON.xpm ${CMAKE_BINARY_DIR}/icons/MAINICON.png
  COMMAND ${ICOTOOL} -c -b 4 -o ${FLAGWATCH_ICO} ${CMAKE_BINARY_DIR}/icons/MAINICON.png
  DEPENDS ${PROJECT_SOURCE_DIR}/src/icons/MAINICON.xpm
  COMMENT "Making MAINICON.ico")
set(FLAGWATCH_UNIT1_JSON ${PROJECT_SOURCE_DIR}/src/Unit1.json)
set(FLAGWATCH_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
# The version resources' copyright: the exe's, the installer's and the uninstaller's.
set(FLAGWATCH_COPYRIGHT "Copyright (c) 2026 The flagwatch developers. MIT License.")
set(FLAGWATCH_MANIFEST ${CMAKE_BINARY_DIR}/flagwatch.exe.manifest)
configure_file(packaging/windows/flagwatch.exe.manifest.in ${FLAGWATCH_MANIFEST} @ONLY)
configure_file(src/app/win32/flagwatch.rc.in ${CMAKE_BINARY_DIR}/flagwatch.rc @ONLY)
add_custom_target(flagwatch_icon DEPENDS ${FLAGWATCH_ICO})

# flagwatch_executable(NAME TIMER SHOW_STATE)
# The program, with the timer and the start show state given, in the top of
# the build folder.
function(flagwatch_executable name timer show_state)
  add_executable(${name} WIN32 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/app/main.cpp ${CMAKE_BINARY_DIR}/flagwatch.rc)
  # The resources take in the icon, the form description and the manifest.
  set_source_files_properties(${CMAKE_BINARY_DIR}/flagwatch.rc TARGET_DIRECTORY ${name} PROPERTIES
    OBJECT_DEPENDS "${FLAGWATCH_ICO};${FLAGWATCH_UNIT1_JSON};${FLAGWATCH_MANIFEST}")
  add_dependencies(${name} flagwatch_icon)
  target_link_libraries(${name} PRIVATE fw_core fw_os_win32 fw_win32 ${timer} ${show_state})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # A release carries no symbols: the exe is a third of the size.
  target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
endfunction()

flagwatch_executable(flagwatch ${FLAGWATCH_TIMER} ${FLAGWATCH_START_SHOW_STATE})
include(cmake/PackageWindows.cmake)

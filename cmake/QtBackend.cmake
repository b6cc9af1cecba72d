# flagwatch on Linux: the Qt 6 backend on X11, and the POSIX services.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# What Linux offers in place of the Win32 services: the flag file, the
# program file and where code lies in it, and no start show state.
add_library(fw_os_posix OBJECT
  src/flag/flag_files_posix.cpp
  src/components/posix/worker_thread_posix.cpp
  src/app/posix/code_location_posix.cpp
  src/app/posix/program_file_posix.cpp)
target_link_libraries(fw_os_posix PUBLIC fw_core ${CMAKE_DL_LIBS})

# The Qt backend: the peers of the components, the application shell, and
# the form descriptions as Qt resources. Every peer is a Qt*Peer.cpp, so the
# peer of a new kind of component needs no line here.
file(GLOB FLAGWATCH_QT_PEER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/components/qt/Qt*Peer.cpp)
add_library(fw_qt OBJECT
  ${FLAGWATCH_QT_PEER_SOURCES}
  src/components/qt/DialogKeys.cpp
  src/components/qt/form_resource_qt.cpp
  src/components/qt/native_window_x11.cpp
  src/app/qt/QtApplicationShell.cpp
  src/app/qt/session_end_posix.cpp
  src/app/qt/text_case_qt.cpp
  src/app/qt/window_system_linux.cpp)
set_target_properties(fw_qt PROPERTIES AUTOMOC ON)
target_link_libraries(fw_qt PUBLIC fw_core Qt6::Widgets PRIVATE PkgConfig::XCB)
# Wayland names a program's windows by its desktop entry.
target_compile_definitions(fw_qt PRIVATE FLAGWATCH_APP_ID="${FLAGWATCH_APP_ID}")
set_source_files_properties(src/Unit1.json PROPERTIES QT_RESOURCE_ALIAS TForm1.json)
# Stored uncompressed: it is small, and decompressing it would load a library.
qt_add_resources(fw_qt forms PREFIX /forms OPTIONS --no-compress FILES src/Unit1.json)

# The seams that a build may replace (tests/variants/, bench/): the timer,
# and how the program was asked to show its window.
add_library(fw_timer_qt OBJECT src/components/qt/timer_peer_qt.cpp)
target_link_libraries(fw_timer_qt PRIVATE fw_core Qt6::Core)
add_library(fw_show_state_posix OBJECT src/app/posix/start_show_state_posix.cpp)
target_link_libraries(fw_show_state_posix PRIVATE fw_core)
set(FLAGWATCH_TIMER fw_timer_qt)
set(FLAGWATCH_START_SHOW_STATE fw_show_state_posix)

# flagwatch_executable(NAME TIMER SHOW_STATE)
# The program, with the timer and the start show state given, in the top of
# the build folder.
function(flagwatch_executable name timer show_state)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/app/main.cpp)
  target_link_libraries(${name} PRIVATE fw_core fw_os_posix fw_qt ${timer} ${show_state})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

flagwatch_executable(flagwatch ${FLAGWATCH_TIMER} ${FLAGWATCH_START_SHOW_STATE})
include(cmake/PackageLinux.cmake)

// The core is put together without any window system. This file stands first
// on the core's include path so that a Win32 header reaching it fails the
// build; window-system code belongs to a backend (qt/, win32/).
#error "the toolkit-free core must not include <windows.h>"

#pragma once

// What a thread of the program's own, other than the main one, sets up for
// itself before it does anything else: the process's asynchronous signals
// (the end of the session among them) are the main thread's to take, so they
// are blocked here, whatever the thread that made this one had blocked.
// Each platform defines it once (worker_thread_posix.cpp,
// worker_thread_win32.cpp).
void KeepSignalsOffThisThread();

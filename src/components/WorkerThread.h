#pragma once

#include <functional>
#include <thread>

// Starts a thread of the program's own, other than the main one, running
// `body`. The process's asynchronous signals (the end of the session among
// them) are the main thread's to take, so the new thread starts with them
// blocked, whatever the thread that makes it has blocked: they are blocked on
// the maker for the moment of the making, which the new thread inherits, so
// that none can land on it even before it runs. The signals that a fault of
// the thread's own raises still reach it. Each platform defines it once
// (worker_thread_posix.cpp, worker_thread_win32.cpp).
std::thread StartThreadWithoutSignals(std::function<void()> body);

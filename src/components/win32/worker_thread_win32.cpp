#include "components/WorkerThread.h"

// Windows has no asynchronous signals to keep off a thread: the end of the
// session comes to the windows' thread as messages.
void KeepSignalsOffThisThread() { }

// Preloaded into the program measured: a thread that writes the process's
// malloc figures (mallinfo2, all arenas) to $MALLSTAT_FILE every 100 ms, so
// that a driver outside can read the bytes in use without stopping it.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Write(const std::string& path)
{
    const std::string next = path + ".tmp";
    for (;;) {
        const struct mallinfo2 m = mallinfo2();
        if (FILE* f = std::fopen(next.c_str(), "w")) {
            std::fprintf(f, "inuse %zu\narena %zu\nmmap %zu\nfree %zu\n", m.uordblks + m.hblkhd, m.arena, m.hblkhd,
                         m.fordblks);
            std::fclose(f);
            std::rename(next.c_str(), path.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

[[gnu::constructor]] void Start()
{
    const char* path = std::getenv("MALLSTAT_FILE");
    if (!path || !*path)
        return;
    std::thread(Write, std::string(path)).detach();
    // Not for the programs that this one starts.
    unsetenv("MALLSTAT_FILE");
}

}

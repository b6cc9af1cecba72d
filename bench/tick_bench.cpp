// One poll tick, timed: PollTick against a real "Name.dat" holding "1" in a
// fresh temporary folder, with a switch type that only stores its value.
//
//   tick_bench time BATCHES TICKS   prints the ns per tick of each batch, one a line
//   tick_bench count TICKS          runs TICKS ticks and prints nothing (for strace -c)
#include "flag/PollTick.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

struct PlainSwitch {
    bool value = true;
    bool Enabled() const { return value; }
    void SetEnabled(bool v) { value = v; }
};

const std::string FileName = "Name.dat";

int Usage()
{
    std::fprintf(stderr, "usage: tick_bench time BATCHES TICKS | tick_bench count TICKS\n");
    return 2;
}

}

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];

    char folder[] = "/tmp/flagwatch-tick-bench.XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
        std::perror("tick_bench: temporary folder");
        return 1;
    }
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, "1", 1) != 1 || ::close(fd) != 0) {
        std::perror("tick_bench: Name.dat");
        return 1;
    }

    PlainSwitch one;
    PlainSwitch zero;
    int status = 0;
    if (mode == "count") {
        const long ticks = std::atol(argv[2]);
        for (long i = 0; i < ticks; ++i)
            PollTick(FileName, one, zero);
    } else if (mode == "time" && argc >= 4) {
        const int batches = std::atoi(argv[2]);
        const long ticks = std::atol(argv[3]);
        for (long i = 0; i < ticks / 10; ++i) // warm the caches first
            PollTick(FileName, one, zero);
        for (int b = 0; b < batches; ++b) {
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < ticks; ++i)
                PollTick(FileName, one, zero);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            std::printf("%.1f\n", std::chrono::duration<double, std::nano>(elapsed).count() / double(ticks));
        }
    } else {
        status = Usage();
    }
    if (status == 0 && !(one.value && !zero.value)) {
        std::fprintf(stderr, "tick_bench: the ticks did not read the flag\n");
        status = 1;
    }
    ::unlink(FileName.c_str());
    ::chdir("/");
    ::rmdir(folder);
    return status;
}

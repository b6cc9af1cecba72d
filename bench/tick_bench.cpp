// One poll tick, timed as the program runs it: TFlagPoll hands the read to
// its worker thread, against a real "Name.dat" holding "1" in a fresh
// temporary folder, and the bench waits for the read to end before the next
// tick. The buttons are switches that only store their value; the way back to
// the main thread is a wake that only counts, since an idle read hands nothing
// back.
//
//   tick_bench time BATCHES TICKS   prints the ns per tick of each batch, one a line
//   tick_bench count TICKS          runs TICKS ticks and prints nothing (for strace -c)
#include "components/Peers.h"
#include "components/Worker.h"
#include "flag/FlagPoll.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<long> wakes { 0 };

class CountingWakePeer final : public WakePeer {
public:
    void Wake() override { ++wakes; }
};

struct PlainSwitch {
    bool value = true;
    bool Enabled() const { return value; }
    void SetEnabled(bool v) { value = v; }
};

const std::string FileName = "Name.dat";

// One tick, and the wait for its read to end.
void Tick(TFlagPoll& poll, TWorker& worker)
{
    poll.Tick();
    while (worker.Running())
        std::this_thread::yield();
}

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
    TComponent owner(nullptr);
    TWorker& worker = owner.CreateComponent<TWorker>();
    TFlagPoll poll(
        worker, FileName, [&] { return ShownFlag(one, zero); },
        [&](const FlagRead& read) { ApplyFlag(read, one, zero); });
    // The first read sets the buttons; its reply is applied here.
    Tick(poll, worker);
    if (const TWorker::Reply reply = worker.TakeReply())
        reply();
    int status = 0;
    if (mode == "count") {
        const long ticks = std::atol(argv[2]);
        for (long i = 0; i < ticks; ++i)
            Tick(poll, worker);
    } else if (mode == "time" && argc >= 4) {
        const int batches = std::atoi(argv[2]);
        const long ticks = std::atol(argv[3]);
        for (long i = 0; i < ticks / 10; ++i) // warm the caches first
            Tick(poll, worker);
        for (int b = 0; b < batches; ++b) {
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < ticks; ++i)
                Tick(poll, worker);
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
    // Only the first read found something to hand back.
    if (status == 0 && wakes != 1) {
        std::fprintf(stderr, "tick_bench: %ld wakes, not 1\n", wakes.load());
        status = 1;
    }
    ::unlink(FileName.c_str());
    ::chdir("/");
    ::rmdir(folder);
    return status;
}

std::unique_ptr<WakePeer> CreateWakePeer(WakeEvents&)
{
    return std::make_unique<CountingWakePeer>();
}

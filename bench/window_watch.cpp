// Times a program's start-up as the X server sees it.
//
//   window_watch [--timeout SECONDS] [--settle SECONDS] PROGRAM [ARG...]
//
// Starts PROGRAM and follows its first top-level window: the first window,
// created on the root, whose _NET_WM_PID is the child or one of its
// descendants (so that a wrapper such as strace can start the program). Prints
// one line of key=value fields, times in nanoseconds from just before the
// child's execve:
//
//   viewable_ns      the window became viewable (mapped, and every ancestor
//                    mapped), as the server reports it with VisibilityNotify;
//   viewable_how     "event", or "late" when the window was found already
//                    viewable and viewable_ns is an upper bound;
//   viewable_cpu_ns  processor time that the program's threads had used by then;
//   viewable_wall    that moment on the wall clock, as strace -ttt prints it;
//   frame_ns         the first drawing into the window, as the DAMAGE extension
//                    reports it (the window has no background of its own, so
//                    the server draws nothing into it: this is the program's
//                    first frame);
//   frame_cpu_ns     processor time used by then;
//   frames_ms        with --settle, every later drawing within SECONDS of the
//                    first, in milliseconds from the exec.
//
// It then ends the program with SIGTERM and waits for it.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t Now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double WallNow()
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

pid_t ParentOf(pid_t pid)
{
    pid_t parent = 0;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        // pid (comm) state ppid ...: comm may hold spaces, so look past its last ')'.
        char line[1024] = {};
        if (std::fgets(line, sizeof line, f))
            if (const char* end = std::strrchr(line, ')'))
                std::sscanf(end + 1, " %*c %d", &parent);
        std::fclose(f);
    }
    return parent;
}

// The process that owns `window` by its _NET_WM_PID when that is `child` or a
// descendant of it; 0 otherwise.
pid_t OwnerWithin(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom, pid_t child)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t owner = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        owner = pid_t(*static_cast<std::uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    for (pid_t p = owner; p > 1; p = ParentOf(p))
        if (p == child)
            return owner;
    return 0;
}

bool Viewable(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The time on a processor of every thread of `pid` so far, from the scheduler's
// own accounts (nanoseconds, unlike the clock ticks of /proc/PID/stat).
long long OnCpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            if (FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
                long long ns = 0;
                if (std::fscanf(f, "%lld", &ns) == 1)
                    total += ns;
                std::fclose(f);
            }
        }
        closedir(dir);
    }
    return total;
}

void EndChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}

int main(int argc, char** argv)
{
    int first = 1;
    double timeout = 30;
    double settle = 0;
    while (first + 1 < argc && argv[first][0] == '-') {
        if (std::strcmp(argv[first], "--timeout") == 0)
            timeout = std::atof(argv[first + 1]);
        else if (std::strcmp(argv[first], "--settle") == 0)
            settle = std::atof(argv[first + 1]);
        else
            break;
        first += 2;
    }
    if (first >= argc || argv[first][0] == '-') {
        std::fprintf(stderr, "usage: window_watch [--timeout SECONDS] [--settle SECONDS] PROGRAM [ARG...]\n");
        return 2;
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "window_watch: cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");

    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "window_watch: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const std::uint8_t damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;

    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootMask))) {
        std::fprintf(stderr, "window_watch: cannot watch the root window (error %d)\n", error->error_code);
        return 1;
    }
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);

    int startPipe[2];
    if (pipe2(startPipe, O_CLOEXEC) != 0)
        return 1;
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        const std::int64_t t0 = Now();
        (void)!write(startPipe[1], &t0, sizeof t0);
        execvp(argv[first], argv + first);
        std::perror("window_watch: exec");
        _exit(127);
    }
    close(startPipe[1]);
    std::int64_t t0 = 0;
    if (read(startPipe[0], &t0, sizeof t0) != sizeof t0) {
        std::fprintf(stderr, "window_watch: the child did not start\n");
        return 1;
    }

    xcb_window_t followed = XCB_NONE;   // the program's window, once known
    pid_t owner = 0;
    std::int64_t viewable = 0;
    long long viewableCpu = 0;
    double viewableWall = 0;
    const char* how = "event";
    std::int64_t frame = 0;
    long long frameCpu = 0;
    std::vector<std::int64_t> later;
    std::int64_t deadline = Now() + std::int64_t(timeout * 1e9);
    bool settling = false;
    pollfd p { xcb_get_file_descriptor(c), POLLIN, 0 };

    auto belongs = [&](xcb_window_t window) {
        if (followed != XCB_NONE)
            return window == followed;
        if (const pid_t o = OwnerWithin(c, window, pidAtom, pid)) {
            followed = window;
            owner = o;
            return true;
        }
        return false;
    };

    while (viewable == 0 || frame == 0 || settling) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (settling && Now() > deadline)
                break;
            if (xcb_connection_has_error(c) || Now() > deadline || waitpid(pid, nullptr, WNOHANG) == pid) {
                std::fprintf(stderr, "window_watch: no window of %s became viewable and drawn\n", argv[first]);
                EndChild(pid);
                return 1;
            }
            poll(&p, 1, 20);
            continue;
        }
        const std::int64_t at = Now();
        const double wallAt = WallNow();
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root && !created->override_redirect && followed == XCB_NONE) {
                const std::uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE;
                xcb_change_window_attributes(c, created->window, XCB_CW_EVENT_MASK, &mask);
                xcb_damage_create(c, xcb_generate_id(c), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                // Should the window have become viewable before the selection
                // took effect, its event is lost: take it now, as an upper bound.
                if (Viewable(c, created->window) && belongs(created->window)) {
                    viewable = Now();
                    viewableCpu = OnCpuNs(owner);
                    viewableWall = WallNow();
                    how = "late";
                }
            }
        } else if (type == XCB_VISIBILITY_NOTIFY) {
            auto* visibility = reinterpret_cast<xcb_visibility_notify_event_t*>(event);
            if (viewable == 0 && belongs(visibility->window)) {
                viewable = at;
                viewableCpu = OnCpuNs(owner);
                viewableWall = wallAt;
            }
        } else if (type == damageNotify) {
            auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (belongs(damaged->drawable)) {
                if (frame == 0) {
                    frame = at;
                    frameCpu = OnCpuNs(owner);
                    if (settle > 0) {
                        settling = true;
                        deadline = at + std::int64_t(settle * 1e9);
                    }
                } else {
                    later.push_back(at);
                }
            }
            // Report the next drawing too.
            xcb_damage_subtract(c, damaged->damage, XCB_NONE, XCB_NONE);
            xcb_flush(c);
        }
        std::free(event);
    }

    std::printf("viewable_ns=%lld viewable_how=%s viewable_cpu_ns=%lld viewable_wall=%.6f frame_ns=%lld frame_cpu_ns=%lld",
                static_cast<long long>(viewable - t0), how, viewableCpu, viewableWall,
                static_cast<long long>(frame - t0), frameCpu);
    if (settle > 0) {
        std::printf(" frames_ms=");
        for (std::size_t i = 0; i < later.size(); ++i)
            std::printf("%s%.1f", i ? "," : "", (later[i] - t0) / 1e6);
    }
    std::printf("\n");
    std::fflush(stdout);
    EndChild(pid);
    xcb_disconnect(c);
    return 0;
}

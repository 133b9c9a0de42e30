// map_watch: starts a program and reports how long it took from exec to its first window
// being mapped on the screen, and the program's peak resident memory.
//
//   map_watch SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...]
//
// Prints one line "map_us=<microseconds> cpu_us=<microseconds> maxrss_kb=<kilobytes>
// status=<wait status>", cpu_us being the processor time all the program's threads had used
// when its window appeared (less disturbed by other load on the machine than map_us). The
// program is left running for SETTLE_MS after its window appeared (so the first paint and the
// window manager's framing are inside the memory figure), then ended with SIGTERM. A window
// that does not appear within TIMEOUT_MS ends the run with exit code 2.
//
// With a window manager, the first MapNotify on the root window is the manager mapping the
// frame it put around the program's window, which is when the window becomes visible.
#include <X11/Xlib.h>
#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

long long elapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Processor time used so far by all threads of a process, from the scheduler's statistics.
long long cpuMicroseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return -1;
    long long nanoseconds = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        long long onCpu = 0;
        if (stat >> onCpu) nanoseconds += onCpu;
    }
    closedir(dir);
    return nanoseconds / 1000;
}

// Waits for the first top-level map on the root window; false on timeout or a dead child.
bool waitForMap(Display* display, pid_t child, Clock::time_point start, long long timeoutMs,
                Clock::time_point& mappedAt) {
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
                mappedAt = Clock::now();
                return true;
            }
        }
        const long long left = timeoutMs - elapsedMs(start);
        if (left <= 0 || waitpid(child, nullptr, WNOHANG) == child) {
            return false;
        }
        pollfd wanted{fd, POLLIN, 0};
        poll(&wanted, 1, static_cast<int>(left < 50 ? left : 50));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: map_watch SETTLE_MS TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 64;
    }
    const long long settleMs = std::stoll(argv[1]);
    const long long timeoutMs = std::stoll(argv[2]);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "map_watch: cannot open display\n");
        return 69;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[3], argv + 3);
        std::perror("map_watch: exec");
        _exit(127);
    }
    if (child < 0) {
        std::perror("map_watch: fork");
        return 71;
    }

    Clock::time_point mappedAt;
    const bool mapped = waitForMap(display, child, start, timeoutMs, mappedAt);
    const long long cpuUs = mapped ? cpuMicroseconds(child) : -1;
    if (mapped) {
        usleep(static_cast<useconds_t>(settleMs * 1000));
    }
    kill(child, SIGTERM);

    // A program that ignores SIGTERM gets five seconds, then SIGKILL.
    int status = 0;
    rusage usage{};
    const Clock::time_point termAt = Clock::now();
    bool killed = false;
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child || (done < 0 && errno != EINTR)) {
            break;
        }
        if (!killed && elapsedMs(termAt) > 5000) {
            kill(child, SIGKILL);
            killed = true;
        }
        usleep(2000);
    }
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "map_watch: no window within %lld ms\n", timeoutMs);
        return 2;
    }
    const auto mapUs =
        std::chrono::duration_cast<std::chrono::microseconds>(mappedAt - start).count();
    std::printf("map_us=%lld cpu_us=%lld maxrss_kb=%ld status=%d\n", static_cast<long long>(mapUs),
                cpuUs, usage.ru_maxrss, status);
    return 0;
}

#pragma once
// Runs a shell command in a process of its own for a test: its exit code and console output. A
// command that hangs is stopped: once it has printed nothing and its processes together have used
// no processor time for the stall limit, its processes are killed and the run says so. A busy or
// talking command is never stopped (a loaded machine makes it slower, not silent and idle); CTest's
// time-out is left for the rest.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

struct TestProcessRun
{
    int exitCode = -1; // -1 when the command did not start, did not exit normally or was stopped
    std::string output;
    bool stalled = false; // stopped after the stall limit without output or processor time
};

// Seconds a command may go without printing and without using processor time before it counts
// as hung: far beyond any wait of a working run, well inside the CTest entries' time-outs.
constexpr int kTestProcessStallSeconds = 120;

namespace testprocess
{
// The processes of the tree under root (root included) and the processor ticks they and their
// waited-for children used, read from /proc.
inline std::vector<pid_t> ProcessTree(pid_t root, long long& ticks)
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::map<pid_t, long long> used;
    if (DIR* folder = opendir("/proc"))
    {
        while (const dirent* entry = readdir(folder))
        {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            char path[64];
            std::snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
            FILE* file = std::fopen(path, "r");
            if (file == nullptr)
                continue;
            char text[1024] = {};
            const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
            std::fclose(file);
            text[length] = '\0';
            // The fields after the command's name in parentheses (which may hold blanks): state,
            // parent, ... utime (the 12th after the state), stime, cutime, cstime.
            const char* rest = std::strrchr(text, ')');
            char state = 0;
            int parent = 0;
            long long user = 0, system = 0, childUser = 0, childSystem = 0;
            if (rest != nullptr && std::sscanf(rest + 1,
                                               " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld %lld %lld",
                                               &state,
                                               &parent,
                                               &user,
                                               &system,
                                               &childUser,
                                               &childSystem) == 6)
            {
                children[pid_t(parent)].push_back(pid);
                used[pid] = user + system + childUser + childSystem;
            }
        }
        closedir(folder);
    }
    std::vector<pid_t> tree = {root};
    ticks = used[root];
    for (size_t i = 0; i < tree.size(); ++i)
        for (const pid_t child : children[tree[i]])
        {
            tree.push_back(child);
            ticks += used[child];
        }
    return tree;
}
} // namespace testprocess

inline TestProcessRun RunTestProcess(const std::string& command, int stallSeconds = kTestProcessStallSeconds)
{
    TestProcessRun run;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return run;
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        // Only calls that are safe between fork and exec.
        dup2(ends[1], STDOUT_FILENO);
        execve("/bin/sh", const_cast<char* const*>(argv), environ);
        _exit(127);
    }
    close(ends[1]);
    if (child < 0)
    {
        close(ends[0]);
        return run;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point progress = Clock::now(), checked = progress;
    long long ticks = -1;
    bool open = true;
    int status = 0, pause = 1;
    char buffer[4096];
    for (;;)
    {
        if (open)
        {
            // The output until the last writer closes it, as popen reads it.
            pollfd ready = {ends[0], POLLIN, 0};
            if (poll(&ready, 1, 1000) > 0)
            {
                const ssize_t n = read(ends[0], buffer, sizeof(buffer));
                if (n > 0)
                {
                    run.output.append(buffer, size_t(n));
                    progress = Clock::now();
                    continue;
                }
                open = n < 0 && errno == EINTR;
                continue;
            }
        }
        else
        {
            // Then the command's end, looked for at growing intervals (it usually follows at once).
            const pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child)
                break;
            if (done < 0 && errno != EINTR)
            {
                status = -1; // reaped elsewhere: no exit code to tell
                break;
            }
            poll(nullptr, 0, pause);
            pause = std::min(2 * pause, 1000);
        }
        if (Clock::now() - checked < std::chrono::seconds(1))
            continue;
        checked = Clock::now();
        long long used = 0;
        const std::vector<pid_t> tree = testprocess::ProcessTree(child, used);
        if (used != ticks)
        {
            ticks = used;
            progress = checked;
        }
        else if (checked - progress >= std::chrono::seconds(stallSeconds))
        {
            for (const pid_t pid : tree)
                kill(pid, SIGKILL);
            run.stalled = true;
            const std::string message = "\nRunTestProcess: no output and no processor time for " + std::to_string(stallSeconds) +
                                        " s: the command hangs and was stopped: " + command + "\n";
            run.output += message;
            std::fputs(message.c_str(), stderr);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
            break;
        }
    }
    close(ends[0]);
    run.exitCode = !run.stalled && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

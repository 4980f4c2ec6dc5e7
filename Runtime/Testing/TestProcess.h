#pragma once
// Runs a shell command in a process of its own for a test: its exit code and console output.
#include <sys/wait.h>
#include <cstdio>
#include <string>

struct TestProcessRun
{
    int exitCode = -1; // -1 when the command did not start or did not exit normally
    std::string output;
};

inline TestProcessRun RunTestProcess(const std::string& command)
{
    TestProcessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

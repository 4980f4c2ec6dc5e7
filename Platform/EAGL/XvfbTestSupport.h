#pragma once
// Test and benchmark helper: an X server of the program's own for window tests. When DISPLAY is
// unset, Xvfb is started on a free display (it writes the display's number to a pipe), DISPLAY is
// set for the process and its children, and the server ends with the object or with the thread
// that started it. With DISPLAY set, that server is used.
#include <csignal>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { Stop(); }

    // False with the reason when no server could be started. Servers starting at the same time
    // can pick the same free display, and the loser ends: it is tried again a few times.
    bool Start(std::string& error)
    {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            return true;
        for (int attempt = 0; attempt < 5; ++attempt)
            if (StartOnce(error))
                return true;
        return false;
    }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
        unsetenv("DISPLAY");
    }

private:
    bool StartOnce(std::string& error)
    {
        int channel[2];
        if (pipe(channel) != 0)
        {
            error = "pipe failed";
            return false;
        }
        const pid_t parent = getpid();
        m_Pid = fork();
        if (m_Pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            close(channel[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(channel[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "2048x2048x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(channel[1]);
        if (m_Pid < 0)
        {
            close(channel[0]);
            error = "fork failed";
            return false;
        }
        // The number and a newline, once the server accepts clients; end of file if it failed.
        std::string number;
        char c = 0;
        while (read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(channel[0]);
        if (number.empty())
        {
            Stop();
            error = "Xvfb did not start (is it installed?)";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    pid_t m_Pid = -1;
};

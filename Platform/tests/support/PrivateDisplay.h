// An X display of a test's own: a virtual X server (Xvfb) started for one
// test and stopped with it. The game's window takes the input focus and
// injected input goes to whatever window has it, so tests that start the game
// as a process each get a display to themselves instead of taking turns on a
// shared one, and run side by side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay() { Stop(); }

    // Starts the server and points this process's DISPLAY at it (the game,
    // xdotool and Xlib all read it from there). False when no server could be
    // started (Xvfb missing); DISPLAY is then left as it was.
    bool Start(const char* screen = "1280x1024x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // The server writes its display number to the pipe once it accepts
        // connections: no guessing of free numbers, no race with other tests.
        const std::string fd = std::to_string(fds[1]);
        // Keys repeat only after 30 s held: on a busy machine the release
        // of a key a test taps can come later than the usual 660 ms, and its
        // repeat was a second press (an Escape that opened a menu closed it).
        std::vector<std::string> store = {"Xvfb",   "-displayfd", fd,        "-screen", "0",    screen,
                                          "-nolisten", "tcp",     "-ardelay", "30000",  "-arinterval", "30000"};
        std::vector<char*> argv;
        for (std::string& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&m_Pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            m_Pid = -1;
            close(fds[0]);
            return false;
        }
        std::string number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0)
                break;
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        if (const char* was = std::getenv("DISPLAY")) {
            m_Had = true;
            m_Was = was;
        }
        m_Name = ":" + number;
        setenv("DISPLAY", m_Name.c_str(), 1);
        return true;
    }

    // Stops the server and gives DISPLAY back its value from before.
    void Stop()
    {
        if (!m_Name.empty()) {
            if (m_Had)
                setenv("DISPLAY", m_Was.c_str(), 1);
            else
                unsetenv("DISPLAY");
            m_Name.clear();
        }
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
            m_Pid = -1;
        }
    }

    const std::string& Name() const { return m_Name; }

private:
    pid_t m_Pid = -1;
    std::string m_Name, m_Was;
    bool m_Had = false;
};

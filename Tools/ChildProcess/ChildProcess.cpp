/*
 * Runs the program again as a child over two pipes and turns its output into lines. SpawnChild
 * fills in the pid and pipe ends, DrainChild moves available bytes through pending into lines, and
 * WaitForLine polls DrainChild until a prefix matches.
 */
#include "Tools/ChildProcess/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

bool SpawnChild(ChildProcess& c, const std::vector<std::string>& args)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return false;
    c.pid = fork();
    if (c.pid < 0)
        return false;
    if (c.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // If the child kept this write end, its own standard input could never reach end of file.
        close(toChild[1]);
        close(fromChild[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        // Reached only when execv fails; _exit avoids flushing stdio buffers copied from the
        // parent.
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    c.in = toChild[1];
    c.out = fromChild[0];
    // Without this, read would block on a silent child and WaitForLine could overrun its limit.
    fcntl(c.out, F_SETFL, O_NONBLOCK);
    return true;
}

void DrainChild(ChildProcess& c)
{
    char buffer[512];
    ssize_t n;
    while (c.out >= 0 && (n = read(c.out, buffer, sizeof buffer)) > 0) {
        c.pending.append(buffer, static_cast<size_t>(n));
        size_t at;
        // With "ab\ncd" pending, "ab" becomes a line and "cd" waits for more bytes.
        while ((at = c.pending.find('\n')) != std::string::npos) {
            c.lines.push_back(c.pending.substr(0, at));
            printf("%s: %s\n", c.name, c.lines.back().c_str());
            c.pending.erase(0, at + 1);
        }
    }
}

std::string WaitForLine(ChildProcess& c, const std::string& prefix, uint32_t ms, const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
        DrainChild(c);
        // Lines stay stored, so an earlier match is returned again.
        for (const std::string& l : c.lines)
            if (l.compare(0, prefix.size(), prefix) == 0)
                return l;
        if (c.pid > 0 && waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
            c.pid = -1;
            // Collects output written between the drain above and the exit; the next pass searches
            // it.
            DrainChild(c);
        }
        if (step)
            step();
        else
            usleep(5000);
    }
    fprintf(stderr, "%s: timed out waiting for \"%s\"\n", c.name, prefix.c_str());
    return std::string();
}

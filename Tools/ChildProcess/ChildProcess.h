// Child processes of the multi-process checks (sessionmesh, lobbymesh): the
// program runs itself again with other arguments, writes to the child's
// standard input and collects its standard output line by line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildProcess
{
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string pending;
    std::vector<std::string> lines;
    const char* name = "";
};

// Starts this program again with the arguments (args[0] is its name);
// false when no process could be made.
bool SpawnChild(ChildProcess& c, const std::vector<std::string>& args);
// Takes what the child wrote so far; each whole line is kept and echoed as
// "<name>: <line>".
void DrainChild(ChildProcess& c);

// The first line of the child that starts with the prefix, looking again
// after each call of step (the tool's own work; by default a 5 ms sleep);
// empty, and a message on standard error, when none came within ms
// milliseconds. A child that ended is marked (pid -1).
std::string WaitForLine(ChildProcess& c, const std::string& prefix, uint32_t ms,
                        const std::function<void()>& step = nullptr);

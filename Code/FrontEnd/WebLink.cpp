/*
 * Starts the opener as a child process and keeps its process id until its exit is collected.
 * GotoURL first reaps the openers that have finished, then checks the address, then spawns, so
 * repeated calls do not pile up dead children.
 */
#include "FrontEnd/WebLink.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

std::string sOpener;
std::vector<pid_t> sOpeners;

std::string OpenerProgram()
{
    if (!sOpener.empty())
        return sOpener;
    const char* env = getenv("OT_URL_OPENER");
    return env && *env ? env : "xdg-open";
}

}  // namespace

bool WebLink::IsOpenable(const std::string& address)
{
    if (address.size() > MAX_ADDRESS)
        return false;
    const bool http = strncasecmp(address.c_str(), "http://", 7) == 0 && address.size() > 7;
    const bool https = strncasecmp(address.c_str(), "https://", 8) == 0 && address.size() > 8;
    if (!http && !https)
        return false;
    for (unsigned char c : address)
        if (c <= ' ' || c == 127)
            return false;
    return true;
}

void WebLink::SetOpener(const std::string& program)
{
    sOpener = program;
}

void WebLink::ReapChildren(bool wait)
{
    for (size_t i = 0; i < sOpeners.size();) {
        int status = 0;
        // With WNOHANG a running child gives 0 and stays listed. An error drops the entry too, and
        // after an erase the index stays, as the next entry has moved into its place.
        const pid_t done = waitpid(sOpeners[i], &status, wait ? 0 : WNOHANG);
        if (done == sOpeners[i] || done < 0)
            sOpeners.erase(sOpeners.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

int GotoURL(const char* address, int)
{
    WebLink::ReapChildren(false);
    if (!address || !WebLink::IsOpenable(address))
        return 0;
    const std::string program = OpenerProgram();
    std::string url = address;
    char* argv[] = {const_cast<char*>(program.c_str()), url.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 0;
    sOpeners.push_back(pid);
    return 1;
}

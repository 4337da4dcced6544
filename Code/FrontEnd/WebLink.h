// Opening a web address in the user's browser: the desktop's opener
// ("xdg-open", or the program named by OT_URL_OPENER) is started with the
// address as its one argument, never through a shell. Only http and https
// addresses of printable characters are opened.
#pragma once

#include <string>

// 1 when the opener was started, 0 otherwise. The show command is accepted
// for its callers and has no meaning here.
int GotoURL(const char* address, int showCommand);

class WebLink
{
public:
    // Longest address opened.
    static constexpr size_t MAX_ADDRESS = 1024;
    // Whether the address may be handed to the opener.
    static bool IsOpenable(const std::string& address);
    // The opener program (empty: OT_URL_OPENER, else "xdg-open").
    static void SetOpener(const std::string& program);
    // Collects the exit of finished openers; with wait, waits for all of them.
    static void ReapChildren(bool wait);
};

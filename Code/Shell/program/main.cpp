// Orvane_Tessel_Demo: the game's executable.
#include "Shell/CommandLine.h"
#include "Shell/GameApp.h"

int main(int argc, char** argv)
{
    // The command line the shell parses: the arguments joined again, each one
    // with a blank in double quotes.
    CommandLine::SetProcessCommandLine(argc, argv);
    static int sInstance = 0;
    return GameMain(&sInstance);
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the whole process; the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

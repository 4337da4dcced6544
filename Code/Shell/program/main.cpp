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

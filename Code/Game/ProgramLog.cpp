#include "Game/ProgramLog.h"

#include <cstdio>

#include "z_standard/Z_File.h"
#include "z_standard/Z_Log.h"

namespace {

Z_LogHandle sShellLog = 0;

}  // namespace

void ShellLogOpen()
{
    if (sShellLog != 0)
        return;
    Z_String path(Z_GetStartupDirectory());
    path.AddBackslash();
    Z_String previous(path);
    path += "Orvane_Tessel.log";
    previous += "Orvane_Tessel.previous.log";
    // The last run's log is kept beside the new one (one generation), so a
    // run that went wrong can still be read after the game was started again.
    const bool kept = Z_FileExists(path) && Z_RenameFile(path, previous);
    sShellLog = Z_LogOpen(path, -1, true, false);
    if (kept)
        ShellLog("The previous run's log is kept as Orvane_Tessel.previous.log");
}

void ShellLog(const Z_String& line)
{
    if (sShellLog != 0)
        Z_LogWrite(sShellLog, line, 0, Z_String(), Z_String());
}

void ReportStartupFailure(const Z_String& what)
{
    ShellLog(Z_String("Start-up failed: %s", what.GetUtf8().c_str()));
    std::fprintf(stderr, "Orvane Tessel: start-up failed: %s\n", what.GetUtf8().c_str());
    std::fflush(stderr);
}

void ShellLogClose()
{
    Z_LogClose(sShellLog);
    sShellLog = 0;
}

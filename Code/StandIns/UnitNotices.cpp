// Stand-in for the console's attack alert that units send when they are hit:
// it writes what it was told into its log (one line per notice, read and
// emptied by tests).
#include <cstdarg>
#include <cstdio>

#include "Interface/Console.h"
#include "Shell/PlayerManager.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"
#include "World/StaticObject.h"

namespace {

std::string sNoticeAlerts;

// A log nobody reads (a running game) is started afresh rather than grown
// without bound.
constexpr size_t kNoticeLogLimit = 64 * 1024;

void Note(std::string& log, const char* format, ...)
{
    if (log.size() > kNoticeLogLimit)
        log.clear();
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log += line;
    log += '\n';
}

std::string Take(std::string& log)
{
    std::string out;
    out.swap(log);
    return out;
}

}  // namespace

// --- Console ----------------------------------------------------------------------------

void Console::AddAttackAlert(const Z_Vector& position)
{
    Note(sNoticeAlerts, "AddAttackAlert %g %g", position.x, position.y);
}

void Console::ShowMinimapAlert(float x, float y) { Note(sNoticeAlerts, "ShowMinimapAlert %g %g", x, y); }

void Console::PlaceLookHere(float x, float y, int32_t) { Note(sNoticeAlerts, "PlaceLookHere %g %g", x, y); }
void Console::PlaceFightHere(float x, float y, int32_t) { Note(sNoticeAlerts, "PlaceFightHere %g %g", x, y); }
std::string Console::TakeAlerts() { return Take(sNoticeAlerts); }


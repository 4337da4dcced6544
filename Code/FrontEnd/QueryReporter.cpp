/*
 * Keeps the one query responder of the program together with the settings it is started from, and
 * writes the texts with which a hosted game answers queries. The setters only store values; Start
 * hands them to a new QueryResponder, so they must run first, as StartQueryReporting does. From
 * then on Think steps the responder, which calls the Report functions back with a buffer to fill
 * from gGameSetup and gNetGameManager. State changes go out through NotifyStateChanged, which
 * holds back those that come too soon and leaves them for Think.
 */
#include "FrontEnd/QueryReporter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/SettingsTexts.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"

namespace {

constexpr uint32_t kNoticeIntervalMs = 30000;

struct ReporterState
{
    QueryResponder* responder = nullptr;
    std::string gameName;
    std::string gameKey;
    int queryPort = 7174;
    bool active = false;
    uint32_t lastNotice = PlatTime_GetTickCount();
    bool noticePending = false;
    // Indexed by the kind given to SetCallback. An entry left null is allowed: the responder then
    // treats that reply as empty text.
    QueryReplyCallback callbacks[4] = {};
    uint32_t notices = 0;
};

ReporterState& RS()
{
    // Built at the first call rather than at program load, so the tick count in the initialiser is
    // read only once something uses the reporter.
    static ReporterState s;
    return s;
}

// Appends formatted text to the buffer, never past its size.
void Put(char* buffer, int size, const char* format, ...)
{
    // Each call continues after the text already there, so the buffer must hold a terminated
    // string, if only an empty one, before the first call. strnlen keeps the search inside the
    // buffer.
    const size_t used = strnlen(buffer, static_cast<size_t>(size));
    // At least one character must fit besides the terminator: with size 10 and 9 characters used,
    // nothing is added. With less room than the text needs, vsnprintf cuts it short and still
    // terminates it.
    if (used + 1 >= static_cast<size_t>(size))
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer + used, static_cast<size_t>(size) - used, format, args);
    va_end(args);
}

// Names and texts from outside the host never carry a backslash into a
// reply, where it would start a key of its own.
std::string Bare(const Z_String& text)
{
    const char* narrow = text.GetNarrow();
    std::string s = narrow ? narrow : "";
    // The cast matters where char is signed: bytes from 128 up would compare as negative and turn
    // into spaces, spoiling accented letters.
    for (char& c : s)
        if (c == '\\' || static_cast<unsigned char>(c) < 32)
            c = ' ';
    return s;
}

}  // namespace

bool QueryReporter::IsActive()
{
    return RS().active;
}

void QueryReporter::Start()
{
    ReporterState& s = RS();
    // A second start replaces the running responder, so its socket is closed before the new one
    // looks for a port.
    if (s.active)
        Stop();
    // The interval counts from the start, so a change within the first 30 s is held back as
    // pending.
    s.lastNotice = PlatTime_GetTickCount();
    s.noticePending = false;
    QueryResponder* r = nullptr;
    // On a non-zero result the reporter stays inactive with a null responder; Think and Stop then
    // do nothing, and a later Start may try again.
    if (QueryResponder::Start(&r, nullptr, s.queryPort, s.gameName.c_str(), s.gameKey.c_str(), s.callbacks[0],
                              s.callbacks[1], s.callbacks[2], s.callbacks[3], 0) == 0) {
        s.responder = r;
        s.active = true;
    }
}

int QueryReporter::Stop()
{
    ReporterState& s = RS();
    if (!s.active)
        return 0;
    // Shutdown deletes the responder, so the pointer is dead after this call and is cleared at
    // once, before GetResponder can hand it out.
    s.responder->Shutdown();
    s.responder = nullptr;
    s.active = false;
    return 0;
}

void QueryReporter::NotifyStateChanged()
{
    ReporterState& s = RS();
    // Counted before the checks, so changes reported while stopped or held back are included.
    ++s.notices;
    if (!s.active)
        return;
    const uint32_t now = PlatTime_GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: a last notice 5 ticks
    // before the wrap and a now of 5 give 10, not a huge number. Several early notices merge into
    // the one flag.
    if (now - s.lastNotice < kNoticeIntervalMs) {
        s.noticePending = true;
        return;
    }
    s.noticePending = false;
    s.lastNotice = now;
    s.responder->SendStateChanged();
}

void QueryReporter::Think()
{
    ReporterState& s = RS();
    if (!s.active)
        return;
    s.responder->Process();
    if (s.noticePending) {
        // The retry goes through NotifyStateChanged, which raises the counter each time. Putting
        // the old value back keeps a notice that waits many frames from being counted once per
        // frame.
        const uint32_t notices = s.notices;
        NotifyStateChanged();
        s.notices = notices;
    }
}

void QueryReporter::SetCallback(int kind, QueryReplyCallback callback)
{
    // The bounds check protects the four-entry array. A callback set while a responder runs takes
    // effect at the next Start, since the responder keeps its own copies.
    if (kind >= 0 && kind < 4)
        RS().callbacks[kind] = callback;
}

void QueryReporter::SetGameName(const std::string& name)
{
    RS().gameName = name;
}
void QueryReporter::SetGameKey(const std::string& key)
{
    RS().gameKey = key;
}
void QueryReporter::SetQueryPort(int port)
{
    RS().queryPort = port;
}
QueryResponder* QueryReporter::GetResponder()
{
    return RS().responder;
}
uint32_t QueryReporter::GetNotifyCount()
{
    return RS().notices;
}

void StartQueryReporting()
{
    // Without a list server in the settings the game is not reported (and no
    // query port is opened).
    if (InternetSettings::Get().masterServer.empty())
        return;
    QueryReporter::SetGameName("orvanetessel");
    // The key lives only in the settings; it is copied character by
    // character into the reporter's field.
    std::string key;
    for (char c : InternetSettings::Get().gameKey)
        key.push_back(c);
    QueryReporter::SetGameKey(key);
    QueryReporter::SetQueryPort(InternetSettings::Get().queryPortBase);
    QueryReporter::SetCallback(0, ReportBasic);
    QueryReporter::SetCallback(1, ReportInfo);
    QueryReporter::SetCallback(2, ReportRules);
    QueryReporter::SetCallback(3, ReportPlayers);
    QueryReporter::Start();
}

void ReportBasic(char* buffer, int size, int)
{
    Put(buffer, size, "\\gamename\\%s\\gamever\\%s\\location\\%d", "orvanetessel", gVersionText.GetNarrow(), 93105);
}

void ReportInfo(char* buffer, int size, int)
{
    const GameSetup& g = gGameSetup;
    static const uint32_t kMatchTexts[4] = {153, 154, 286, 287};
    // The table has four entries, so modes from 4 up skip it and leave the game type empty.
    const std::string matchType = g.m_StartMode < 4 ? Bare(SettingsTexts::Text(kMatchTexts[g.m_StartMode])) : "";
    Put(buffer, size, "\\hostname\\%s", Bare(g.m_GameName).c_str());
    // A fixed number, separate from the query port, which the responder may have moved upward from
    // its base.
    Put(buffer, size, "\\hostport\\%d", 7175);
    Put(buffer, size, "\\mapfile\\%s", Bare(g.m_MapName).c_str());
    Put(buffer, size, "\\mapname\\%s", Bare(g.m_MapName).c_str());
    Put(buffer, size, "\\gametype\\%s", matchType.c_str());
    Put(buffer, size, "\\numplayers\\%d", gNetGameManager.CountUsedSlots());
    Put(buffer, size, "\\maxplayers\\%d", gNetGameManager.CountOpenSlots());
    Put(buffer, size, "\\gamemode\\%s", "openplaying");
    Put(buffer, size, "\\version\\%s", gVersionText.GetNarrow());
    Put(buffer, size, "\\passwordProtected\\%d", g.m_LateJoinFlag ? 1 : 0);
}

void ReportRules(char* buffer, int size, int)
{
    const GameSetup& g = gGameSetup;
    Put(buffer, size, "\\sarmysize\\%d", static_cast<int>(g.m_ArmyLevel));
    Put(buffer, size, "\\stownsize\\%d", static_cast<int>(g.m_TownLevel));
    Put(buffer, size, "\\sresources\\%d", static_cast<int>(g.m_StartResources));
    Put(buffer, size, "\\shorses\\%d", static_cast<int>(g.m_OptionCE));
    Put(buffer, size, "\\speasantcap\\%d", static_cast<int>(g.m_OptionD0));
    Put(buffer, size, "\\sriceregrow\\%d", static_cast<int>(g.m_RiceWatering));
    Put(buffer, size, "\\syinyang\\%d", static_cast<int>(g.m_OptionD4));
    Put(buffer, size, "\\sgamespeed\\%d", static_cast<int>(g.m_GameSpeed));
    // Tells only whether a password is set, as 0 or 1; its text is not put into the reply.
    Put(buffer, size, "\\password\\%d", g.m_Password.IsEmpty() ? 0 : 1);
    Put(buffer, size, "\\stimelimit\\%d", static_cast<int>(g.m_TimeLimit));
}

void ReportPlayers(char* buffer, int size, int)
{
    // The key number is the slot index and unused slots are skipped, so the numbers can have gaps:
    // with slots 0 and 2 used, the reply holds player_0 and player_2.
    for (int i = 0; i < 8; ++i) {
        const GameSetupSlot& slot = gGameSetup.m_Slots[i];
        if (!slot.m_bUsed)
            continue;
        // Clan values other than 0, 2, 3 and 5 give an empty name, yet the clan key is still
        // written.
        const char* clan = slot.m_Clan == 0   ? "Dragon"
                           : slot.m_Clan == 2 ? "Lotus"
                           : slot.m_Clan == 3 ? "Serpent"
                           : slot.m_Clan == 5 ? "Wolf"
                                              : "";
        Put(buffer, size, "\\player_%d\\%s", i, Bare(slot.m_Name).c_str());
        Put(buffer, size, "\\ping_%d\\%d", i, 200);
        Put(buffer, size, "\\clan_%d\\%s", i, clan);
        Put(buffer, size, "\\team_%d\\%d\\", i, static_cast<int>(slot.m_Team));
    }
}

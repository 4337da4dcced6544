/*
 * Both sources of games, ReadLanEntry and ReadServerEntry, build an entry and hand it to Append,
 * which completes it and holds it in the incoming list. PlaceIncoming then replaces the displayed
 * rows with that batch and queues their addresses for pinging. The caller draws addresses with
 * NextPingAddress, reports each answer to OnPingResult, and PingText looks the average up by
 * address. The lists, the ping queue and the ping records live in one shared GameListState reached
 * through GL().
 */
#include "FrontEnd/GameList.h"

#include <algorithm>

#include "Interface/LevelText.h"
#include "FrontEnd/MasterServerList.h"

namespace {

// One host's answers: the running average in seconds and how many answers went into it.
struct PingRecord
{
    NetAddress address;
    float average = 0.0f;
    uint32_t count = 0;
    int32_t spare = 0;
};

struct GameListState
{
    std::vector<GameListEntry> incoming;
    std::vector<GameListEntry> displayed;
    std::deque<NetAddress> pingQueue;
    // Ordered by latest answer: OnPingResult moves a host to the back each time, so the front is
    // the host that has been silent longest.
    std::deque<PingRecord> pings;
};

GameListState& GL()
{
    // Allocated once and not deleted, so the lists stay usable by code that runs during static
    // destruction.
    static GameListState* s = new GameListState;
    return *s;
}

int32_t FieldNumber(const Z_String& field)
{
    return static_cast<int32_t>(field.ToULong());
}

}  // namespace

void GameListEntry::Reset()
{
    address.Empty();
    queryPort = passwordProtected = taken = 0;
    name.Empty();
    players.Empty();
    mapFile.Empty();
    mapName.Empty();
    version.Empty();
    for (int32_t i = 0; i < GAME_SETTING_COUNT; ++i)
        settings[i] = -1;
    // Must follow the loop, which also sets this element to -1.
    settings[GAME_SETTING_GAME_SPEED] = 4;
    rowColour = Z_Color(1.0f, 1.0f, 1.0f);
}

// Looks at just the first and last character, so it relies on one-digit counts: "2 / 4" is white
// (2 + 1 < 4), "3 / 4" yellow, "4 / 4" red. An empty text counts as 0 of 0 and comes out red.
Z_Color GameList::FullnessColour(const Z_String& players)
{
    const uint32_t length = players.GetLength();
    // The subtraction is made unsigned, so a character below '0' wraps to a huge number and the n
    // > 9 test catches it along with the letters.
    const uint32_t n = length > 0 ? static_cast<uint32_t>(players.GetWide()[0] - u'0') : 0;
    const uint32_t m = length > 0 ? static_cast<uint32_t>(players.GetWide()[length - 1] - u'0') : 0;
    if (n > 9 || m > 9 || n + 1 < m)
        return Z_Color(1.0f, 1.0f, 1.0f);
    if (n < m)
        return Z_Color(0.8f, 0.8f, 0.0f, 1.0f);
    return Z_Color(1.0f, 0.0f, 0.0f);
}

// Field 0 is the listing flag, 1 to 4 are version, name, players and map file, 5 to 14 the ten
// settings in enum order, and 15 the password flag. The entry is written after the checks pass, so
// a refused string leaves it as it was.
bool GameList::ParseSettingsString(const Z_String& settings, GameListEntry& entry)
{
    std::vector<Z_String> fields;
    const char16_t* text = settings.GetWide();
    const uint32_t length = settings.GetLength();
    uint32_t start = 0;
    // Running to i == length closes the last field, which has no separator after it; that test
    // comes first, so text[length] is not read. Splitting stops after 17 fields.
    for (uint32_t i = 0; i <= length && fields.size() < 17; ++i) {
        if (i == length || text[i] == 30) {
            Z_String field;
            field.Assign(text + start, i - start);
            fields.push_back(field);
            start = i + 1;
        }
    }
    if (fields.size() < 16 || FieldNumber(fields[0]) == 0)
        return false;
    entry.version = fields[1];
    entry.name = fields[2];
    entry.players = fields[3];
    entry.mapFile = fields[4];
    // Adding a GameListSetting moves the range read here: with ten settings it ends at field 14,
    // just before the password flag.
    for (int32_t i = 0; i < GAME_SETTING_COUNT; ++i)
        entry.settings[i] = FieldNumber(fields[5 + static_cast<size_t>(i)]);
    entry.passwordProtected = FieldNumber(fields[15]);
    return true;
}

// True means that the string was accepted; Append may still drop the entry when the incoming list
// is full.
bool GameList::ReadLanEntry(const Z_String& address, uint16_t port, const Z_String& settings)
{
    GameListEntry entry;
    entry.address = address;
    entry.queryPort = port;
    if (!ParseSettingsString(settings, entry))
        return false;
    Append(entry);
    return true;
}

// A key the server did not report gets the default given here. The town size has no key, so it
// keeps the -1 from Reset.
void GameList::ReadServerEntry(const ListedServer& s)
{
    GameListEntry e;
    e.name = Z_String(s.GetText("hostname", "(NONE)").c_str());
    e.address = Z_String(s.GetAddressText().c_str());
    e.mapFile = Z_String(s.GetText("mapfile", "UNKNOWN").c_str());
    e.queryPort = s.GetQueryPort();
    // Written in the form FullnessColour reads, with the numbers at both ends.
    e.players = Z_String("%d / %d", static_cast<int32_t>(s.GetInt("numplayers", 0)),
                         static_cast<int32_t>(s.GetInt("maxplayers", 0)));
    e.settings[GAME_SETTING_ARMY_SIZE] = static_cast<int32_t>(s.GetInt("sarmysize", -1));
    e.settings[GAME_SETTING_RESOURCES] = static_cast<int32_t>(s.GetInt("sresources", -1));
    e.settings[GAME_SETTING_HORSES] = static_cast<int32_t>(s.GetInt("shorses", -1));
    e.settings[GAME_SETTING_PEASANT_CAP] = static_cast<int32_t>(s.GetInt("speasantcap", -1));
    e.settings[GAME_SETTING_RICE_REGROW] = static_cast<int32_t>(s.GetInt("sriceregrow", -1));
    e.settings[GAME_SETTING_YIN_YANG] = static_cast<int32_t>(s.GetInt("syinyang", -1));
    e.settings[GAME_SETTING_TIME_LIMIT] = static_cast<int32_t>(s.GetInt("stimelimit", -1));
    e.settings[GAME_SETTING_MATCH_TYPE] = static_cast<int32_t>(s.GetInt("gametype", -1));
    e.settings[GAME_SETTING_GAME_SPEED] = static_cast<int32_t>(s.GetInt("sgamespeed", 4));
    e.version = Z_String(s.GetText("version", "GSA").c_str());
    e.passwordProtected = static_cast<int32_t>(s.GetInt("passwordProtected", 0));
    Append(e);
}

// Works out the map name and row colour here, so that both sources get them alike. Once 50 entries
// wait, further ones are dropped without notice.
void GameList::Append(const GameListEntry& entry)
{
    if (GL().incoming.size() >= GAME_LIST_CAPACITY)
        return;
    GameListEntry e = entry;
    e.mapName = LevelText::GetLevelName(e.mapFile);
    e.rowColour = FullnessColour(e.players);
    e.taken = 0;
    GL().incoming.push_back(e);
}

// The old rows are discarded first, so a game missing from this batch disappears from the display.
void GameList::PlaceIncoming()
{
    GameListState& s = GL();
    s.displayed.clear();
    std::vector<GameListEntry> sorted = s.incoming;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GameListEntry& a, const GameListEntry& b) { return a.address.Compare(b.address) < 0; });
    for (GameListEntry& e : sorted) {
        e.taken = 1;
        s.displayed.push_back(e);
    }
    s.incoming.clear();
    // The queue is not rebuilt: a host already in it keeps its turn, and hosts from earlier
    // batches stay in the rotation.
    for (const GameListEntry& e : s.displayed) {
        NetAddress a;
        a.SetIP(NET_ADDRESS_UDP, e.address, GAME_LIST_GAME_PORT);
        const bool queued =
            std::any_of(s.pingQueue.begin(), s.pingQueue.end(), [&](const NetAddress& q) { return q.Equals(a); });
        if (queued)
            continue;
        // A full queue gives up the address that was next in turn to make room for the new one.
        if (s.pingQueue.size() >= GAME_LIST_CAPACITY)
            s.pingQueue.pop_front();
        s.pingQueue.push_back(a);
    }
}

uint32_t GameList::GetIncomingCount()
{
    return static_cast<uint32_t>(GL().incoming.size());
}
void GameList::ClearIncoming()
{
    GL().incoming.clear();
}
uint32_t GameList::GetDisplayedCount()
{
    return static_cast<uint32_t>(GL().displayed.size());
}
void GameList::ClearDisplayed()
{
    GL().displayed.clear();
}

bool GameList::GetDisplayedEntry(int32_t index, GameListEntry& out)
{
    if (index < 0 || static_cast<size_t>(index) >= GL().displayed.size())
        return false;
    out = GL().displayed[static_cast<size_t>(index)];
    return true;
}

// The address handed out goes to the back of the queue, so repeated calls cycle through the hosts.
// An unset address is returned once and then dropped.
bool GameList::NextPingAddress(NetAddress& address)
{
    GameListState& s = GL();
    if (s.pingQueue.empty())
        return false;
    address = s.pingQueue.front();
    s.pingQueue.pop_front();
    if (address.IsSet())
        s.pingQueue.push_back(address);
    return true;
}

uint32_t GameList::OnPingResult(const NetAddress& address, float seconds, float* average)
{
    GameListState& s = GL();
    auto it =
        std::find_if(s.pings.begin(), s.pings.end(), [&](const PingRecord& r) { return r.address.Equals(address); });
    if (it == s.pings.end()) {
        if (s.pings.size() >= GAME_LIST_CAPACITY)
            s.pings.pop_front();
        PingRecord r;
        r.address = address;
        r.average = seconds;
        r.count = 1;
        s.pings.push_back(r);
        if (average)
            *average = seconds;
        return 1;
    }
    // Copied before the erase, which invalidates the iterator; the push below puts the host at the
    // back as the latest to answer.
    PingRecord r = *it;
    s.pings.erase(it);
    ++r.count;
    // A plain mean for the first five answers, then a moving one in which a new answer weighs one
    // fifth. With 0.10 s averaged, a second answer of 0.20 gives 0.15, but a tenth one gives 0.12.
    const float g = static_cast<float>(std::min<uint32_t>(r.count, 5));
    r.average = (g - 1.0f) * r.average / g + seconds / g;
    s.pings.push_back(r);
    if (average)
        *average = r.average;
    return r.count;
}

Z_String GameList::PingText(const Z_String& address)
{
    // Built with the same port as the queued addresses, so that it equals the record of a host
    // pinged from the queue.
    NetAddress a;
    a.SetIP(NET_ADDRESS_UDP, address, GAME_LIST_GAME_PORT);
    // An average of 0.153 s is shown as "   15".
    for (const PingRecord& r : GL().pings)
        if (r.address.Equals(a) && r.count >= 2)
            return Z_String("%5.0f", static_cast<double>(r.average * 100.0f));
    return Z_String(" ");
}

void GameList::ClearPings()
{
    GL().pingQueue.clear();
    GL().pings.clear();
}

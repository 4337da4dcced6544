// Saved-game sections of the players (the player manager, every player's
// record and the score table) and of the turn manager's counters.
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include "Game/TurnClock.h"

namespace {

// The length of the list StatisticsWords builds: five single counters plus the two rows, which
// therefore have to add up to 22. WritePlayer and ApplyPlayersSection size their arrays by it, so
// a change to either row changes this number and the file layout.
constexpr uint32_t kStatisticsWords = 27;
constexpr uint32_t kScoreHeroWords = PLAYER_HERO_SCORE_SLOTS;
// The players written: every one but the neutral player 9.
constexpr uint32_t kSavedPlayers = PLAYER_COUNT - 1;
// The limit ReadPlayer passes for both copies of a player's name.
constexpr uint32_t kMaxPlayerName = 255;

void StatisticsWords(Player& p, uint32_t** words)
{
    // Collects pointers into the player's own counters, so one order serves both directions:
    // WritePlayer reads through them and ApplyPlayersSection writes through them. The caller's
    // array needs room for kStatisticsWords pointers, which stay valid only as long as the player
    // does.
    PlayerStatistics& s = p.m_Statistics;
    uint32_t n = 0;
    words[n++] = &s.m_BuildingsCreated;
    for (uint32_t& v : s.m_FirstRow)
        words[n++] = &v;
    words[n++] = &s.m_UnitsCreated;
    for (uint32_t& v : s.m_SecondRow)
        words[n++] = &v;
    words[n++] = &s.m_RiceGathered;
    words[n++] = &s.m_WaterGathered;
    words[n++] = &s.m_GearFitted;
}

void WritePlayer(SaveGameWriter& out, Player& p)
{
    // Fields go out untagged in a fixed order that ReadPlayer repeats. Adding, dropping or
    // swapping one shifts all that follows it, so such a change needs a new version number and a
    // reader branch for it.
    out.I32(SAVE_PLAYER_VERSION);
    out.Marker();
    out.I32(p.m_Index);
    out.I32(p.m_Clan);
    out.String(p.m_Name);
    out.Marker();
    uint32_t* stats[kStatisticsWords];
    StatisticsWords(p, stats);
    for (uint32_t* v : stats)
        out.U32(*v);
    out.Marker();
    // The index goes out a second time, as do the name and the clan below. ReadPlayer compares the
    // two indexes and drops the second name and clan.
    out.I32(p.m_Index);
    out.U32(p.m_TruceMask);
    out.U32(p.m_AllyMask);
    out.I32(p.m_Colour);
    out.I32(p.m_InGame);
    out.I32(p.m_Computer);
    out.I32(p.m_Observer);
    out.String(p.m_Name);
    out.I32(p.m_Clan);
    out.Vec3(p.m_StartPosition);
    for (int32_t v : {p.m_HadBuilding, p.m_HasBuilding, p.m_HasUnit, p.m_StartValue})
        out.I32(v);
    out.Marker();
    for (uint32_t v : {p.m_Rice, p.m_Water, p.m_RiceLimit, p.m_WaterLimit})
        out.U32(v);
    for (const PlayerIncome& i : p.m_RiceIncome) {
        out.U32(i.m_Amount);
        out.U32(i.m_Time);
    }
    for (const PlayerIncome& i : p.m_WaterIncome) {
        out.U32(i.m_Amount);
        out.U32(i.m_Time);
    }
    // These eight words become incomeWords[0] to [7] in ReadPlayer: 0 to 2 for rice, 3 to 5 for
    // water, then the two sums at 6 and 7. ApplyPlayersSection unpacks them by these numbers.
    for (uint32_t v : {p.m_RiceNewest, p.m_RiceOldest, p.m_RiceCount, p.m_WaterNewest, p.m_WaterOldest, p.m_WaterCount,
                       p.m_RiceIncomeSum, p.m_WaterIncomeSum})
        out.U32(v);
    out.Marker();
    out.U32(p.m_Yin);
    out.U32(p.m_Yang);
    out.U32(p.m_Committed);
    out.F32(p.m_PointFraction);
    out.F32(p.m_PointCost);
    out.I32(p.m_ClanPointFactor);
    out.Vec3(p.m_Home);
    out.U32(p.m_HomeHutCount);
    out.F32(p.m_HomeReach);
    out.Marker();
    out.BitArray(p.m_Learned);
    out.BitArray(p.m_Researching);
    for (const Z_Vector& b : p.m_CameraBookmarks)
        out.Vec3(b);
}

bool ReadPlayer(SaveGameReader& in, SavedPlayer& p)
{
    // Fills a SavedPlayer and leaves the live Player alone, so a record that fails here has
    // changed nothing in the running game.
    in.Version({SAVE_PLAYER_VERSION}, "Player load failed: bad version number");
    in.Marker();
    // -1 is let through because unused slots are saved with that index.
    p.index = SaveChecks::Range(in, -1, PLAYER_COUNT - 1, "player: bad index");
    p.clan = in.I32();
    SaveChecks::Text(in, p.name, kMaxPlayerName);
    in.Marker();
    for (uint32_t& v : p.statistics)
        v = in.U32();
    in.Marker();
    // The word is read before Ok() is asked, so it is consumed in every case, and a failed read is
    // not reported as a differing index.
    if (in.I32() != p.index && in.Ok())
        in.Fail("player: index differs");
    p.truce = in.U32();
    p.ally = in.U32();
    p.colour = in.I32();
    p.inGame = SaveChecks::Range(in, 0, 1, "player: bad flag");
    p.computer = SaveChecks::Range(in, 0, 1, "player: bad flag");
    p.observer = in.I32();
    // The second name is read into a scratch string just to move past it, and the clan after it is
    // dropped for the same reason.
    Z_String second;
    SaveChecks::Text(in, second, kMaxPlayerName);
    in.I32();
    in.Vec3(p.start);
    p.hadBuilding = in.I32();
    p.hasBuilding = in.I32();
    p.hasUnit = in.I32();
    p.startValue = in.I32();
    in.Marker();
    p.rice = in.U32();
    p.water = in.U32();
    p.riceLimit = in.U32();
    p.waterLimit = in.U32();
    for (PlayerIncome& i : p.riceIncome) {
        i.m_Amount = in.U32();
        i.m_Time = in.U32();
    }
    for (PlayerIncome& i : p.waterIncome) {
        i.m_Amount = in.U32();
        i.m_Time = in.U32();
    }
    for (uint32_t& v : p.incomeWords)
        v = in.U32();
    // The income rings' cursors index their 30 slots.
    for (uint32_t i : {0u, 1u, 3u, 4u})
        if (in.Ok() && p.incomeWords[i] >= PLAYER_INCOME_SLOTS)
            in.Fail("player: bad income cursor");
    // A count may equal the number of slots while a cursor may not: a full ring has count 30, but
    // its cursors stay within 0 to 29.
    if (in.Ok() && (p.incomeWords[2] > PLAYER_INCOME_SLOTS || p.incomeWords[5] > PLAYER_INCOME_SLOTS))
        in.Fail("player: bad income count");
    in.Marker();
    p.yin = in.U32();
    p.yang = in.U32();
    p.committed = in.U32();
    p.fraction = in.F32();
    p.cost = in.F32();
    p.clanFactor = in.I32();
    in.Vec3(p.home);
    p.homeHuts = in.U32();
    p.homeReach = in.F32();
    in.Marker();
    in.BitArray(p.learned, PLAYER_TECHNIQUE_BITS);
    in.BitArray(p.researching, PLAYER_TECHNIQUE_BITS);
    for (Z_Vector& b : p.bookmarks)
        in.Vec3(b);
    // The checks above do not all return at once, so this result covers the whole record.
    return in.Ok();
}

}  // namespace

// --- Players -------------------------------------------------------------------------------

void WritePlayersSection(SaveGameWriter& out)
{
    out.I32(SAVE_PLAYER_MANAGER_VERSION);
    out.Marker();
    out.I32(PlayerManager::GetLocalPlayer());
    out.I32(PlayerManager::GetBuildChecks());
    out.Marker();
    // Unused slots are written too, with their index -1.
    uint32_t count = 0;
    // Stops at the first slot without a record. The count thus covers an unbroken run from slot 0,
    // which lets record i stand for slot i when loading.
    while (count < kSavedPlayers && PlayerManager::GetPlayerRecord(static_cast<int32_t>(count)) != nullptr)
        ++count;
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        WritePlayer(out, *PlayerManager::GetPlayerRecord(static_cast<int32_t>(i)));
    // The score table: 13 counters, the hero-slot words, the rice watered,
    // then the buildings and the units lost to each player.
    out.Marker();
    // The reader uses this number twice: for the rows of the table and, in version 102, for the
    // length of each row's two lost-to lists.
    out.U32(SAVE_PLAYERS);
    for (uint32_t i = 0; i < SAVE_PLAYERS; ++i) {
        int32_t row[SCORE_COUNTERS];
        PlayerManager::GetScoreRow(static_cast<int32_t>(i), row);
        for (uint32_t c = 0; c < SCORE_HEROES_STARTED; ++c)
            out.I32(row[c]);
        // The hero words carry their own count, so a row with fewer of them can still be read.
        out.U32(kScoreHeroWords);
        for (uint32_t c = 0; c < kScoreHeroWords; ++c)
            out.I32(row[SCORE_HEROES_STARTED + c]);
        out.I32(row[SCORE_RICE_WATERED]);
        for (uint32_t c = 0; c < SAVE_PLAYERS; ++c)
            out.I32(row[SCORE_BUILDINGS_LOST_TO + c]);
        for (uint32_t c = 0; c < SAVE_PLAYERS; ++c)
            out.I32(row[SCORE_UNITS_LOST_TO + c]);
    }
    out.Marker();
}

bool ReadPlayersSection(SaveGameReader& in, PlayersSection& out)
{
    // Version 100 has no score table, 101 has one without the lost-to lists, and 102 has the lists
    // as well.
    out.version = in.Version({100, 101, 102}, "PlayerManager load failed: bad version number");
    in.Marker();
    out.localPlayer = SaveChecks::Range(in, 0, PLAYER_COUNT - 1, "players: bad local player");
    out.buildChecks = in.I32();
    in.Marker();
    const uint32_t count = in.Count(kSavedPlayers, 64);
    // The memory for all the records is charged before the resize, so a refused count allocates
    // nothing.
    if (!in.Charge(static_cast<uint64_t>(count) * sizeof(SavedPlayer)))
        return false;
    out.players.resize(count);
    // A record's index has to equal its position or be -1. The fourth record, i = 3, may hold 3 or
    // -1, while 4 fails as out of order. ApplyPlayersSection relies on this when it picks the live
    // player by position.
    for (uint32_t i = 0; i < count && in.Ok(); ++i)
        if (ReadPlayer(in, out.players[i]) && out.players[i].index != static_cast<int32_t>(i) &&
            out.players[i].index != -1)
            in.Fail("players: records out of order");
    out.hasScores = 0;
    if (out.version >= 101) {
        in.Marker();
        // The smallest row is 15 words of four bytes: 13 counters, the hero-word count and the
        // rice watered, with no hero words and no lost-to lists.
        const uint32_t records = in.Count(SAVE_PLAYERS, 4 * 15);
        for (uint32_t i = 0; i < records && in.Ok(); ++i) {
            int32_t* row = out.scores[i];
            for (uint32_t c = 0; c < SCORE_HEROES_STARTED; ++c)
                row[c] = in.I32();
            // Rice watered is read into its own fixed column, so a short hero list does not move
            // the columns after it.
            const uint32_t k = in.Count(kScoreHeroWords, 4);
            for (uint32_t c = 0; c < k; ++c)
                row[SCORE_HEROES_STARTED + c] = in.I32();
            row[SCORE_RICE_WATERED] = in.I32();
            // The lists have one entry for each row of the table, which is why their length is the
            // row count and not a number of their own.
            if (out.version == 102) {
                for (uint32_t c = 0; c < records; ++c)
                    row[SCORE_BUILDINGS_LOST_TO + c] = in.I32();
                for (uint32_t c = 0; c < records; ++c)
                    row[SCORE_UNITS_LOST_TO + c] = in.I32();
            }
        }
        in.Marker();
        out.hasScores = 1;
    }
    return in.Ok();
}

void WritePlayersExtension(SaveGameWriter& out)
{
    // The fields go out in two passes over the players. The tech level and unit limit form a block
    // at the end, so the reader can tell from the end of the data whether a file has them.
    for (uint32_t i = 0; i < kSavedPlayers; ++i)
        if (const Player* p = PlayerManager::GetPlayerRecord(static_cast<int32_t>(i))) {
            out.I32(p->m_RevealState);
            out.U32(p->m_RevealSince);
            out.I32(p->m_Reserved);
        }
    for (uint32_t i = 0; i < kSavedPlayers; ++i)
        if (const Player* p = PlayerManager::GetPlayerRecord(static_cast<int32_t>(i))) {
            out.I32(p->GetScriptTechLevel());
            out.U32(p->GetMaxUnits());
        }
}

bool ReadPlayersExtension(SaveGameReader& in, PlayersSection& out)
{
    // Walks the players already read, since the extension has no count of its own.
    // ReadPlayersSection has to come first.
    for (SavedPlayer& p : out.players) {
        p.revealState = in.I32();
        p.revealSince = in.U32();
        p.reserved = in.I32();
    }
    // Files of older versions end here.
    out.hasLimits = in.Ok() && !in.AtEnd() ? 1 : 0;
    // The limits are all or nothing: once data remains after the reveal block, a pair is read for
    // every player.
    if (out.hasLimits)
        for (SavedPlayer& p : out.players) {
            p.techLevel = in.I32();
            p.maxUnits = in.U32();
        }
    // Judged after both blocks, so a limits block that breaks off also clears exact.
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyPlayersSection(const PlayersSection& in)
{
    // Meant for a section that was read without failure: the values are assigned here without a
    // second check of their ranges.
    PlayerManager::SetLocalPlayer(in.localPlayer);
    PlayerManager::SetBuildChecks(in.buildChecks);
    for (size_t i = 0; i < in.players.size(); ++i) {
        const SavedPlayer& s = in.players[i];
        Player* p = PlayerManager::GetPlayerRecord(static_cast<int32_t>(i));
        if (p == nullptr)
            continue;
        // Runs for unused slots too, so a slot that had a player before the load does not keep its
        // old state.
        p->Clear();
        if (s.index == -1)
            continue;
        // Init comes before the assignments, because the saved values have to replace whatever it
        // sets up.
        p->Init(s.index, s.name, s.clan);
        uint32_t* stats[kStatisticsWords];
        StatisticsWords(*p, stats);
        for (uint32_t i = 0; i < kStatisticsWords; ++i)
            *stats[i] = s.statistics[i];
        p->m_TruceMask = s.truce;
        p->m_AllyMask = s.ally;
        // The two masks are written straight into the fields, so the change is announced here,
        // once both are in place.
        Player::NoteRelationsChanged();
        p->m_Colour = s.colour;
        p->m_InGame = s.inGame;
        p->m_Computer = s.computer;
        p->m_Observer = s.observer;
        p->m_StartPosition = s.start;
        p->m_HadBuilding = s.hadBuilding;
        p->m_HasBuilding = s.hasBuilding;
        p->m_HasUnit = s.hasUnit;
        p->m_StartValue = s.startValue;
        p->m_Rice = s.rice;
        p->m_Water = s.water;
        p->m_RiceLimit = s.riceLimit;
        p->m_WaterLimit = s.waterLimit;
        for (uint32_t i = 0; i < PLAYER_INCOME_SLOTS; ++i) {
            p->m_RiceIncome[i] = s.riceIncome[i];
            p->m_WaterIncome[i] = s.waterIncome[i];
        }
        // The numbers follow the order in which WritePlayer lists the income words. ReadPlayer has
        // already bounded the cursors and counts by the ring size.
        p->m_RiceNewest = s.incomeWords[0];
        p->m_RiceOldest = s.incomeWords[1];
        p->m_RiceCount = s.incomeWords[2];
        p->m_WaterNewest = s.incomeWords[3];
        p->m_WaterOldest = s.incomeWords[4];
        p->m_WaterCount = s.incomeWords[5];
        p->m_RiceIncomeSum = s.incomeWords[6];
        p->m_WaterIncomeSum = s.incomeWords[7];
        p->m_Yin = s.yin;
        p->m_Yang = s.yang;
        p->m_Committed = s.committed;
        p->m_PointFraction = s.fraction;
        p->m_PointCost = s.cost;
        p->m_ClanPointFactor = s.clanFactor;
        p->m_Home = s.home;
        p->m_HomeHutCount = s.homeHuts;
        p->m_HomeReach = s.homeReach;
        // An empty array in the save does not replace the player's own; the techniques then stay
        // as Clear and Init left them.
        if (s.learned.GetWordCount() > 0)
            p->m_Learned = s.learned;
        if (s.researching.GetWordCount() > 0)
            p->m_Researching = s.researching;
        for (uint32_t k = 0; k < PLAYER_CAMERA_BOOKMARKS; ++k)
            p->m_CameraBookmarks[k] = s.bookmarks[k];
        // Without the extension the reveal fields of the SavedPlayer were never read, so the
        // player keeps those from Clear and Init.
        if (in.exact) {
            p->m_RevealState = s.revealState;
            p->m_RevealSince = s.revealSince;
            p->m_Reserved = s.reserved;
        }
        if (in.hasLimits) {
            // The limits go through setters, unlike the fields above, and have their own flag
            // because older extensions lack them.
            p->SetTechLevel(s.techLevel);
            p->SetMaxUnits(s.maxUnits);
        }
    }
    // A version 100 file leaves the score table as it is. Otherwise all SAVE_PLAYERS rows are set,
    // also when the file held fewer.
    if (in.hasScores)
        for (uint32_t i = 0; i < SAVE_PLAYERS; ++i)
            PlayerManager::SetScoreRow(static_cast<int32_t>(i), in.scores[i]);
}

// --- Turn state ----------------------------------------------------------------------------

void WriteTurnsSection(SaveGameWriter& out)
{
    // The marker comes before the version here, the reverse of the players section, and
    // ReadTurnsSection expects it that way.
    TurnClockSavedState t;
    GameTurnClock().CaptureSavedState(t);
    out.Marker();
    out.I32(SAVE_TURNS_VERSION);
    out.U32(TURN_SPEED_COUNT);
    for (uint32_t i = 0; i < TURN_SPEED_COUNT; ++i) {
        out.U32(t.lengths[i]);
        out.F32(t.rates[i]);
    }
    out.U32(t.speed);
    out.U32(t.pendingSpeed);
    out.F32(t.lagFactor);
    out.U32(t.interval);
    out.U16(t.pollSlot);
    out.U32(t.gameTurn);
    out.F32(t.credit);
    for (uint32_t v : {t.framesWithoutTurn, t.gameTime, t.endTurn, t.netTurn, t.delay, t.pendingDelay, t.idleTick})
        out.U32(v);
    out.I32(t.checkForEndGame);
}

bool ReadTurnsSection(SaveGameReader& in, TurnsSection& out)
{
    TurnClockSavedState& t = out.state;
    in.Marker();
    in.Version({SAVE_TURNS_VERSION}, "AIManager load failed: bad version number");
    const uint32_t n = in.Count(TURN_SPEED_COUNT, 8);
    // The table has to match in size exactly. A shorter one would leave some speeds without a
    // length and rate.
    if (in.Ok() && n != TURN_SPEED_COUNT)
        in.Fail("turns: bad table size");
    for (uint32_t i = 0; i < n; ++i) {
        t.lengths[i] = in.U32();
        t.rates[i] = in.F32();
        // Accepts lengths from 1 to 10000; 0 and 10001 both fail. The Ok() test keeps a failed
        // read from being reported as a bad length.
        if (in.Ok() && (t.lengths[i] == 0 || t.lengths[i] > 10000))
            in.Fail("turns: bad turn length");
    }
    // The current and the pending speed both have to name a row of the table read above.
    t.speed = static_cast<uint32_t>(SaveChecks::Range(in, 0, TURN_SPEED_COUNT - 1, "turns: bad speed"));
    t.pendingSpeed = static_cast<uint32_t>(SaveChecks::Range(in, 0, TURN_SPEED_COUNT - 1, "turns: bad speed"));
    t.lagFactor = in.F32();
    t.interval = in.U32();
    t.pollSlot = in.U16();
    t.gameTurn = in.U32();
    t.credit = in.F32();
    // The addresses stand in the same order as the values in WriteTurnsSection, so the two lists
    // have to be changed together.
    for (uint32_t* v :
         {&t.framesWithoutTurn, &t.gameTime, &t.endTurn, &t.netTurn, &t.delay, &t.pendingDelay, &t.idleTick})
        *v = in.U32();
    t.checkForEndGame = SaveChecks::Range(in, 0, 1, "turns: bad flag");
    return in.Ok();
}

void ApplyTurnsSection(const TurnsSection& in)
{
    // The clock takes the state as a whole, so every field of it has to have been read.
    GameTurnClock().RestoreSavedState(in.state);
}

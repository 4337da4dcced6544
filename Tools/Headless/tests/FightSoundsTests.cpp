// What a player hears of a fight, from the game's own sound events: the
// twenty-against-twenty battle of swordsmen (in armour) and archers and a
// healer (in cloth) on the open plain of the eight-player level, the smaller
// fight beside a burning hall that the fight demo draws, and blows and shots
// on timber and on stone.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Game/FeedbackRecorder.h"
#include "Tools/Headless/HeadlessGame.h"

namespace {

std::string ReadFightRecords(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sound events played at a point so far, by event, from the recorder's
// lines ("SoundEventAt EVENT X Y Z").
std::map<int32_t, int> FightSoundsAt(const FeedbackRecorder& recorder)
{
    std::map<int32_t, int> out;
    for (const std::string& line : recorder.Lines())
        if (line.rfind("SoundEventAt ", 0) == 0)
            ++out[std::stoi(line.substr(13))];
    return out;
}

// A sound event the test listens for, and what it is the sound of.
struct Heard
{
    int32_t event;
    const char* what;
};

TEST(FightSoundsTest, ShotsAndBlowsSoundByWhatTheyStrike)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords(ReadFightRecords(OT_HEADLESS_TESTDATA "/combat_records.txt"), &records, &error)) << error;
    FeedbackRecorder recorder;
    HeadlessOptions o;
    o.seed = 61;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
    o.players = 2;
    o.computerSlots = 1u << 7;  // both armies only do what the records say
    o.feedback = &recorder;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    const Heard expected[] = {
        {670, "a bow let go"},
        {673, "an arrow striking a body"},
        {674, "an arrow striking armour"},
        {680, "a sword striking a body"},
        {681, "a sword striking armour"},
    };
    HeadlessTurnReport report;
    std::map<int32_t, int> heard;
    auto allHeard = [&] {
        for (const Heard& h : expected)
            if (heard[h.event] == 0)
                return false;
        return true;
    };
    for (uint32_t turn = 0; turn < 3000 && !allHeard(); ++turn) {
        ASSERT_TRUE(game.RunTurn(&report));
        if (turn % 50 == 0)
            heard = FightSoundsAt(recorder);
    }
    heard = FightSoundsAt(recorder);
    for (const Heard& h : expected)
        EXPECT_GT(heard[h.event], 0) << h.what << " (sound event " << h.event << ") was never heard";
    // Nobody here fights with a blunt weapon: no club's blow is heard.
    for (int32_t blunt = 684; blunt <= 687; ++blunt)
        EXPECT_EQ(heard[blunt], 0) << "sound event " << blunt;
    game.Stop();
}

// A game on the eight-player level's open plain where only the records act.
struct PlainGame
{
    FeedbackRecorder recorder;
    HeadlessGame game;
    bool Start(const std::string& recordsText, std::string* error)
    {
        std::vector<HeadlessRecord> records;
        if (!ParseHeadlessRecords(recordsText, &records, error))
            return false;
        HeadlessOptions o;
        o.seed = 61;
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
        o.players = 2;
        o.computerSlots = 1u << 7;
        o.feedback = &recorder;
        return game.Start(o, records, error);
    }
    // Runs until every event of `wanted` was heard or `turns` ran; what was
    // heard.
    std::map<int32_t, int> RunUntilHeard(const std::vector<int32_t>& wanted, uint32_t turns)
    {
        HeadlessTurnReport report;
        std::map<int32_t, int> heard;
        auto all = [&] {
            for (int32_t e : wanted)
                if (heard[e] == 0)
                    return false;
            return true;
        };
        for (uint32_t turn = 0; turn < turns && !all(); ++turn) {
            if (!game.RunTurn(&report))
                break;
            if (turn % 20 == 0)
                heard = FightSoundsAt(recorder);
        }
        return FightSoundsAt(recorder);
    }
};

TEST(FightSoundsTest, TheFightBesideABurningHallIsHeardWithItsShotsBlowsAndFire)
{
    PlainGame g;
    std::string error;
    ASSERT_TRUE(g.Start(ReadFightRecords(OT_HEADLESS_TESTDATA "/burning_fight_records.txt"), &error)) << error;
    const Heard expected[] = {
        {670, "a bow let go"},
        {673, "an arrow striking a body"},
        {674, "an arrow striking armour"},
        {681, "a sword striking armour"},
        {74, "the hall's fire spreading"},
        {75, "the hall's steady fire"},
        {76, "the hall's fire dying down"},
    };
    std::vector<int32_t> wanted;
    for (const Heard& h : expected)
        wanted.push_back(h.event);
    const std::map<int32_t, int> heard = g.RunUntilHeard(wanted, 1500);
    for (const Heard& h : expected)
        EXPECT_GT(heard.count(h.event) ? heard.at(h.event) : 0, 0)
            << h.what << " (sound event " << h.event << ") was never heard";
    g.game.Stop();
}

// Swordsmen and archers of player 0 beside a building of player 1 and
// nothing else to fight: what their blows and arrows sound like on it.
TEST(FightSoundsTest, BlowsAndArrowsOnAKeepOrATowerSoundAsStoneOnAHutAsTimber)
{
    struct Case
    {
        int32_t building;
        const char* what;
        int32_t sword, arrow;              // heard
        int32_t otherSword, otherArrow;    // never heard
    };
    // Sword blows: 682 on timber, 683 on stone; arrows: 675 on timber, 674
    // on stone (as on armour).
    const Case cases[] = {
        {6, "clan 0's hut", 682, 675, 683, 674},
        {5, "clan 0's keep", 683, 674, 682, 675},
        {13, "clan 0's watchtower", 683, 674, 682, 675},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string records = "0 create_building " + std::to_string(c.building) + " 1 206 30\n";
        for (int k = 0; k < 3; ++k) {
            records += "0 create_unit 10 0 " + std::to_string(199 + 2 * k) + " 24\n";
            records += "0 create_unit 11 0 " + std::to_string(199 + 2 * k) + " 20\n";
        }
        records += "1 fight 0 1\n";
        PlainGame g;
        std::string error;
        ASSERT_TRUE(g.Start(records, &error)) << error;
        std::map<int32_t, int> heard = g.RunUntilHeard({c.sword, c.arrow}, 1200);
        EXPECT_GT(heard[c.sword], 0) << "no sword blow on it (sound event " << c.sword << ")";
        EXPECT_GT(heard[c.arrow], 0) << "no arrow on it (sound event " << c.arrow << ")";
        EXPECT_EQ(heard[c.otherSword], 0) << "sound event " << c.otherSword;
        EXPECT_EQ(heard[c.otherArrow], 0) << "sound event " << c.otherArrow;
        g.game.Stop();
    }
}

}  // namespace

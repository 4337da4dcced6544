// What a player hears of a fight, from the game's own sound events: the
// twenty-against-twenty battle of swordsmen (in armour) and archers and a
// healer (in cloth) on the open plain of the eight-player level.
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
    struct Heard
    {
        int32_t event;
        const char* what;
    };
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

}  // namespace

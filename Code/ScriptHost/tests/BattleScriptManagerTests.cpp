/*
 * Checks what the script manager builds from a level and what it keeps across a save. SaveState
 * writes through a temporary file and hands back its bytes; LoadState reads them from memory,
 * whole, cut short or altered by the test. In between the tests reset the manager, so that what
 * they find afterwards comes from the bytes. Data that ends early makes the load return 0, while a
 * wrong marker or campaign count ends the process.
 */
#include "ScriptHostFixture.h"
#include "Game/NamedObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "World/Level.h"
#include "z_standard/Z_StringArray.h"

namespace {

using BattleScriptManagerTest = ScriptHostFixture;

// Adds the text as 16-bit units with its terminating zero: "Ford" takes 10 bytes and an empty text
// 2.
void AppendText(std::vector<uint8_t>& block, const char16_t* text)
{
    const size_t n = std::char_traits<char16_t>::length(text) + 1;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    block.insert(block.end(), bytes, bytes + 2 * n);
}

// Uses EXPECT throughout because gtest's ASSERT macros can't be used in a function that returns a
// value.
std::vector<uint8_t> SaveState()
{
    // One file a process: ctest runs this suite's cases side by side.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ot_script_manager_" + std::to_string(getpid()) + ".bin")).string();
    {
        Z_File out;
        EXPECT_TRUE(out.OpenWrite(Z_String(path.c_str())));
        ResetMarkerCounter();
        EXPECT_EQ(BattleScriptManager::SaveScripts(out), 1);
    }
    Z_File in;
    EXPECT_TRUE(in.OpenMemory(Z_String(path.c_str())));
    uint32_t size = 0;
    in.GetSize(size);
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(in.Read(bytes.data(), 1, size));
    std::filesystem::remove(path);
    return bytes;
}

// A size below bytes.size() gives the loader a save that ends early. The marker counter starts
// over here as it does in SaveState, so the numbers agree.
int32_t LoadState(const std::vector<uint8_t>& bytes, size_t size)
{
    Z_File in;
    EXPECT_TRUE(in.OpenBlock(bytes.data(), static_cast<uint32_t>(size)));
    ResetMarkerCounter();
    return BattleScriptManager::LoadScripts(in);
}

}  // namespace

TEST_F(BattleScriptManagerTest, TheLevelsNamedMarkersAndZonesBecomeWaypointsAndTheFirstOfANameWins)
{
    std::vector<uint8_t> texts;
    AppendText(texts, u"Ford");
    AppendText(texts, u"");
    AppendText(texts, u"Hill");
    std::vector<uint8_t> block(8);
    // The table's head holds the number of texts and their size in bytes, here 3 and 10 + 2 + 10 =
    // 22.
    const uint32_t head[2] = {3, static_cast<uint32_t>(texts.size())};
    std::memcpy(block.data(), head, 8);
    block.insert(block.end(), texts.begin(), texts.end());
    ASSERT_TRUE(gLevel.m_StringTable.LoadFromBlock(block.data(), static_cast<uint32_t>(block.size())));
    // The first field is an index into the string table: 0 is "Ford", 1 the empty text, 2 "Hill".
    // The fourth entry repeats "Ford", and -1 and 40 lie outside the table.
    gLevel.m_MapWaypoints = {MapWaypointRecord{0, 1.0f, 2.0f, {}, 3.0f}, MapWaypointRecord{1, 9.0f, 9.0f, {}, 9.0f},
                             MapWaypointRecord{2, 4.0f, 5.0f, {}, 6.0f}, MapWaypointRecord{0, 7.0f, 8.0f, {}, 0.0f},
                             MapWaypointRecord{-1, 9.0f, 9.0f, {}, 9.0f}, MapWaypointRecord{40, 9.0f, 9.0f, {}, 9.0f}};
    gLevel.m_CameraWaypoints = {CameraWaypointRecord{2, {1, 2, 3}, {4, 5, 6}}, CameraWaypointRecord{1, {}, {}}};
    BattleScriptManager::BuildMapWaypoints();
    BattleScriptManager::BuildCameraWaypoints();
    EXPECT_TRUE(gLevel.m_MapWaypoints.empty());
    EXPECT_TRUE(gLevel.m_CameraWaypoints.empty());

    float xy[2] = {-1, -1};
    BattleScriptManager::FindMapWaypoint(Z_String("ford"), xy);
    EXPECT_EQ(xy[0], 1.0f);  // the first "Ford"
    BattleScriptManager::FindMapWaypoint(Z_String("Hill"), xy);
    EXPECT_EQ(xy[1], 5.0f);
    // A name that isn't found leaves xy alone, so the 5 from "Hill" is still there.
    BattleScriptManager::FindMapWaypoint(Z_String(""), xy);  // nameless entries were skipped
    EXPECT_EQ(xy[1], 5.0f);
    float eye[3] = {}, target[3] = {};
    BattleScriptManager::FindCameraWaypoint(Z_String("Hill"), eye, target);
    EXPECT_EQ(eye[2], 3.0f);
    EXPECT_EQ(target[0], 4.0f);
    // The table is gone before the save, so the names written and found again later can't depend
    // on it.
    gLevel.m_StringTable.Free();

    // The waypoints and named objects survive a save without a script, which
    // loads no plug-in.
    NamedObjects::Add(Z_String("Gate"), 0x8003);
    BattleScriptManager::SetCampaignGlobal(2, 12);
    const std::vector<uint8_t> bytes = SaveState();
    BattleScriptManager::Reset();
    // Wiped so that the 12 read below can only come from the save.
    BattleScriptManager::ClearCampaignGlobals();
    ASSERT_EQ(LoadState(bytes, bytes.size()), 1);
    EXPECT_EQ(BattleScriptManager::GetLoadedCount(), 0u);
    EXPECT_EQ(BattleScriptManager::GetCampaignGlobal(2), 12u);
    uint32_t id = 0;
    BattleScriptManager::FindNamedObject(Z_String("Gate"), id);
    EXPECT_EQ(id, 0x8003u);
    BattleScriptManager::FindCameraWaypoint(Z_String("Hill"), eye, target);
    EXPECT_EQ(target[2], 6.0f);
    // Cut short before the first marker: a short read, not a crash.
    for (size_t cut : {size_t(0), size_t(5), size_t(60), size_t(170)})
        EXPECT_EQ(LoadState(bytes, cut), 0) << cut;
}

TEST_F(BattleScriptManagerTest, ALoadedScriptComesBackWithoutItsSetupAndItsStateIntact)
{
    ASSERT_NE(Load(TEST_SCENARIO_SETUP_WAIT), 0u);
    // A value set from outside after Setup parked, so finding 4 after the load shows that the
    // globals were restored and not set up anew.
    Script()->SetScriptGlobal(40, 4);
    BattleScriptScheduler::Teardown();  // the parked Setup does not survive a save
    const std::vector<uint8_t> bytes = SaveState();
    BattleScriptManager::Reset();
    ASSERT_EQ(LoadState(bytes, bytes.size()), 1);
    ASSERT_EQ(BattleScriptManager::GetLoadedCount(), 1u);
    // Setup did not run again (it would have set the stage to 1 and parked).
    EXPECT_EQ(BattleScriptScheduler::GetParkedCount(), 0u);
    EXPECT_EQ(Script()->GetScriptGlobal(TEST_GLOBAL_STAGE), 1u);
    EXPECT_EQ(Script()->GetScriptGlobal(40), 4u);
    EXPECT_EQ(Script()->GetScriptParam(0), static_cast<uint32_t>(TEST_SCENARIO_SETUP_WAIT));
}

TEST_F(BattleScriptManagerTest, ABadMarkerOrCampaignCountIsABadSave)
{
    // This style runs the test again in a child process for each EXPECT_EXIT. The child has its
    // own process id, so its SaveState uses its own temporary file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("OT_HEADLESS", "1", 1);  // the fatal message goes to standard error
    NamedObjects::Add(Z_String("Gate"), 1);
    std::vector<uint8_t> bytes = SaveState();
    // The first marker follows the name record, the count, 40 globals and the
    // empty queue.
    const uint8_t good[4] = {'G', 'O', 'O', 'D'};
    const size_t marker = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), good, good + 4) - bytes.begin());
    // Pins the layout the edits below rely on: 5 + 4 + 160 + 4 = 173. Had the search found no
    // marker, it would give the size of the save and fail here.
    ASSERT_EQ(marker, 5u + 4u + 160u + 4u);
    std::vector<uint8_t> badMarker = bytes;
    // The byte after the four letters is the marker's number. The first marker has number 0, so 9
    // can't match.
    badMarker[marker + 4] = 9;
    EXPECT_EXIT(LoadState(badMarker, badMarker.size()), ::testing::ExitedWithCode(1), "BAD SAVE!");
    std::vector<uint8_t> badCount = bytes;
    // The count starts at byte 5, after the name record, and this is its low byte. Campaign
    // globals take indices 0 to 19, so 21 is more than there are.
    badCount[5] = 21;
    EXPECT_EXIT(LoadState(badCount, badCount.size()), ::testing::ExitedWithCode(1), "BAD SAVE!");
}

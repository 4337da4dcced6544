// Saved games in the middle of a magic fight: the battle gear, the abilities
// and the magic objects come back in their pool slots, and bad records of
// their sections are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SavedGameFiles.h"
#include "Tools/Headless/HeadlessGame.h"
#include "support/ShippedLevels.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_Matrix.h"

namespace {

// The level the fight is played on, which a saved game of it is checked against.
const Z_String kLevel(OT_GAME_DIR "/Levels/Test Crossing (4).kdk");

HeadlessOptions MagicFight()
{
    return CrossingTruceOptions(44);
}

std::vector<HeadlessRecord> MagicRecords()
{
    std::ifstream in(OT_HEADLESS_TESTDATA "/magic_records.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<HeadlessRecord> records;
    std::string error;
    EXPECT_TRUE(ParseHeadlessRecords(text.str(), &records, &error)) << error;
    return records;
}

// An ability a saved game keeps: in use, its caster (if any) alive.
bool Kept(MagicAbility* a)
{
    return !a->IsReleased() && (a->GetCaster() == nullptr || !a->GetCaster()->IsDead());
}

// Everything of the three pools that a restore must give back, as text
// lines (a failure shows the first line that differs).
std::vector<std::string> MagicState()
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i) {
        MagicAbility* a = MagicAbilityManager::GetAbility(i);
        if (!Kept(a))
            continue;
        std::ostringstream s;
        s << "ability " << i << " handle " << a->GetHandle() << " kind " << a->GetKind() << " active "
          << a->IsActive() << " owner " << a->GetOwner() << " charges " << a->GetCharges() << " caster "
          << (a->GetCaster() != nullptr ? a->GetCaster()->GetHandle() : 0xFFFF) << " host "
          << (a->GetHost() != nullptr ? a->GetHost()->GetHandle() : 0xFFFF) << " targets " << a->GetTargetCount()
          << " first " << a->GetFirstTarget() << " objects " << a->GetMagicObjectCount() << " spawned "
          << a->GetSpawnedCount() << " fired " << a->GetFireCount() << " serial " << a->m_Serial;
        lines.push_back(s.str());
    }
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        const BattleGearItem* g = u->GetBattleGear();
        std::ostringstream s;
        s << "unit " << u->GetHandle() << " gear " << BattleGearManager::GetIndex(g) << " kind "
          << (g != nullptr ? g->m_GearId : -1) << " in use " << (g != nullptr ? g->m_Active : 0) << " ability "
          << (g != nullptr && g->m_pAbility != nullptr ? g->m_pAbility->GetHandle() : 0xFFFF) << " own";
        for (auto* n = u->m_Abilities.GetHead(); n != nullptr; n = n->Next())
            if (Kept(n->Data()))
                s << " " << n->Data()->GetHandle();
        s << " acting";
        for (auto* n = u->m_AffectingAbilities.GetHead(); n != nullptr; n = n->Next())
            if (Kept(n->Data()))
                s << " " << n->Data()->GetHandle();
        lines.push_back(s.str());
    }
    for (uint32_t i = 0; i < MAGIC_OBJECT_POOL_SIZE; ++i)
        if (MagicObject* m = MagicObjectManager::GetObject(i)) {
            std::ostringstream s;
            s << "object " << i << " handle " << m->GetHandle() << " kind " << m->GetKind() << " owner "
              << m->GetOwner() << " hit points " << m->m_HitPoints << " at " << m->m_Position.x << ","
              << m->m_Position.y << " abilities " << (m->GetAbility(0) ? m->GetAbility(0)->GetHandle() : 0xFFFF)
              << " " << (m->GetAbility(1) ? m->GetAbility(1)->GetHandle() : 0xFFFF);
            lines.push_back(s.str());
        }
    return lines;
}

// Starts the game from a saved game's bytes, written to a file of this
// process's own and removed once read.
::testing::AssertionResult StartFromSave(HeadlessGame& game, HeadlessOptions o, const std::vector<uint8_t>& bytes)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ot_savemagic_" + std::to_string(getpid()) + ".ot1")).string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    o.savedGamePath = path;
    std::string error;
    const bool started = game.Start(o, {}, &error);
    std::filesystem::remove(path);
    if (!started)
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> SectionBytes(const std::vector<uint8_t>& b, const SavedGameLayout& l, int32_t n)
{
    return std::vector<uint8_t>(b.begin() + static_cast<long>(l.sectionStart[n]),
                                b.begin() + static_cast<long>(l.sectionEnd[n]));
}

class SavedMagicFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(MagicFight(), MagicRecords(), &error)) << error;
        HeadlessTurnReport report;
        for (int t = 0; t < 50; ++t)
            ASSERT_TRUE(game.RunTurn(&report));
        // Ward stones of both players beside the fight (nothing of the
        // game's start-up runs the magic-object pool yet, so the records'
        // casts make none).
        ASSERT_TRUE(MagicObjectManager::Init());
        for (int32_t owner = 0; owner < 2; ++owner) {
            Z_Matrix at;
            at.SetTranslation(Z_Vector(30.0f + 4.0f * static_cast<float>(owner), 30.0f, 0.0f));
            ASSERT_NE(MagicObjectManager::CreateMagicObject(1, owner, at, -1), nullptr);
        }
        ASSERT_TRUE(game.RunTurn(&report));
        sState = MagicState();
        uint32_t cursor = 0;
        sCarriers = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            sCarriers += u->GetBattleGear() != nullptr && !u->IsDead() ? 1 : 0;
        ASSERT_TRUE(SaveGameToBytes(sBytes, &sLayout));
        game.Stop();
    }
    static void TearDownTestSuite() { sBytes = {}; }
    static std::vector<uint8_t> sBytes;
    static SavedGameLayout sLayout;
    static std::vector<std::string> sState;
    static uint32_t sCarriers;
};
std::vector<uint8_t> SavedMagicFixture::sBytes;
SavedGameLayout SavedMagicFixture::sLayout;
std::vector<std::string> SavedMagicFixture::sState;
uint32_t SavedMagicFixture::sCarriers = 0;

uint32_t WordAt(const std::vector<uint8_t>& b, uint64_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

}  // namespace

TEST_F(SavedMagicFixture, GearAbilitiesAndObjectsComeBackInTheirSlotsAndSaveAlikeAgain)
{
    // Turn 51 of the fight has abilities switched on and ward stones.
    size_t active = 0, objects = 0;
    for (const std::string& line : sState) {
        active += line.rfind("ability", 0) == 0 && line.find(" active 1 ") != std::string::npos ? 1 : 0;
        objects += line.rfind("object", 0) == 0 ? 1 : 0;
    }
    ASSERT_GT(active, 0u);
    ASSERT_GT(objects, 0u);
    // Only gear on living units is written.
    EXPECT_EQ(WordAt(sBytes, sLayout.sectionStart[SAVE_SECTION_BATTLE_GEAR] + 9), sCarriers);

    HeadlessGame game;
    ASSERT_TRUE(StartFromSave(game, MagicFight(), sBytes));
    const std::vector<std::string> loaded = MagicState();
    for (size_t i = 0; i < loaded.size() || i < sState.size(); ++i)
        EXPECT_EQ(i < loaded.size() ? loaded[i] : "", i < sState.size() ? sState[i] : "");
    std::vector<uint8_t> again;
    SavedGameLayout layout;
    ASSERT_TRUE(SaveGameToBytes(again, &layout));
    game.Stop();
    for (int32_t n : {SAVE_SECTION_BATTLE_GEAR, SAVE_SECTION_MAGIC_ABILITIES, SAVE_SECTION_MAGIC_OBJECTS})
        EXPECT_TRUE(SectionBytes(sBytes, sLayout, n) == SectionBytes(again, layout, n)) << "section " << n;
}

TEST_F(SavedMagicFixture, BadGearAbilityAndObjectRecordsAreRefused)
{
    const uint64_t gear = sLayout.sectionStart[SAVE_SECTION_BATTLE_GEAR];
    const uint64_t abilities = sLayout.sectionStart[SAVE_SECTION_MAGIC_ABILITIES];
    const uint64_t objects = sLayout.sectionStart[SAVE_SECTION_MAGIC_OBJECTS];
    // Gear: list version, marker, count, then the first item: version,
    // marker, kind, owner, marker, kind, owner word, in-use word, ability.
    const uint64_t item = gear + 13;
    // Abilities: version, marker, count, then the first entry's handle and
    // its record; objects alike.
    struct Spoil
    {
        const char* what;
        uint64_t at;
        uint32_t value;
        uint64_t alsoAt = 0;  // a second word set to the same value (0: none)
    } spoils[] = {
        {"a gear list version", gear, 99},
        {"gear above the pool", gear + 9, BATTLE_GEAR_POOL_SIZE + 1},
        {"a gear item version", item, 102},
        {"an unknown gear kind", item + 9, 100000, item + 22},
        {"two gear kinds in one item", item + 22, WordAt(sBytes, item + 9) + 1},
        {"an in-use word of 2", item + 30, 2},
        {"a gear ability outside the pool", item + 34, MAGIC_ABILITY_POOL_SIZE},
        {"an abilities version", abilities, 102},
        {"abilities above the pool", abilities + 9, MAGIC_ABILITY_POOL_SIZE + 1},
        {"an ability handle outside the pool", abilities + 13, MAGIC_ABILITY_POOL_SIZE},
        {"an ability record version", abilities + 17, 103},
        {"an unknown ability kind", abilities + 17 + 14 + 68, 100000},
        {"an objects version", objects, 101},
        {"objects above the pool", objects + 9, MAGIC_OBJECT_POOL_SIZE + 1},
        {"an object handle outside the pool", objects + 13, MAGIC_OBJECT_POOL_SIZE},
        {"an unknown object kind", objects + 17 + 14 + 68, 100000, objects + 17 + 14 + 68 + 4},
    };
    for (const Spoil& s : spoils) {
        std::vector<uint8_t> bad = sBytes;
        std::memcpy(&bad[s.at], &s.value, 4);
        if (s.alsoAt != 0)
            std::memcpy(&bad[s.alsoAt], &s.value, 4);
        std::string why;
        EXPECT_FALSE(CheckSavedGameBytes(bad.data(), static_cast<uint32_t>(bad.size()), &why, &kLevel)) << s.what;
    }
    // A file without the extension section still loads its magic.
    std::vector<uint8_t> plain(sBytes.begin(), sBytes.begin() + static_cast<long>(sLayout.extensionStart));
    std::string why;
    EXPECT_TRUE(CheckSavedGameBytes(plain.data(), static_cast<uint32_t>(plain.size()), &why, &kLevel)) << why;
}

// Saved while casters are dying (their abilities still hold their places and
// the units' lists name them): the loaded pool holds the same places, walks
// them in the same order and keeps the same free order, so the abilities
// made later take the places the unbroken game gives them.
TEST(SavedMagicDyingCasterTest, TheAbilitiesOfDyingCastersKeepTheirPlaces)
{
    auto pool = [] {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i) {
            MagicAbility* a = MagicAbilityManager::GetAbility(i);
            if (a == nullptr || a->GetKind() == -1 || a->IsReleased())
                continue;
            std::ostringstream s;
            s << "ability " << i << " kind " << a->GetKind() << " serial " << a->m_Serial << " caster "
              << (a->GetCaster() != nullptr ? static_cast<long>(a->GetCaster() - UnitManager::GetUnit(0)) : -1L)
              << " dying " << (a->GetCaster() != nullptr && a->GetCaster()->IsDead());
            lines.push_back(s.str());
        }
        std::ostringstream free;
        free << "free";
        for (int32_t h : MagicAbilityManager::GetFreeOrder())
            free << " " << h;
        lines.push_back(free.str());
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor)) {
            std::ostringstream s;
            s << "unit " << u->GetHandle() << " own";
            for (auto* n = u->m_Abilities.GetHead(); n != nullptr; n = n->Next())
                s << " " << n->Data()->GetHandle();
            s << " acting";
            for (auto* n = u->m_AffectingAbilities.GetHead(); n != nullptr; n = n->Next())
                s << " " << n->Data()->GetHandle();
            lines.push_back(s.str());
        }
        return lines;
    };
    HeadlessOptions o = MagicFight();
    o.computerSlots = 1u << 1;
    std::vector<uint8_t> bytes;
    std::vector<std::string> before;
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, MagicRecords(), &error)) << error;
        HeadlessTurnReport report;
        for (int t = 0; t < 130; ++t)
            ASSERT_TRUE(game.RunTurn(&report));
        before = pool();
        SavedGameLayout layout;
        ASSERT_TRUE(SaveGameToBytes(bytes, &layout));
        game.Stop();
    }
    ASSERT_NE(std::count_if(before.begin(), before.end(),
                            [](const std::string& l) { return l.find(" dying 1") != std::string::npos; }),
              0);
    HeadlessGame game;
    ASSERT_TRUE(StartFromSave(game, o, bytes));
    const std::vector<std::string> after = pool();
    game.Stop();
    for (size_t i = 0; i < after.size() || i < before.size(); ++i)
        EXPECT_EQ(i < after.size() ? after[i] : "", i < before.size() ? before[i] : "");
}

// Gear fitted in a town where nothing else runs the ability pool: a game
// loaded in a fresh process (no pool running yet) gives the gear back its
// ability, ready as before, and the next turns go on as in the unbroken game.
TEST(SavedMagicFreshProcessTest, FittedGearKeepsItsAbilityWhenTheLoadStartsTheAbilityPool)
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.players = 2;
    o.seed = 57;
    o.startMode = 1;
    const auto carrier = [] {
        uint32_t cursor = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor))
            if (u->GetBattleGear() != nullptr && !u->IsDead())
                return u;
        return static_cast<Unit*>(nullptr);
    };
    std::vector<uint8_t> bytes;
    std::vector<std::string> saved, unbroken;
    int32_t ready = 0;
    {
        HeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Start(o, {}, &error)) << error;
        HeadlessTurnReport report;
        ASSERT_TRUE(game.RunTurn(&report));
        ASSERT_EQ(carrier(), nullptr) << "a town start whose units carry gear runs the pool on its own";
        uint32_t cursor = 0;
        Unit* u = UnitManager::FirstPlayerUnit(0, &cursor);
        ASSERT_NE(u, nullptr);
        u->EquipBattleGear(88);
        ASSERT_NE(u->GetBattleGear(), nullptr);
        ASSERT_NE(u->GetBattleGear()->m_pAbility, nullptr);
        ready = u->IsAbilityReady();
        ASSERT_TRUE(ready);
        saved = MagicState();
        SavedGameLayout layout;
        ASSERT_TRUE(SaveGameToBytes(bytes, &layout));
        for (int t = 0; t < 30; ++t)
            ASSERT_TRUE(game.RunTurn(&report));
        unbroken = MagicState();
        game.Stop();
    }
    MagicAbilityManager::Shutdown();
    MagicObjectManager::Shutdown();
    HeadlessGame game;
    ASSERT_TRUE(StartFromSave(game, o, bytes));
    Unit* u = carrier();
    ASSERT_NE(u, nullptr);
    ASSERT_NE(u->GetBattleGear()->m_pAbility, nullptr);
    EXPECT_EQ(u->GetBattleGear()->m_pAbility->GetKind(), 5);
    EXPECT_EQ(u->IsAbilityReady(), ready);
    EXPECT_EQ(MagicState(), saved);
    HeadlessTurnReport report;
    for (int t = 0; t < 30; ++t)
        ASSERT_TRUE(game.RunTurn(&report));
    EXPECT_EQ(MagicState(), unbroken);
    game.Stop();
}

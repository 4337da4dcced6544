// The keep's records file played through the harness: heroes are called
// once per kind and paid for, the crypt's units are summoned with their
// kept stamina, a raven grows its ravens, a raiser raises two bodies, and
// when the crypt burns down its units die and their stamina is lost; and a
// raiser binds a body it sacrifices, whose bound unit takes its gear.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

std::string ReadKeepRecords()
{
    std::ifstream in(OT_HEADLESS_TESTDATA "/keep_records.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t CountLiving(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        n +=
            u != nullptr && u->IsInUse() && !u->IsDead() && u->GetOwner() == player && u->GetKindId() == kind ? 1u : 0u;
    }
    return n;
}

TEST(KeepRecordsTest, HeroesSummonsRavensAndALostCryptPlayOutAsTheRecordsSay)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords(ReadKeepRecords(), &records, &error)) << error;
    HeadlessOptions o;
    o.seed = 44;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.horseSetting = 0;  // no wild horses: the records name the players' units by their slots
    o.players = 2;
    // The records alone play both players: no slot of the two is a computer
    // player, whose war parties would call more units from the keep (a storm
    // caller's rain puts the crypt's fire out).
    o.computerSlots = 1u << 7;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    auto runTo = [&](uint32_t turn) {
        while (report.gameTurn < turn)
            if (!game.RunTurn(&report))
                return false;
        return true;
    };
    report.gameTurn = 0;
    ASSERT_TRUE(runTo(4));
    ASSERT_NE(KeepManager::GetKeep(0), nullptr);
    const uint32_t rice = PlayerManager::GetPlayer(0)->GetRice();
    // Hero 85 (400 rice) is called once; the second call is refused.
    ASSERT_TRUE(runTo(8));
    EXPECT_EQ(CountLiving(0, 85), 1u);
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetRice(), rice - 400);
    EXPECT_EQ(KeepManager::IsHeroPresent(0, 0), 1);
    // Two keep units, hero 86, player 1's hero and its three crypt units.
    ASSERT_TRUE(runTo(25));
    EXPECT_EQ(CountLiving(0, 86), 1u);
    EXPECT_EQ(KeepManager::GetKeepUnitCount(0), 2);
    EXPECT_EQ(CountLiving(1, 89), 1u);
    EXPECT_EQ(CrypManager::CountLiveUnits(1), 3);
    for (int32_t k = 0; k < 3; ++k) {
        ASSERT_NE(CrypManager::GetLiveUnit(1, k), nullptr) << k;
        EXPECT_LE(CrypManager::GetLiveUnit(1, k)->GetStamina(), 51 << 16) << k;
    }
    // The raven made at turn 20 has its three ravens within a minute.
    ASSERT_TRUE(runTo(700));
    EXPECT_EQ(CrypManager::GetRavenCount(), 1u);
    uint32_t ravens = 0;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u != nullptr && u->IsInUse() && u->GetKindId() == CRYP_RAVEN_UNIT)
            ravens = static_cast<uint32_t>(CrypManager::FindTrackedValue(u));
    }
    EXPECT_EQ(ravens, 3u);
    // The crypt set on fire at turn 1200 is gone by turn 2000, with its
    // units and their stamina; the summon after it brings nothing.
    ASSERT_TRUE(runTo(2010));
    EXPECT_EQ(CrypManager::GetCryp(1), nullptr);
    EXPECT_EQ(CrypManager::CountLiveUnits(1), 0);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(CrypManager::GetKeptStamina(1, k), 0) << k;
    EXPECT_EQ(CountLiving(1, 31) + CountLiving(1, 32) + CountLiving(1, 33), 0u);
    // The raiser raised both bodies, one a turn, paying 25 stamina each.
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 2u);
    game.Stop();
}

Unit* FindLiving(int32_t player, int32_t kind)
{
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u != nullptr && u->IsInUse() && !u->IsDead() && u->GetOwner() == player && u->GetKindId() == kind)
            return u;
    }
    return nullptr;
}

// The two-player crossing, playing only the given records: no computer
// player moves the units, and the players keep their truce.
class CrossingRecords
{
public:
    bool Start(const char* text)
    {
        std::vector<HeadlessRecord> records;
        std::string error;
        HeadlessOptions o;
        o.seed = 45;
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
        o.horseSetting = 0;
        o.players = 2;
        o.computerSlots = 1u << 7;
        o.keepTruce = true;
        report_.gameTurn = 0;
        const bool started = ParseHeadlessRecords(text, &records, &error) && game_.Start(o, records, &error);
        EXPECT_TRUE(started) << error;
        return started;
    }
    // Plays the turns; false when the game cannot go on.
    bool Run(uint32_t turns)
    {
        const uint32_t end = report_.gameTurn + turns;
        while (report_.gameTurn < end)
            if (!game_.RunTurn(&report_))
                return false;
        return true;
    }
    void Stop() { game_.Stop(); }

private:
    HeadlessGame game_;
    HeadlessTurnReport report_;
};

// The game's own rows: the raiser (104) sacrifices a fallen enemy soldier
// and binds it; the bound unit (27) fitted with meditation (gear 82) gets
// its stamina back faster than resting alone gives it, and one with the
// mending circle (gear 91) mends a wounded soldier beside it; the bound
// die with their raiser.
TEST(KeepRecordsTest, ARaiserBindsTheBodyItSacrificesAndItsBoundUnitsTakeTheirGear)
{
    CrossingRecords game;
    ASSERT_TRUE(game.Start("1 create_unit 104 0 60 60\n"
                           "1 create_unit 7 1 62.5 60\n"
                           "1 create_unit 7 1 60 62.5\n"
                           "1 create_unit 7 0 57 60\n"));
    auto run = [&](uint32_t turns) { return game.Run(turns); };
    ASSERT_TRUE(run(3));
    Unit* raiser = FindLiving(0, 104);
    Unit* soldier = FindLiving(0, 7);
    ASSERT_NE(raiser, nullptr);
    ASSERT_NE(soldier, nullptr);
    Unit* bodies[2] = {nullptr, nullptr};
    for (Unit*& b : bodies) {
        b = FindLiving(1, 7);
        ASSERT_NE(b, nullptr);
        b->Die();
    }
    // No stamina for the raise, which would take the bodies first.
    raiser->SetStamina(0);
    ASSERT_TRUE(run(30));
    ASSERT_NE(bodies[0]->m_DeathTime, 0u);
    Unit* bound[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < 2; ++i) {
        const Z_Vector lay = bodies[i]->m_Position;
        const uint16_t handle = bodies[i]->GetHandle();
        Order sacrifice;
        sacrifice.m_Kind = ORDER_SACRIFICE_UNIT;
        sacrifice.m_Priority = 1;
        sacrifice.m_bDirect = 1;
        sacrifice.SetInt(20, bodies[i]->GetHandle());
        ASSERT_EQ(raiser->PushOrder(sacrifice, 0), 1);
        for (int32_t t = 0; t < 100 && raiser->HasOrder(ORDER_SACRIFICE_UNIT); ++t)
            ASSERT_TRUE(run(1));
        ASSERT_TRUE(run(1));
        // The body is cleared away.
        EXPECT_FALSE(bodies[i]->IsInUse() && bodies[i]->GetHandle() == handle) << i;
        for (uint32_t s = 0; s < UNIT_POOL_CAPACITY; ++s) {
            Unit* u = UnitManager::GetUnit(s);
            if (u != nullptr && u->IsInUse() && !u->IsDead() && u->GetKindId() == 27 && u != bound[0])
                bound[i] = u;
        }
        ASSERT_NE(bound[i], nullptr) << i;
        EXPECT_EQ(bound[i]->GetOwner(), 0);
        EXPECT_LT(bound[i]->m_Position.Distance2D(lay), 0.5f) << i;
    }
    EXPECT_EQ(SerpentManager::GetRaiseCount(), 0u);

    // Meditation is on from the fitting: a tenth of the stamina a second
    // on top of the rest's.
    bound[0]->EquipBattleGear(82);
    bound[0]->SetStamina(10 << 16);
    bound[1]->SetStamina(10 << 16);
    ASSERT_TRUE(run(10));
    const int32_t rested = bound[1]->GetStamina() - (10 << 16);
    EXPECT_GT(rested, 0);
    EXPECT_GE(bound[0]->GetStamina() - (10 << 16), rested + (8 << 16));

    // The mending circle gives the wounded soldier beside it a quarter of
    // its health.
    bound[1]->SetStamina(bound[1]->GetMaxStamina() << 16);
    bound[1]->EquipBattleGear(91);
    soldier->SetHealth((soldier->GetMaxHealth() / 2) << 16);
    const int32_t wounded = soldier->GetHealth();
    bound[1]->ActivateBattleGear(0);
    ASSERT_TRUE(run(5));
    EXPECT_GE(soldier->GetHealth() - wounded, (soldier->GetMaxHealth() / 4) << 16);

    raiser->Die();
    EXPECT_TRUE(bound[0]->IsDead());
    EXPECT_TRUE(bound[1]->IsDead());
    game.Stop();
}

// The game's own rows: the tomb colossus (33) with the veil house's blood
// price (gear 66, ability 11) strikes half again as hard while the gear is
// on and pays for it with its health and stamina; a foe that strikes it
// gains nothing; switched off, its blows are as before.
TEST(KeepRecordsTest, TheColossusBloodPriceStrikesHarderForItsHealthAndStamina)
{
    CrossingRecords game;
    ASSERT_TRUE(game.Start("1 create_unit 33 0 60 60\n"
                           "1 create_unit 7 1 61.5 60\n"));
    auto run = [&](uint32_t turns) { return game.Run(turns); };
    ASSERT_TRUE(run(3));
    Unit* colossus = FindLiving(0, 33);
    Unit* foe = FindLiving(1, 7);
    ASSERT_NE(colossus, nullptr);
    ASSERT_NE(foe, nullptr);
    const float plain = colossus->GetWeaponDamage(0, nullptr);
    const float foePlain = foe->GetWeaponDamage(0, nullptr);
    ASSERT_GT(plain, 0.0f);
    const int32_t fullHealth = colossus->GetMaxHealth() << 16;
    const int32_t fullStamina = colossus->GetMaxStamina() << 16;
    ASSERT_EQ(colossus->GetHealth(), fullHealth);
    colossus->SetStamina(fullStamina);

    colossus->EquipBattleGear(66);
    EXPECT_FLOAT_EQ(colossus->GetWeaponDamage(0, nullptr), plain);
    colossus->ActivateBattleGear(0);
    ASSERT_TRUE(run(20));
    ASSERT_NE(colossus->GetGearAbilityInUse(), nullptr);
    EXPECT_FLOAT_EQ(colossus->GetWeaponDamage(0, nullptr), plain * 1.5f);
    EXPECT_LT(colossus->GetHealth(), fullHealth);
    EXPECT_LT(colossus->GetStamina(), fullStamina);
    // A blow the colossus takes lends its foe nothing.
    colossus->ApplyDamage(1, foe, 5 << 16, 0, 0, colossus->m_Position, colossus->m_Position - foe->m_Position, 0, 0,
                          1);
    ASSERT_TRUE(run(2));
    EXPECT_FLOAT_EQ(foe->GetWeaponDamage(0, nullptr), foePlain);

    colossus->DeactivateBattleGear(0);
    ASSERT_TRUE(run(1));
    EXPECT_FLOAT_EQ(colossus->GetWeaponDamage(0, nullptr), plain);
    game.Stop();
}

}  // namespace

// Player: one of the ten player slots of a game. Its identity (index, name,
// clan, colour), its rice and water with their storage limits and the income
// of the last 30 seconds, its Yin or Yang points and the techniques bought
// with them, its relations to the other players (truce and alliance masks),
// its start and home positions, camera bookmarks and the reveal state of a
// player who lost every building.
//
// Everything here is integer or 32-bit float arithmetic in a fixed order so
// that every machine of the lockstep computes the same values. No operation
// fails loudly: amounts stay between 0 and their limits, spending more points
// than there are changes nothing and technique operations answer false.
#pragma once

#include <cstdint>

#include "Game/PlayerStatistics.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

struct DatClansRow;
struct DatTechniquesRow;
class Building;
class Unit;

constexpr int32_t PLAYER_COUNT = 10;
constexpr int32_t NEUTRAL_PLAYER = 9;
constexpr uint32_t PLAYER_TECHNIQUE_BITS = 70;
constexpr uint32_t PLAYER_INCOME_SLOTS = 30;
constexpr uint32_t PLAYER_INCOME_WINDOW_MS = 30000;
constexpr uint32_t PLAYER_CAMERA_BOOKMARKS = 9;

// Clan codes.
enum : int32_t {
    CLAN_0 = 0,
    CLAN_2 = 2,
    CLAN_3 = 3,
    CLAN_5 = 5,
};

// Unit kinds of horses: tamed, wild, and the creatures of clan 5.
constexpr int32_t UNIT_KIND_HORSE = 79;
constexpr int32_t UNIT_KIND_WILD_HORSE = 81;
constexpr int32_t UNIT_KIND_CREATURE = 82;

// Reveal states.
enum PlayerRevealState : int32_t {
    REVEAL_OFF = 0,
    REVEAL_NORMAL = 1,
    REVEAL_COUNTING = 2,
    REVEAL_REVEALED = 3,
};

struct PlayerIncome
{
    uint32_t m_Amount;
    uint32_t m_Time;
};

// The building kinds of a clan: peasant hut, keep, the building that raises
// point income; -1 for a clan code that has none.
int32_t ClanPeasantHutKind(int32_t clan);
int32_t ClanKeepKind(int32_t clan);
int32_t ClanPointBuildingKind(int32_t clan);
// The clan's hero kind (start mode 3); -1 for none.
int32_t ClanHeroKind(int32_t clan);
// 0, 1, 2, 3 for the clans 0, 2, 3, 5; -1 for any other code.
int32_t ClanOrdinal(int32_t clan);

class Player
{
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Sets up the record for a new game (the game-data file must be loaded).
    void Init(int32_t index, const Z_String& name, int32_t clan);
    // Back to the constructed state: index -1, name empty, clan -1, masks 0.
    void Clear();

    // --- Identity and flags ---
    int32_t GetIndex() const { return m_Index; }
    int32_t GetClan() const { return m_Clan; }
    bool IsClan0() const { return m_Clan == CLAN_0; }
    bool IsClan2() const { return m_Clan == CLAN_2; }
    bool IsClan3() const { return m_Clan == CLAN_3; }
    bool IsClan5() const { return m_Clan == CLAN_5; }
    const Z_String& GetName() const { return m_Name; }
    int32_t GetColour() const { return m_Colour; }
    void SetColour(int32_t colour) { m_Colour = colour; }
    int32_t IsObserver() const { return m_Observer; }
    // Out of the game: the local player loses its base controls and, outside
    // campaign and tutorial, hears interface sound 23.
    void SetObserver(int32_t flag);
    int32_t GetStartValue() const { return m_StartValue; }
    // The technology level in force: the one a mission script set, else
    // the level the game set-up gave the slot (the start value). The build
    // menu and the computer player offer no building kind above it.
    int32_t GetTechLevel() const { return m_TechLevel >= 0 ? m_TechLevel : m_StartValue; }
    // The level the script set, -1 while it set none (what a saved game keeps).
    int32_t GetScriptTechLevel() const { return m_TechLevel; }
    void SetTechLevel(int32_t level) { m_TechLevel = level; }
    // The unit limit a mission script set (0: none). At the limit no
    // peasant is born to the player and no hero, keep unit or summoned unit
    // comes.
    uint32_t GetMaxUnits() const { return m_MaxUnits; }
    void SetMaxUnits(uint32_t count) { m_MaxUnits = count; }
    int32_t IsAtUnitLimit() const;
    // The clan row's flag: this clan earns Yang (else Yin).
    bool EarnsYang() const;

    // --- Relations: bit n (n modulo 32) of the masks ---
    void SetTruce(int32_t n)
    {
        m_TruceMask |= Bit(n);
        NoteRelationsChanged();
    }
    void ClearTruce(int32_t n)
    {
        m_TruceMask &= ~Bit(n);
        NoteRelationsChanged();
    }
    bool HasTruce(int32_t n) const { return (m_TruceMask & Bit(n)) != 0; }
    void SetAlly(int32_t n)
    {
        m_AllyMask |= Bit(n);
        NoteRelationsChanged();
    }
    void ClearAlly(int32_t n)
    {
        m_AllyMask &= ~Bit(n);
        NoteRelationsChanged();
    }
    bool IsAllyOf(int32_t n) const { return (m_AllyMask & Bit(n)) != 0; }
    // Counts the changes of any player's index or relation masks, and of the
    // player records themselves: what is worked out from them stays right
    // while it reads the same. Whoever writes m_Index, m_TruceMask or
    // m_AllyMask other than through the calls here notes the change.
    static uint32_t GetRelationsVersion() { return s_RelationsVersion; }
    static void NoteRelationsChanged() { ++s_RelationsVersion; }

    // --- Resources ---
    uint32_t GetRice() const { return m_Rice; }
    uint32_t GetWater() const { return m_Water; }
    uint32_t GetRiceLimit() const { return m_RiceLimit; }
    uint32_t GetWaterLimit() const { return m_WaterLimit; }
    uint32_t GetRiceSpace() const { return m_RiceLimit - m_Rice; }
    uint32_t GetWaterSpace() const { return m_WaterLimit - m_Water; }
    bool IsRiceFull() const { return m_Rice >= m_RiceLimit; }
    bool IsWaterFull() const { return m_Water >= m_WaterLimit; }
    void SetRice(uint32_t amount);
    void SetWater(uint32_t amount);
    // Adds up to the free space (a computer player's amount is raised by its
    // Intelligence first), counts what was added, and records the amount as
    // given in the income ring.
    void AddRice(uint32_t amount, int32_t count);
    void AddWater(uint32_t amount, int32_t count);
    void SubtractRice(uint32_t amount);
    void SubtractWater(uint32_t amount);
    // Limits stay between the clan row's minimum and maximum.
    void AddRiceLimit(uint32_t amount);
    void AddWaterLimit(uint32_t amount);
    void SubtractRiceLimit(uint32_t amount);
    void SubtractWaterLimit(uint32_t amount);
    // Average income per second over the window, 16.16 fixed point.
    int32_t GetRiceIncomeRate() const;
    int32_t GetWaterIncomeRate() const;
    // Drops incomes older than 30000 ms of game time.
    void ExpireRiceIncome();
    void ExpireWaterIncome();
    uint32_t GetRiceIncomeSum() const { return m_RiceIncomeSum; }
    uint32_t GetWaterIncomeSum() const { return m_WaterIncomeSum; }
    uint32_t GetRiceIncomeCount() const { return m_RiceCount; }
    void SetClan(int32_t clan);

    // --- Points and techniques ---
    uint32_t GetYin() const { return m_Yin; }
    uint32_t GetYang() const { return m_Yang; }
    uint32_t GetCommitted() const { return m_Committed; }
    float GetPointFraction() const { return m_PointFraction; }
    float GetPointCost() const { return m_PointCost; }
    int32_t GetClanPointFactor() const { return m_ClanPointFactor; }
    void AddYinToScore(float x) { AddToScore(x, &m_Yin); }
    void AddYangToScore(float x) { AddToScore(x, &m_Yang); }
    void AddToYinPoints(uint32_t n);
    void AddToYangPoints(uint32_t n);
    void SpendYin(uint32_t n);
    void SpendYang(uint32_t n);
    void AddCommitted(uint32_t n);
    void SubtractCommitted(uint32_t n);
    // Combat turned into score; amounts are 16.16 fixed point.
    void ScoreFromDamageDealt(int32_t amount, int32_t bonus);
    void ScoreFromDamageTaken(int32_t amount, int32_t share);
    void ScoreFromDamageHalf(int32_t amount);
    void ScoreFromUnitKind(const Unit* unit);
    bool TestUnlockBit(uint32_t bit) const;
    bool IsTechniqueResearching(uint32_t bit) const;
    bool CanAffordTechnique(int32_t id) const;
    bool StartTechnique(const DatTechniquesRow* row, Building* building);
    bool CancelTechnique(const DatTechniquesRow* row, Building* building);
    bool LearnTechnique(const DatTechniquesRow* row);
    Building* FindIdleBuildingOfKind(int32_t kind) const;
    void BuyPoint();
    // The cost of one point from the points held and committed.
    float ComputePointCost() const;

    // --- Home, camera, counts ---
    void AddHomeHut(float x, float y, float z);
    void RecomputeHome();
    float DistanceToHome(const Z_Vector& point) const;
    const Z_Vector& GetHome() const { return m_Home; }
    uint32_t GetHomeHutCount() const { return m_HomeHutCount; }
    float GetHomeReach() const { return m_HomeReach; }
    void SetCameraBookmark(uint32_t i, const Z_Vector& position);
    Z_Vector GetCameraBookmark(uint32_t i) const;
    uint32_t GetHorseCount() const;
    uint32_t GetHorseAndWildHorseCount() const;
    uint32_t GetCreatureCount() const;
    uint32_t CountUnitsOfHorseKind(int32_t unitType) const;
    int32_t GetAvailablePopulation() const;
    // The reveal state machine, every game turn (now: game time in ms).
    void UpdateReveal(uint32_t now);
    int32_t GetRevealState() const { return m_RevealState; }
    void SetRevealState(int32_t state) { m_RevealState = state; }

    // --- Fields, in record order ---
    PlayerStatistics m_Statistics;
    int32_t m_Index;
    uint32_t m_TruceMask;
    uint32_t m_AllyMask;
    int32_t m_Colour;
    int32_t m_InGame;
    int32_t m_Computer;
    int32_t m_Observer;
    Z_String m_Name;
    int32_t m_Clan;
    const DatClansRow* m_ClanRow;
    Z_Vector m_StartPosition;
    int32_t m_HadBuilding;
    int32_t m_HasBuilding;
    int32_t m_HasUnit;
    int32_t m_StartValue;
    int32_t m_RevealState;
    uint32_t m_RevealSince;
    uint32_t m_Rice, m_Water;
    uint32_t m_RiceLimit, m_WaterLimit;
    PlayerIncome m_RiceIncome[PLAYER_INCOME_SLOTS];
    PlayerIncome m_WaterIncome[PLAYER_INCOME_SLOTS];
    uint32_t m_RiceNewest, m_RiceOldest, m_RiceCount;
    uint32_t m_WaterNewest, m_WaterOldest, m_WaterCount;
    uint32_t m_RiceIncomeSum, m_WaterIncomeSum;
    uint32_t m_Yin, m_Yang;
    uint32_t m_Committed;
    float m_PointFraction;
    float m_PointCost;
    int32_t m_ClanPointFactor;
    Z_Vector m_Home;
    uint32_t m_HomeHutCount;
    float m_HomeReach;
    Z_BitArray m_Learned;
    Z_BitArray m_Researching;
    Z_Vector m_CameraBookmarks[PLAYER_CAMERA_BOOKMARKS];
    int32_t m_Reserved;
    // Script settings (outside the saved record).
    int32_t m_TechLevel = -1;
    uint32_t m_MaxUnits = 0;

private:
    static inline uint32_t s_RelationsVersion = 0;
    static uint32_t Bit(int32_t n) { return 1u << (static_cast<uint32_t>(n) & 31u); }
    void AddToScore(float x, uint32_t* points);
    void ApplyClanRow();
    void ComputeHomeReach();
    uint32_t RaiseByIntelligence(uint32_t amount) const;
};

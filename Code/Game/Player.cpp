/*
 * Keeps a player's stocks, points, techniques, home and reveal state. Clear empties them, Init
 * prepares them for a game, and ApplyClanRow takes limits and start amounts from the clan's data
 * row, which also decides between yin and yang. Gathered goods pass through AddRice and AddWater
 * into the stock, the statistics and a ring of recent incomes. Combat scores pass through
 * AddToScore, which turns them into points at a cost that follows the points held or committed. A
 * technique's price moves from held to committed when research starts and leaves committed once it
 * is learned.
 */
#include "Game/GameFeedback.h"
#include "Game/Player.h"

#include <cmath>

#include "Game/ComputerPlayers.h"
#include "Game/PlayerWorld.h"
#include "Game/PlayerForces.h"
#include "Data/DatLoader.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "z_standard/Z_Fixed.h"
#include "Game/GameCoverage.h"

namespace {

// Share of the cost range reached after n points held or committed.
constexpr float kCostSteps[10] = {0.0f, 0.1f, 0.25f, 0.45f, 0.6f, 0.7f, 0.78f, 0.88f, 0.94f, 1.0f};

// The clan row keeps a float as raw bits in an integer column. Copying the bytes keeps its value,
// where a numeric cast would turn 0x3F800000, the bits of 1.0f, into 1065353216.0f.
float BitsToFloat(uint32_t bits)
{
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

const DatWorldVariablesRow* WorldVariables()
{
    return gDatLoader.GetWorldVariables(0);
}

// Adds one income and keeps sum equal to the total of the live entries, which run from oldest to
// newest with wrap-around. A full ring reuses its oldest slot, a partly filled one takes the slot
// after newest, and an empty one starts again at oldest.
void RecordIncome(PlayerIncome* ring, uint32_t* newest, uint32_t* oldest, uint32_t* count, uint32_t* sum,
                  uint32_t amount, uint32_t time)
{
    if (*count >= PLAYER_INCOME_SLOTS) {
        // Full: the oldest entry is overwritten and becomes the newest.
        *sum -= ring[*oldest].m_Amount;
        *newest = *oldest;
        *oldest = (*oldest + 1) % PLAYER_INCOME_SLOTS;
    } else if (*count > 0) {
        *newest = (*newest + 1) % PLAYER_INCOME_SLOTS;
        ++*count;
    } else {
        *newest = *oldest;
        *count = 1;
    }
    ring[*newest].m_Amount = amount;
    ring[*newest].m_Time = time;
    *sum += amount;
}

// Removes entries from the oldest end until one is still inside the window; an entry exactly
// PLAYER_INCOME_WINDOW_MS old stays.
void ExpireIncome(PlayerIncome* ring, uint32_t* oldest, uint32_t* count, uint32_t* sum)
{
    while (*count > 0 && gGameClock.ElapsedSince(ring[*oldest].m_Time) > PLAYER_INCOME_WINDOW_MS) {
        *sum -= ring[*oldest].m_Amount;
        ring[*oldest].m_Amount = 0;
        --*count;
        // When the last entry goes, oldest stays where it is, because RecordIncome restarts an
        // empty ring at that slot.
        if (*count != 0)
            *oldest = (*oldest + 1) % PLAYER_INCOME_SLOTS;
    }
}

// Both operands are shifted to 16.16, so the result is the fixed-point average over all
// PLAYER_INCOME_SLOTS, empty slots included.
int32_t IncomeRate(uint32_t sum)
{
    return Z_FixedDiv(static_cast<int32_t>(sum << 16), static_cast<int32_t>(PLAYER_INCOME_SLOTS << 16));
}

}  // namespace

// Packs the four clan codes into 0 to 3 without gaps. Another code gives -1, so check the result
// before using it as an index.
int32_t ClanOrdinal(int32_t clan)
{
    switch (clan) {
    case CLAN_0:
        return 0;
    case CLAN_2:
        return 1;
    case CLAN_3:
        return 2;
    case CLAN_5:
        return 3;
    default:
        return -1;
    }
}

namespace {
// Another clan code gives -1; the callers in this file test for a negative building kind before
// they look anything up with it.
int32_t ByClan(int32_t clan, int32_t k0, int32_t k2, int32_t k3, int32_t k5)
{
    switch (clan) {
    case CLAN_0:
        return k0;
    case CLAN_2:
        return k2;
    case CLAN_3:
        return k3;
    case CLAN_5:
        return k5;
    default:
        return -1;
    }
}
}  // namespace

int32_t ClanPeasantHutKind(int32_t clan)
{
    return ByClan(clan, 6, 46, 32, 59);
}
int32_t ClanKeepKind(int32_t clan)
{
    return ByClan(clan, 5, 45, 29, 58);
}
int32_t ClanPointBuildingKind(int32_t clan)
{
    return ByClan(clan, 12, 50, 38, 64);
}
int32_t ClanHeroKind(int32_t clan)
{
    return ByClan(clan, 5, 40, 24, 51);
}

Player::Player()
{
    m_ClanRow = nullptr;
    Clear();
}

Player::~Player() = default;

// Returns the player to the unassigned state, with index, colour and clan at -1. The technique
// sets give up their storage here and get it back in Init.
void Player::Clear()
{
    m_Statistics.Reset();
    m_Index = -1;
    m_TruceMask = 0;
    m_AllyMask = 0;
    NoteRelationsChanged();
    m_Colour = -1;
    m_InGame = 0;
    m_Computer = 0;
    m_Observer = 0;
    m_Name.Empty();
    m_Clan = -1;
    m_ClanRow = nullptr;
    m_StartPosition = Z_Vector();
    m_HadBuilding = m_HasBuilding = m_HasUnit = 0;
    m_StartValue = 0;
    m_RevealState = REVEAL_NORMAL;
    m_RevealSince = 0;
    m_Rice = m_Water = 0;
    m_RiceLimit = m_WaterLimit = 0;
    for (uint32_t i = 0; i < PLAYER_INCOME_SLOTS; ++i)
        m_RiceIncome[i] = m_WaterIncome[i] = PlayerIncome{0, 0};
    m_RiceNewest = m_RiceOldest = m_RiceCount = 0;
    m_WaterNewest = m_WaterOldest = m_WaterCount = 0;
    m_RiceIncomeSum = m_WaterIncomeSum = 0;
    m_Yin = m_Yang = 0;
    m_Committed = 0;
    m_PointFraction = 0.0f;
    m_PointCost = 0.0f;
    m_ClanPointFactor = 0;
    m_Home = Z_Vector();
    m_HomeHutCount = 0;
    m_HomeReach = 0.0f;
    m_Learned.Free();
    m_Researching.Free();
    for (Z_Vector& b : m_CameraBookmarks)
        b = Z_Vector();
    m_Reserved = 0;
    m_TechLevel = -1;
    m_MaxUnits = 0;
}

// Leaves colour, the in-game and computer flags, start position and home as they are; Clear resets
// those. The clan must be stored before ApplyClanRow runs, since that reads m_Clan.
void Player::Init(int32_t index, const Z_String& name, int32_t clan)
{
    m_Index = index;
    NoteRelationsChanged();
    m_Name = name;
    m_Clan = clan;
    // An index outside the set-up's slots has no entry in m_SlotValue and gets 0.
    m_StartValue = index >= 0 && index < static_cast<int32_t>(GAME_SETUP_SLOTS)
                       ? static_cast<int32_t>(gGameSetup.m_SlotValue[index])
                       : 0;
    m_Reserved = 100;
    m_TechLevel = -1;
    m_MaxUnits = 0;
    SetTruce(index);
    SetAlly(index);
    ApplyClanRow();

    m_PointFraction = 0.0f;
    m_PointCost = 0.0f;
    for (uint32_t i = 0; i < PLAYER_INCOME_SLOTS; ++i)
        m_RiceIncome[i] = m_WaterIncome[i] = PlayerIncome{0, 0};
    m_RiceNewest = m_RiceOldest = m_RiceCount = 0;
    m_WaterNewest = m_WaterOldest = m_WaterCount = 0;
    m_RiceIncomeSum = m_WaterIncomeSum = 0;
    m_Yin = m_Yang = 0;
    m_Committed = 0;
    m_Observer = 0;
    m_RevealState = REVEAL_NORMAL;
    m_RevealSince = 0;
    m_Learned.Create(PLAYER_TECHNIQUE_BITS);
    m_Researching.Create(PLAYER_TECHNIQUE_BITS);
    m_HadBuilding = m_HasBuilding = m_HasUnit = 0;
    m_Statistics.Reset();
    for (Z_Vector& b : m_CameraBookmarks)
        b = Z_Vector();
}

// Start settings 0 to 3 overwrite both stocks, so SetClan replaces what the player holds as well
// as the limits.
void Player::ApplyClanRow()
{
    // A clan code outside the table has no row: no limits, no amounts.
    m_ClanRow = m_Clan >= 0 ? static_cast<const DatClansRow*>(gDatLoader.FindRow(DAT_Clans, m_Clan)) : nullptr;
    if (m_ClanRow == nullptr) {
        m_RiceLimit = m_WaterLimit = 0;
        m_Rice = m_Water = 0;
        m_ClanPointFactor = 0;
        return;
    }
    m_RiceLimit = m_ClanRow->c8;
    m_WaterLimit = m_ClanRow->c15;

    // With c9 at 300, setting 1 gives 150 rice, 2 gives 300 and 3 gives 600. Setting 0 ignores the
    // clan amounts and reads the building row of the clan's peasant hut, or gives 0 without such a
    // row.
    switch (gGameSetup.m_StartResources) {
    case 0: {
        const int32_t hut = ClanPeasantHutKind(m_Clan);
        const DatBuildingsRow* row =
            hut >= 0 ? static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, hut)) : nullptr;
        m_Rice = row ? static_cast<uint32_t>(row->c25) : 0;
        m_Water = row ? static_cast<uint32_t>(row->c26) : 0;
        break;
    }
    case 1:
        m_Rice = m_ClanRow->c9 / 2;
        m_Water = m_ClanRow->c16 / 2;
        break;
    case 2:
        m_Rice = m_ClanRow->c9;
        m_Water = m_ClanRow->c16;
        break;
    case 3:
        m_Rice = m_ClanRow->c9 * 2;
        m_Water = m_ClanRow->c16 * 2;
        break;
    default:
        break;
    }
    // The limits are lifted along with the stocks, or the next SetRice or AddRice would cut the
    // tenfold amount again: 600 rice becomes 6000, and a limit of 2000 then becomes 6000.
    if (gGameSetup.m_StartMode == 3) {
        m_Rice *= 10;
        m_Water *= 10;
        if (m_RiceLimit < m_Rice)
            m_RiceLimit = m_Rice;
        if (m_WaterLimit < m_Water)
            m_WaterLimit = m_Water;
    }
    // Kept as 16.16 fixed point, with 0.5 added to round a positive factor: 1.25 becomes 81920.
    // AddToScore divides by 65536 to get it back.
    m_ClanPointFactor = static_cast<int32_t>(BitsToFloat(m_ClanRow->c39) * 65536.0f + 0.5f);
}

void Player::SetClan(int32_t clan)
{
    m_Clan = clan;
    ApplyClanRow();
}

// Without a clan row the answer is false, so such a player counts as earning yin.
bool Player::EarnsYang() const
{
    return m_ClanRow != nullptr && m_ClanRow->c26 != 0;
}

// The interface reacts only for the local player. The test for m_Index >= 0 keeps a cleared
// player, whose index is -1, from being taken for that one.
void Player::SetObserver(int32_t flag)
{
    m_Observer = flag;
    if (flag && m_Index >= 0 && m_Index == PlayerManager::GetLocalPlayer()) {
        Feedback().HideBaseControls();
        const int32_t mode = gGameOptions.GetGameMode();
        if (mode != GAME_MODE_CAMPAIGN && mode != GAME_MODE_TUTORIAL)
            Feedback().PlayInterfaceSound(m_Index, 23, 0);
    }
}

// --- Resources ---

void Player::SetRice(uint32_t amount)
{
    m_Rice = amount < m_RiceLimit ? amount : m_RiceLimit;
}
void Player::SetWater(uint32_t amount)
{
    m_Water = amount < m_WaterLimit ? amount : m_WaterLimit;
}

// Only computer players in the game, other than the neutral one, get the raise: at intelligence 25
// an amount of 100 becomes 125. The cast drops any fraction.
uint32_t Player::RaiseByIntelligence(uint32_t amount) const
{
    if (!m_InGame || !m_Computer || m_Index == NEUTRAL_PLAYER)
        return amount;
    const float t = TheComputerPlayers().GetIntelligence(m_Index);
    return static_cast<uint32_t>(static_cast<float>(amount) * (1.0f + t / 100.0f));
}

// The stock, the statistics and, with count set, the player manager get only what fits, while the
// income ring gets the whole amount. With 90 of 100 in stock, adding 20 stores and counts 10 but
// records an income of 20.
void Player::AddRice(uint32_t amount, int32_t count)
{
    if (m_Rice < m_RiceLimit) {
        amount = RaiseByIntelligence(amount);
        const uint32_t space = m_RiceLimit - m_Rice;
        const uint32_t add = amount < space ? amount : space;
        m_Rice += add;
        m_Statistics.AddRiceGathered(add);
        if (count)
            PlayerManager::AddRiceCollected(m_Index, add);
    }
    // Start amounts are not held to the limit, so a stock may already stand above it; this brings
    // it down.
    if (m_Rice > m_RiceLimit)
        m_Rice = m_RiceLimit;
    RecordIncome(m_RiceIncome, &m_RiceNewest, &m_RiceOldest, &m_RiceCount, &m_RiceIncomeSum, amount,
                 gGameClock.GetGameTime());
}

void Player::AddWater(uint32_t amount, int32_t count)
{
    if (m_Water < m_WaterLimit) {
        amount = RaiseByIntelligence(amount);
        const uint32_t space = m_WaterLimit - m_Water;
        const uint32_t add = amount < space ? amount : space;
        m_Water += add;
        m_Statistics.AddWaterGathered(add);
        if (count)
            PlayerManager::AddWaterCollected(m_Index, add);
    }
    if (m_Water > m_WaterLimit)
        m_Water = m_WaterLimit;
    RecordIncome(m_WaterIncome, &m_WaterNewest, &m_WaterOldest, &m_WaterCount, &m_WaterIncomeSum, amount,
                 gGameClock.GetGameTime());
}

// Takes at most what is there, since the unsigned stock would wrap below 0: 5 minus 8 leaves 0.
void Player::SubtractRice(uint32_t amount)
{
    m_Rice -= amount < m_Rice ? amount : m_Rice;
    if (m_Rice > m_RiceLimit)
        m_Rice = m_RiceLimit;
}

void Player::SubtractWater(uint32_t amount)
{
    m_Water -= amount < m_Water ? amount : m_Water;
    if (m_Water > m_WaterLimit)
        m_Water = m_WaterLimit;
}

// Keeps the raised limit between the clan row's c8 and c5. Without a row there are no bounds.
void Player::AddRiceLimit(uint32_t amount)
{
    m_RiceLimit += amount;
    if (m_ClanRow == nullptr)
        return;
    if (m_RiceLimit < m_ClanRow->c8)
        m_RiceLimit = m_ClanRow->c8;
    else if (m_RiceLimit > m_ClanRow->c5)
        m_RiceLimit = m_ClanRow->c5;
}

void Player::AddWaterLimit(uint32_t amount)
{
    m_WaterLimit += amount;
    if (m_ClanRow == nullptr)
        return;
    if (m_WaterLimit < m_ClanRow->c15)
        m_WaterLimit = m_ClanRow->c15;
    else if (m_WaterLimit > m_ClanRow->c12)
        m_WaterLimit = m_ClanRow->c12;
}

// May go below the clan's c8, down to 0; the next AddRiceLimit lifts it to c8 again. Stock above
// the new limit is lost.
void Player::SubtractRiceLimit(uint32_t amount)
{
    m_RiceLimit -= amount < m_RiceLimit ? amount : m_RiceLimit;
    if (m_Rice > m_RiceLimit)
        SetRice(m_RiceLimit);
}

void Player::SubtractWaterLimit(uint32_t amount)
{
    m_WaterLimit -= amount < m_WaterLimit ? amount : m_WaterLimit;
    if (m_Water > m_WaterLimit)
        SetWater(m_WaterLimit);
}

int32_t Player::GetRiceIncomeRate() const
{
    return IncomeRate(m_RiceIncomeSum);
}
int32_t Player::GetWaterIncomeRate() const
{
    return IncomeRate(m_WaterIncomeSum);
}
// The rate falls with time only through this call: GetRiceIncomeRate just reads the sum, and
// RecordIncome drops an old entry only when the ring is full.
void Player::ExpireRiceIncome()
{
    ExpireIncome(m_RiceIncome, &m_RiceOldest, &m_RiceCount, &m_RiceIncomeSum);
}
void Player::ExpireWaterIncome()
{
    ExpireIncome(m_WaterIncome, &m_WaterOldest, &m_WaterCount, &m_WaterIncomeSum);
}

// --- Points and techniques ---

float Player::ComputePointCost() const
{
    const DatWorldVariablesRow* wv = WorldVariables();
    const float lowest = static_cast<float>(wv->c13);
    const float highest = static_cast<float>(wv->c14);
    // Counts only the kind of point the player earns. Committed points are included, so a price
    // paid in that kind does not make the next point cheaper while it stays committed.
    const uint32_t n = (EarnsYang() ? m_Yang : m_Yin) + m_Committed;
    if (n >= 10)
        return highest;
    // With lowest 100, highest 300 and 3 points, the cost is 100 + 200 * 0.45 = 190. The test
    // above keeps n inside the ten steps.
    return lowest + (highest - lowest) * kCostSteps[n];
}

// Adds x as a share of the current point cost and pays out each whole point into *points. A living
// building of the clan's point kind first multiplies x by the clan's factor.
void Player::AddToScore(float x, uint32_t* points)
{
    if (!PlayerManager::IsYinYangEnabled())
        return;
    // Init and Clear leave the cost at 0, which here means not yet computed.
    if (m_PointCost == 0.0f)
        m_PointCost = ComputePointCost();
    const int32_t kind = ClanPointBuildingKind(m_Clan);
    if (kind >= 0 && Forces().HasLivingBuildingOfKind(m_Index, kind))
        x = x * (static_cast<float>(m_ClanPointFactor) / 65536.0f);
    // A cost of 0 from the data would earn without end: it counts as 1.
    const float cost = m_PointCost > 0.0f ? m_PointCost : 1.0f;
    m_PointFraction += x / cost;
    uint32_t earned = 0;
    // With 0.6 saved, x at 90 and a cost of 100 the sum is 1.5: one point is paid and 0.5 stays.
    // The rest is kept as a share of a point, so it holds its worth when the cost changes.
    while (m_PointFraction >= 1.0f) {
        ++*points;
        ++earned;
        PlayerManager::AddPointsEarned(m_Index);
        m_PointFraction -= 1.0f;
        m_PointCost = ComputePointCost();
        if (m_PointCost <= 0.0f)
            m_PointCost = 1.0f;
    }
    if (earned && m_Index == PlayerManager::GetLocalPlayer())
        Feedback().PlayInterfaceSound(m_Index, 1, 0);
}

// The cost depends on the points held, so it is computed again after a change to them.
void Player::AddToYinPoints(uint32_t n)
{
    if (!PlayerManager::IsYinYangEnabled())
        return;
    m_Yin += n;
    m_PointCost = ComputePointCost();
}

void Player::AddToYangPoints(uint32_t n)
{
    if (!PlayerManager::IsYinYangEnabled())
        return;
    m_Yang += n;
    m_PointCost = ComputePointCost();
}

// Takes all of n or nothing: with fewer points than n the count stays as it is.
void Player::SpendYin(uint32_t n)
{
    if (m_Yin >= n)
        m_Yin -= n;
    m_PointCost = ComputePointCost();
}

void Player::SpendYang(uint32_t n)
{
    if (m_Yang >= n)
        m_Yang -= n;
    m_PointCost = ComputePointCost();
}

void Player::AddCommitted(uint32_t n)
{
    m_Committed += n;
    m_PointCost = ComputePointCost();
}

void Player::SubtractCommitted(uint32_t n)
{
    // Never below 0: a cancelled price cannot be taken back twice.
    m_Committed -= n < m_Committed ? n : m_Committed;
    m_PointCost = ComputePointCost();
}

namespace {
// The amount is 16.16 fixed point: damage of 100.0 arrives as 6553600 and scores 12.
float CombatScore(int32_t amount)
{
    return static_cast<float>(amount) / 65536.0f * 0.12f;
}
}  // namespace

// The bonus is a percentage that stops counting at 100. Damage of 100.0 scores 12 without bonus,
// 18 at 50 and 24 from 100 on.
void Player::ScoreFromDamageDealt(int32_t amount, int32_t bonus)
{
    const float s = CombatScore(amount);
    const float x = bonus >= 100 ? 2.0f * s : (static_cast<float>(bonus) / 100.0f + 1.0f) * s;
    EarnsYang() ? AddYangToScore(x) : AddYinToScore(x);
}

// The higher the share, the lower the score, down to a quarter: damage of 100.0 scores 12 at share
// 0, 7.5 at 50 and 3 from 100 on.
void Player::ScoreFromDamageTaken(int32_t amount, int32_t share)
{
    const float s = CombatScore(amount);
    const float x = share >= 100 ? s / 4.0f : (1.0f - static_cast<float>(share) / 100.0f * 0.75f) * s;
    EarnsYang() ? AddYangToScore(x) : AddYinToScore(x);
}

void Player::ScoreFromDamageHalf(int32_t amount)
{
    const float x = CombatScore(amount) / 2.0f;
    EarnsYang() ? AddYangToScore(x) : AddYinToScore(x);
}

// The score is the unit row's c92, taken as it is; a null unit or a kind without a row scores
// nothing.
void Player::ScoreFromUnitKind(const Unit* unit)
{
    if (unit == nullptr)
        return;
    const DatUnitsRow* row = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, Forces().GetUnitKind(unit)));
    if (row == nullptr)
        return;
    EarnsYang() ? AddYangToScore(row->c92) : AddYinToScore(row->c92);
}

// The bit count is compared as well, because the set has its bits only between Init and the next
// Clear.
bool Player::TestUnlockBit(uint32_t bit) const
{
    return bit < PLAYER_TECHNIQUE_BITS && m_Learned.GetBitCount() > bit && m_Learned.IsSet(bit);
}

bool Player::IsTechniqueResearching(uint32_t bit) const
{
    return bit < PLAYER_TECHNIQUE_BITS && m_Researching.GetBitCount() > bit && m_Researching.IsSet(bit);
}

// Column c1 of the row picks the pool, yang when it is not 0, and c2 is the price. The range test
// comes first because the row is read without a null check.
bool Player::CanAffordTechnique(int32_t id) const
{
    if (id < 0 || static_cast<uint32_t>(id) >= PLAYER_TECHNIQUE_BITS)
        return false;
    const DatTechniquesRow* row = gDatLoader.GetTechniques(id);
    return (row->c1 != 0 ? m_Yang : m_Yin) >= row->c2;
}

// The tests down to the price change nothing when they refuse. They need a valid row, a living and
// unoccupied building of the right kind, a technique neither learned nor under research, and
// enough points.
bool Player::StartTechnique(const DatTechniquesRow* row, Building* building)
{
    if (row == nullptr || row->id < 0 || static_cast<uint32_t>(row->id) >= PLAYER_TECHNIQUE_BITS)
        return false;
    const uint32_t bit = static_cast<uint32_t>(row->id);
    if (building == nullptr || Forces().IsBuildingDead(building))
        return false;
    if (TestUnlockBit(bit) || IsTechniqueResearching(bit))
        return false;
    if (Forces().IsBuildingOccupied(building))
        return false;
    // A technique is researched only at the building kind its row names.
    if (!Forces().IsResearchedAt(row, building))
        return false;
    const uint32_t price = row->c2;
    const bool yang = row->c1 != 0;
    if ((yang ? m_Yang : m_Yin) < price)
        return false;
    // The price moves from held to committed: 5 points and a price of 3 leave 2 held and 3
    // committed. When the price is in the kind the player earns, ComputePointCost still sees 5.
    yang ? SpendYang(price) : SpendYin(price);
    AddCommitted(price);
    if (!Forces().StartTechniqueAt(building, row->id))
        return false;
    m_Researching.Set(bit);
    return true;
}

// Applies only while the technique is under research and not yet learned. The building may be
// null; then only the player's own bit is cleared.
bool Player::CancelTechnique(const DatTechniquesRow* row, Building* building)
{
    if (row == nullptr || row->id < 0 || static_cast<uint32_t>(row->id) >= PLAYER_TECHNIQUE_BITS)
        return false;
    const uint32_t bit = static_cast<uint32_t>(row->id);
    if (!IsTechniqueResearching(bit) || TestUnlockBit(bit))
        return false;
    m_Researching.Clear(bit);
    if (building != nullptr)
        Forces().ResetTechniqueAt(building);
    return true;
}

// Succeeds once for each technique. The learned bit is set before NotifyTechniqueLearned, so code
// that reacts to it already sees the technique through TestUnlockBit.
bool Player::LearnTechnique(const DatTechniquesRow* row)
{
    if (row == nullptr || row->id < 0 || static_cast<uint32_t>(row->id) >= PLAYER_TECHNIQUE_BITS)
        return false;
    const uint32_t bit = static_cast<uint32_t>(row->id);
    if (TestUnlockBit(bit))
        return false;
    m_Learned.Set(bit);
    m_Researching.Clear(bit);
    GameCoverage::Count(COVERAGE_TECHNIQUE_LEARNED, row->id);
    SubtractCommitted(row->c2);
    Forces().NotifyTechniqueLearned(m_Index, row->id);
    return true;
}

Building* Player::FindIdleBuildingOfKind(int32_t kind) const
{
    return Forces().FindIdleBuildingOfKind(m_Index, kind);
}

// Trades rice for one point of the kind the clan earns, at the price in the world variables' c16.
// With less rice than that nothing happens.
void Player::BuyPoint()
{
    const uint32_t price = static_cast<uint32_t>(WorldVariables()->c16);
    if (m_Rice < price)
        return;
    SubtractRice(price);
    if (EarnsYang())
        ++m_Yang;
    else
        ++m_Yin;
}

// --- Home, camera, counts ---

void Player::ComputeHomeReach()
{
    float w = 0.0f, h = 0.0f;
    ThePlayerWorld().GetWorldSize(w, h);
    // Takes the longer way to the world's edge on each axis, so the reach is the distance to the
    // farthest corner. In a world of 100 by 100 with home at (30, 40) that is sqrt(60 * 60 + 70 *
    // 70), about 92.
    const float dy = m_Home.y > h - m_Home.y ? m_Home.y : h - m_Home.y;
    const float dx = m_Home.x > w - m_Home.x ? m_Home.x : w - m_Home.x;
    m_HomeReach = std::sqrt(dy * dy + dx * dx);
}

// Updates the average position without visiting the other huts: with one hut at x 10, a second at
// x 20 moves home to 15. The count must match the huts already averaged.
void Player::AddHomeHut(float x, float y, float)
{
    const float n = static_cast<float>(m_HomeHutCount);
    m_Home.x = (m_Home.x * n + x) / (n + 1.0f);
    m_Home.y = (m_Home.y * n + y) / (n + 1.0f);
    m_Home.z = 0.0f;
    ++m_HomeHutCount;
    ComputeHomeReach();
}

// Averages all huts afresh. With no hut left the old home position stays, but the count of 0 makes
// DistanceToHome answer 0.
void Player::RecomputeHome()
{
    const int32_t hut = ClanPeasantHutKind(m_Clan);
    float sx = 0.0f, sy = 0.0f;
    const uint32_t count = hut >= 0 ? Forces().SumBuildingPositions(m_Index, hut, sx, sy) : 0;
    m_HomeHutCount = count;
    if (count) {
        m_Home.x = sx / static_cast<float>(count);
        m_Home.y = sy / static_cast<float>(count);
        m_Home.z = 0.0f;
    }
    ComputeHomeReach();
}

// Measured on the ground plane, without z. A result of 0 can also mean that the player has no hut.
float Player::DistanceToHome(const Z_Vector& point) const
{
    if (m_HomeHutCount == 0)
        return 0.0f;
    const float dx = point.x - m_Home.x, dy = point.y - m_Home.y;
    return std::sqrt(dx * dx + dy * dy);
}

void Player::SetCameraBookmark(uint32_t i, const Z_Vector& position)
{
    if (i < PLAYER_CAMERA_BOOKMARKS)
        m_CameraBookmarks[i] = position;
}

// An index out of range gives a default vector, just as SetCameraBookmark ignores one.
Z_Vector Player::GetCameraBookmark(uint32_t i) const
{
    return i < PLAYER_CAMERA_BOOKMARKS ? m_CameraBookmarks[i] : Z_Vector();
}

uint32_t Player::GetHorseCount() const
{
    return Forces().CountStabled(m_Index) + Forces().CountUnitsOfKind(m_Index, UNIT_KIND_HORSE);
}

uint32_t Player::GetHorseAndWildHorseCount() const
{
    return GetHorseCount() + Forces().CountUnitsOfKind(m_Index, UNIT_KIND_WILD_HORSE);
}

// The stabled count also goes into GetHorseCount; here it counts only for CLAN_5 and the neutral
// player, and others get 0.
uint32_t Player::GetCreatureCount() const
{
    if (m_Clan != CLAN_5 && m_Index != NEUTRAL_PLAYER)
        return 0;
    return Forces().CountStabled(m_Index) + Forces().CountUnitsOfKind(m_Index, UNIT_KIND_CREATURE);
}

uint32_t Player::CountUnitsOfHorseKind(int32_t unitType) const
{
    if (unitType < 0)
        return 0;
    return Forces().CountUnitsOfKind(m_Index, Forces().GetHorseKindOf(unitType));
}

// A maximum of 0 means no limit. With a maximum of 50, a population of 49 gives 0 and 50 gives 1.
int32_t Player::IsAtUnitLimit() const
{
    return m_MaxUnits != 0 && Forces().GetPopulation(m_Index) >= static_cast<int32_t>(m_MaxUnits) ? 1 : 0;
}

int32_t Player::GetAvailablePopulation() const
{
    return Forces().GetPopulation(m_Index) - Forces().GetTakenPopulation(m_Index);
}


// Moves a player who has lost the last building from normal through counting to revealed. Players
// who never had a building are left alone, as are the neutral player, start modes 1 and 2 and the
// state REVEAL_OFF.
void Player::UpdateReveal(uint32_t now)
{
    if (m_RevealState == REVEAL_OFF || m_Index == NEUTRAL_PLAYER)
        return;
    if (gGameSetup.m_StartMode == 1 || gGameSetup.m_StartMode == 2 || !m_HadBuilding)
        return;
    // A building, or becoming an observer, ends the count or the reveal at once, and a later loss
    // starts a full new count. Sight is marked dirty only if the player was already revealed.
    if (m_HasBuilding || m_Observer) {
        if (m_RevealState == REVEAL_REVEALED)
            ThePlayerWorld().MarkAllSightDirty();
        m_RevealSince = 0;
        m_RevealState = REVEAL_NORMAL;
    } else if (m_RevealState == REVEAL_COUNTING) {
        // Counting from 60000 with c31 at 30000, the first call with now at 90000 or later reveals
        // the player.
        if (now >= m_RevealSince + WorldVariables()->c31)
            m_RevealState = REVEAL_REVEALED;
    } else if (m_RevealState == REVEAL_NORMAL) {
        m_RevealState = REVEAL_COUNTING;
        m_RevealSince = now;
        ThePlayerWorld().MarkAllSightDirty();
    }
}

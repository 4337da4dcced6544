// Where the planner puts a building, which way it faces, and the placing
// order that a peasant gets for it, as a player's placement command would.
#include <algorithm>
#include <cmath>

#include "AI/EconomyData.h"
#include "AI/EconomyManager.h"
#include "AI/EconomyOwner.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingGeometry.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/PlacementGrid.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace ED = EconomyData;
namespace EQ = EconomyQueries;

namespace {

// Limit in world units for FindFreeSpotNear, which passes it to the grid search and checks the
// spot that comes back against it as well.
constexpr float kFarthestSpot = 40.0f;

// Scans the player's buildings by squared distance, so no root is needed. Dead ones are skipped,
// and with completeOnly set so are unfinished ones. On a tie the earlier building stays, and
// nullptr means that none matched.
Building* NearestOwnBuilding(int32_t player, const Z_Vector& point, int32_t kind, int32_t completeOnly)
{
    Building* best = nullptr;
    float bestD = 0.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b == nullptr || b->GetKind() != kind || b->IsDead() || (completeOnly && !b->IsComplete()))
            continue;
        const float d = EQ::Distance2(EQ::PositionOf(b), point);
        if (best == nullptr || d < bestD) {
            best = b;
            bestD = d;
        }
    }
    return best;
}

// Half the larger ground extent of the kind's footprint.
float KindHalfExtent(int32_t player, int32_t kind)
{
    // The size is read off a building the player already has; until one of this kind exists, the
    // default extent stands in.
    Building* sample = BuildingManager::GetFirstOfKind(player, kind);
    if (sample != nullptr)
        return std::max(sample->m_FootprintHalfExtents.x, sample->m_FootprintHalfExtents.y);
    return BUILDING_DEFAULT_HALF_EXTENT;
}

}  // namespace

// --- Base points ----------------------------------------------------------------------------

Z_Vector EconomyManager::FindRiceCentre() const
{
    const Player* p = PlayerManager::GetPlayer(m_Player);
    const Z_Vector start = p != nullptr ? p->m_StartPosition : Z_Vector();
    Z_Vector sum;
    int32_t n = 0;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node)) {
        if (!o->IsRicePaddy())
            continue;
        const Z_Vector at = EQ::PositionOf(o);
        // The reach is tested per axis, so the paddies counted lie in a square around the start
        // position, not in a circle.
        if (std::fabs(at.x - start.x) > ED::RICE_CENTRE_REACH || std::fabs(at.y - start.y) > ED::RICE_CENTRE_REACH)
            continue;
        sum.x += at.x;
        sum.y += at.y;
        sum.z += at.z;
        ++n;
    }
    // Without a paddy in reach the start position serves as the centre, which also avoids dividing
    // by zero.
    if (n == 0)
        return start;
    return Z_Vector(sum.x / static_cast<float>(n), sum.y / static_cast<float>(n), sum.z / static_cast<float>(n));
}

// Compares squared distances from our own start over player slots 0 to 8, leaving out ourselves
// and slots not in the game. If no slot qualifies, the result is a default Z_Vector.
Z_Vector EconomyManager::FindNearestEnemyStart() const
{
    const Player* me = PlayerManager::GetPlayer(m_Player);
    const Z_Vector start = me != nullptr ? me->m_StartPosition : Z_Vector();
    Z_Vector best;
    bool found = false;
    float bestD = 0.0f;
    for (int32_t i = 0; i < 9; ++i) {
        const Player* p = PlayerManager::GetPlayer(i);
        if (i == m_Player || p == nullptr || !PlayerManager::IsPlayerInGame(i))
            continue;
        const float d = EQ::Distance2(p->m_StartPosition, start);
        if (!found || d < bestD) {
            best = p->m_StartPosition;
            bestD = d;
            found = true;
        }
    }
    return best;
}

// Picks the paddy closest to m_NearestEnemyStart among those within 10 units of m_RiceCentre on
// both axes. Both members must be set beforehand. With no such paddy the result is our own start
// position.
Z_Vector EconomyManager::FindFrontPaddy() const
{
    const Player* me = PlayerManager::GetPlayer(m_Player);
    Z_Vector best = me != nullptr ? me->m_StartPosition : Z_Vector();
    bool found = false;
    float bestD = 0.0f;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node)) {
        if (!o->IsRicePaddy())
            continue;
        const Z_Vector at = EQ::PositionOf(o);
        if (std::fabs(at.x - m_RiceCentre.x) > 10.0f || std::fabs(at.y - m_RiceCentre.y) > 10.0f)
            continue;
        const float d = EQ::Distance2(at, m_NearestEnemyStart);
        if (!found || d < bestD) {
            best = at;
            bestD = d;
            found = true;
        }
    }
    return best;
}

// The order matters: FindFrontPaddy reads the two members assigned before it, so moving it up
// would make it work from old points.
void EconomyManager::ComputeBasePoints()
{
    m_RiceCentre = FindRiceCentre();
    m_NearestEnemyStart = FindNearestEnemyStart();
    m_FrontPaddy = FindFrontPaddy();
}

// --- Searches ----------------------------------------------------------------------------------

void EconomyManager::ResetPlacement(const Z_Vector& reference)
{
    m_Reference = reference;
    // Real scores are negated distances and so at most 0. A positive value therefore marks that no
    // spot has been found yet, and TrySpotsAround tests for exactly that.
    m_BestScore = 1.0f;
    m_Spot = Z_Vector();
    m_Direction = Z_Vector();
}

// w and h are full side lengths centred on the spot, and the height comes from the terrain, or is
// 0 without one. A missing player counts as not free.
int32_t EconomyManager::IsFootprintFree(const Z_Vector& spot, float w, float h) const
{
    Player* p = PlayerManager::GetPlayer(m_Player);
    const float z = gLevel.m_pTerrain != nullptr ? gLevel.m_pTerrain->GetHeight(spot.x, spot.y) : 0.0f;
    return p != nullptr && PlacementGrid::OfPlayer(m_Player).IsAreaClear(spot.x, spot.y, z, w, h, m_Player) ? 1 : 0;
}

// Tests a ring of positions around a box of size e by f for a new footprint of size w by h. The
// outermost offsets put the two edge to edge: with e = 6 and w = 5 the x offsets are -5.5, -2.75,
// 0, 2.75 and 5.5.
int32_t EconomyManager::TrySpotsAround(const Z_Vector& centre, float w, float h, float e, float f)
{
    const float xs[5] = {-(e / 2 + w / 2), -(e / 4 + w / 4), 0.0f, e / 4 + w / 4, e / 2 + w / 2};
    const float ys[5] = {-(f / 2 + h / 2), -(f / 4 + h / 4), 0.0f, f / 4 + h / 4, f / 2 + h / 2};
    for (int32_t i = 0; i < 5; ++i) {
        for (int32_t j = 0; j < 5; ++j) {
            // Drops the inner nine of the 25 grid points, which would overlap the box in the
            // middle, and leaves the 16 on the rim.
            if (i != 0 && i != 4 && j != 0 && j != 4)
                continue;
            const Z_Vector spot(centre.x + xs[i], centre.y + ys[j], 0.0f);
            if (!IsFootprintFree(spot, w, h))
                continue;
            const float d = std::sqrt(EQ::Distance2(spot, m_Reference));
            // The first spot after a reset is taken at any distance. Later ones must be nearer to
            // m_Reference: against a best score of -10, a spot 8 away wins and one 12 away loses.
            if (m_BestScore > 0.0f || -d > m_BestScore) {
                m_Spot = spot;
                m_BestScore = -d;
            }
            // The scan ends at the first free position, so one call offers one candidate. The
            // result 1 says that a free position exists, even when m_Spot keeps an earlier, better
            // one.
            return 1;
        }
    }
    return 0;
}

// Fallback for when the rings give nothing. On success it overwrites m_Spot and m_BestScore
// without comparing, and the score is measured from point, not from m_Reference. On failure both
// stay as they were.
int32_t EconomyManager::FindFreeSpotNear(const Z_Vector& point, float w, float h)
{
    Player* p = PlayerManager::GetPlayer(m_Player);
    if (p == nullptr)
        return 0;
    // The search radius is half the longer side plus 2, so a 5 by 5 footprint gives 4.5.
    const float r = std::max(w / 2 + 2, h / 2 + 2);
    Z_Vector out;
    if (!PlacementGrid::OfPlayer(m_Player).FindFreeSpotSimple(point, r, &out, m_Player, nullptr, kFarthestSpot))
        return 0;
    const float d = std::sqrt(EQ::Distance2(out, point));
    if (d > kFarthestSpot)
        return 0;
    m_Spot = out;
    m_BestScore = -d;
    return 1;
}

// Offers one candidate per living building, and m_Spot ends as the winner by distance to
// m_Reference. Callers therefore need ResetPlacement with the wanted reference first.
int32_t EconomyManager::FindSpotNearBuildings(int32_t kind, float s)
{
    const int32_t well = ED::IsHutKind(kind) ? 0 : kind == ED::ClanWell(ClanOfPlayer()) ? 1 : 0;
    int32_t any = 0;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr || b->IsDead())
            continue;
        const Z_Vector e = b->m_FootprintHalfExtents;
        const int32_t found = TrySpotsAround(EQ::PositionOf(b), s, s, e.x * 2.0f, e.y * 2.0f);
        any |= found;
        // Favours wells beside huts. Scores are negative, so halving improves them: -10 becomes
        // -5, and a later building then has to offer a spot less than 5 away to win.
        if (well && found && ED::IsHutKind(b->GetKind()))
            m_BestScore *= 0.5f;
    }
    return any;
}

// Ranks the spots around the player's cluster buildings by distance to one point, taken from the
// first building that qualifies. The caller later turns the new building towards that same point.
int32_t EconomyManager::FindSpotInCluster(float s)
{
    int32_t any = 0;
    bool first = true;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr || b->IsDead() || !ED::IsClusterBuilding(b->GetKind()) || b->IsStable(1))
            continue;
        const Z_Vector at = EQ::PositionOf(b);
        if (first) {
            const float turn = b->m_Rotation;
            // The point lies 3 units from the building's centre along its rotation. It has to be
            // set before the first TrySpotsAround call, or that candidate would be scored against
            // the caller's old reference.
            m_Reference = Z_Vector(at.x + 3.0f * Z_CosF(turn), at.y + 3.0f * Z_SinF(turn), at.z);
            first = false;
        }
        const Z_Vector e = b->m_FootprintHalfExtents;
        any |= TrySpotsAround(at, s, s, e.x * 2.0f, e.y * 2.0f);
    }
    return any;
}

int32_t EconomyManager::FindSpotNearHuts(float s)
{
    int32_t any = 0;
    const int32_t hut = ED::ClanHut(ClanOfPlayer());
    for (Building* b = BuildingManager::GetFirstOfKind(m_Player, hut); b != nullptr; b = b->GetNextOfKind()) {
        if (!b->IsComplete() || b->IsDead())
            continue;
        // The reference moves along with the loop, so a candidate is scored by the distance to its
        // own hut. Afterwards m_Reference is the last hut visited, which need not be the one that
        // m_Spot belongs to.
        m_Reference = EQ::PositionOf(b);
        const Z_Vector e = b->m_FootprintHalfExtents;
        any |= TrySpotsAround(m_Reference, s, s, e.x * 2.0f, e.y * 2.0f);
    }
    return any;
}

// Halves the stretch between the start position and the water until the ends are at most 2 units
// apart, then returns the dry end. From 64 units that takes five steps: 32, 16, 8, 4, 2. Without
// terrain every midpoint counts as land.
Z_Vector EconomyManager::ShorePoint(const Z_Vector& water) const
{
    const Player* p = PlayerManager::GetPlayer(m_Player);
    Z_Vector land = p != nullptr ? p->m_StartPosition : Z_Vector();
    Z_Vector wet = water;
    const Terrain* t = gLevel.m_pTerrain.get();
    while (EQ::Distance2(land, wet) > 4.0f) {
        const Z_Vector mid((land.x + wet.x) / 2, (land.y + wet.y) / 2, (land.z + wet.z) / 2);
        if (t != nullptr && t->IsWaterAt(mid.x, mid.y, true))
            wet = mid;
        else
            land = mid;
    }
    return land;
}

// Tries a paddy first, then the nearer of well and water source. On success m_Reference holds the
// point the hut is to face, because PlaceBuilding works out the direction from it again. On
// failure m_Reference is unchanged.
int32_t EconomyManager::FindHutSpot(float w, float h)
{
    WorldObject* paddy = EQ::NearestPaddy(m_Reference, 0.0f, 0.33f, false);
    // Minimum distance to another hut. With a 5 by 5 footprint and e = f = 3 it is 1.5 * 8 = 12
    // units.
    const auto clearance = [&](float e, float f) { return 1.5f * std::max(f + h, e + w); };
    const int32_t hut = ED::ClanHut(ClanOfPlayer());
    if (paddy != nullptr) {
        const Z_Vector at = EQ::PositionOf(paddy);
        const float e = paddy->m_FootprintHalfExtents.x + 1.0f, f = paddy->m_FootprintHalfExtents.y + 1.0f;
        // Only finished huts block a paddy here, whereas the check at the water source below also
        // counts huts still being built.
        Building* near = NearestOwnBuilding(m_Player, at, hut, 1);
        const float c = clearance(e, f);
        if (near == nullptr || EQ::Distance2(EQ::PositionOf(near), at) > c * c) {
            if (TrySpotsAround(at, w, h, e, f)) {
                m_Reference = m_RiceCentre;
                m_Direction = EQ::Toward(m_Spot, m_RiceCentre);
                return 1;
            }
            if (FindFreeSpotNear(at, w, h)) {
                m_Reference = at;
                return 1;
            }
        }
    }
    // The nearest water source instead.
    Building* well = NearestOwnBuilding(m_Player, m_Reference, ED::ClanWell(ClanOfPlayer()), 1);
    StaticObject* source = PeasantManager::FindNearestWaterSource(m_Reference.x, m_Reference.y, 0);
    Z_Vector at;
    float e = 1.0f, f = 1.0f;
    // At equal distance the well is preferred. A well brings its own footprint for the ring, while
    // a shore point keeps the 1 by 1 box set above.
    if (well != nullptr && (source == nullptr || EQ::Distance2(EQ::PositionOf(well), m_Reference) <=
                                                     EQ::Distance2(EQ::PositionOf(source), m_Reference))) {
        at = EQ::PositionOf(well);
        e = well->m_FootprintHalfExtents.x * 2.0f;
        f = well->m_FootprintHalfExtents.y * 2.0f;
    } else if (source != nullptr) {
        at = ShorePoint(EQ::PositionOf(source));
    } else {
        return 0;
    }
    Building* near = NearestOwnBuilding(m_Player, at, hut, 0);
    const float c = clearance(e, f);
    if (near != nullptr && EQ::Distance2(EQ::PositionOf(near), at) <= c * c)
        return 0;
    if (!TrySpotsAround(at, w, h, e, f) && !FindFreeSpotNear(at, w, h))
        return 0;
    m_Reference = at;
    m_Direction = EQ::Toward(m_Spot, at);
    return 1;
}

// Tries the front paddy first and then the surroundings of our buildings, keeping more than 20
// units (400 squared) between the anchor and any own tower, finished or not. ComputeBasePoints
// must have set m_FrontPaddy.
int32_t EconomyManager::FindTowerSpot(float w, float h)
{
    const int32_t tower = ED::ClanWatchtower(ClanOfPlayer());
    WorldObject* paddy = EQ::NearestPaddy(m_FrontPaddy, 0.0f, 0.05f, true);
    if (paddy != nullptr) {
        const Z_Vector at = EQ::PositionOf(paddy);
        Building* near = NearestOwnBuilding(m_Player, at, tower, 0);
        // Six half extents make the box three times as wide as the paddy. With a half extent of 2
        // and w = 5, the outer offset is 12 / 2 + 5 / 2 = 8.5 units.
        if ((near == nullptr || EQ::Distance2(EQ::PositionOf(near), at) > 400.0f) &&
            TrySpotsAround(at, w, h, paddy->m_FootprintHalfExtents.x * 6.0f, paddy->m_FootprintHalfExtents.y * 6.0f)) {
            m_Reference = m_RiceCentre;
            return 1;
        }
    }
    int32_t any = 0;
    Building* nearestTower = nullptr;
    float nearestD = 0.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(m_Player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(m_Player, i);
        if (b == nullptr || b->IsDead())
            continue;
        const Z_Vector at = EQ::PositionOf(b);
        Building* own = NearestOwnBuilding(m_Player, at, tower, 0);
        if (own != nullptr) {
            const float d = EQ::Distance2(EQ::PositionOf(own), at);
            if (nearestTower == nullptr || d < nearestD) {
                nearestTower = own;
                nearestD = d;
            }
            // Skips buildings that a tower already stands near. Towers drop out as well, since
            // they find themselves at distance 0.
            if (d <= 400.0f)
                continue;
        }
        // PlaceBuilding has set m_Reference to the nearest enemy start, so among these candidates
        // the one closest to that enemy wins.
        any |= TrySpotsAround(at, w, h, b->m_FootprintHalfExtents.x * 2.0f, b->m_FootprintHalfExtents.y * 2.0f);
    }
    if (!any)
        return 0;
    const Player* p = PlayerManager::GetPlayer(m_Player);
    m_Direction = EQ::Toward(m_Spot, p != nullptr ? p->m_StartPosition : Z_Vector());
    if (nearestTower != nullptr)
        m_Reference = EQ::PositionOf(nearestTower);
    return 1;
}

// --- Placing ------------------------------------------------------------------------------------

int32_t EconomyManager::ClanOfPlayer() const
{
    const Player* p = PlayerManager::GetPlayer(m_Player);
    return p != nullptr ? p->GetClan() : -1;
}

// Checks cost, peasant and limits, then searches for a spot by kind and gives the order. 0 means
// that nothing could be ordered. 1 means that the order was accepted, or that the kind needs no
// further building for now.
int32_t EconomyManager::PlaceBuilding(int32_t kind)
{
    if (!CanAffordBuilding(kind))
        return 0;
    Unit* peasant = FindPeasant(PEASANT_FROM_ANY_GATHERER, 1);
    if (peasant == nullptr)
        return 0;
    const int32_t clan = ClanOfPlayer();
    const int32_t hut = ED::ClanHut(clan), tower = ED::ClanWatchtower(clan), well = ED::ClanWell(clan);
    const int32_t count = static_cast<int32_t>(BuildingManager::GetKindCount(m_Player, kind) +
                                               BuildingManager::CountKindUnderConstruction(m_Player, kind));
    if (count >= BuildingManager::GetAIBuildingLimit(m_Player, kind))
        return 1;
    // Until the base is complete, kinds other than huts and towers are held to one building,
    // counting those under construction.
    if (kind != hut && kind != tower && count > 0 && !m_BaseComplete)
        return 1;
    // Side of a square footprint with 1 unit to spare: a half extent of 2 gives 5, which leaves
    // half a unit on either side.
    const float s = 2.0f * KindHalfExtent(m_Player, kind) + 1.0f;
    const Player* p = PlayerManager::GetPlayer(m_Player);
    const Z_Vector start = p != nullptr ? p->m_StartPosition : Z_Vector();
    ResetPlacement(start);
    if (kind == hut) {
        if (FindHutSpot(s, s)) {
            m_Direction = EQ::Toward(m_Spot, m_Reference);
        } else {
            // From here spots are ranked by distance to the rice centre instead of the start. It
            // is also what m_Reference means in the last fallback below.
            ResetPlacement(m_RiceCentre);
            if (FindSpotNearBuildings(kind, s)) {
                m_Direction = EQ::Toward(m_Spot, m_RiceCentre);
            } else if (IsFootprintFree(start, s, s)) {
                m_Spot = start;
                m_Direction = EQ::Toward(m_Spot, m_RiceCentre);
            } else if (FindFreeSpotNear(start, s, s)) {
                m_Direction = EQ::Toward(m_Spot, m_Reference);
            } else {
                return 0;
            }
        }
    } else if (kind == tower) {
        ResetPlacement(m_NearestEnemyStart);
        if (!FindTowerSpot(s, s))
            return 0;
        m_Direction = EQ::Toward(m_Spot, m_RiceCentre);
    } else if (kind == well) {
        // Facing along negative y gives a turn of zero in OrderPlaceBuilding. It stays in use
        // unless the well ends up at a spot from FindFreeSpotNear.
        Z_Vector facing(0.0f, -1.0f, 0.0f);
        if (!FindSpotNearHuts(s)) {
            // FindSpotNearHuts has moved m_Reference if there were huts, so it must go back to the
            // start before the next search.
            ResetPlacement(start);
            if (!FindSpotNearBuildings(kind, s)) {
                if (IsFootprintFree(start, s, s))
                    m_Spot = start;
                else if (FindFreeSpotNear(start, s, s))
                    facing = EQ::Toward(m_Spot, m_Reference);
                else
                    return 0;
            }
        }
        m_Direction = facing;
    } else {
        bool placed = false;
        // The four kinds named here skip the cluster search and go straight to the general one,
        // even if they count as cluster buildings.
        if (ED::IsClusterBuilding(kind) && kind != 10 && kind != 35 && kind != 49 && kind != 68 &&
            FindSpotInCluster(s)) {
            m_Direction = EQ::Toward(m_Spot, m_Reference);
            placed = true;
        }
        if (!placed) {
            ResetPlacement(start);
            const int32_t found = FindSpotNearBuildings(kind, s);
            // Two draws on every call, spot or not: the turn and its side.
            float angle = gAIRand.NextFloat(15.0f, 75.0f);
            if (gAIRand.NextFloat(0.0f, 100.0f) < 50.0f)
                angle = -angle;
            const float a = angle * 3.14159265f / 180.0f;
            // The angle is measured from negative y: 30 degrees gives about (0.5, -0.87), and -30
            // mirrors x. The direction also holds when the building goes on the start position
            // itself.
            m_Direction = Z_Vector(Z_SinF(a), -Z_CosF(a), 0.0f);
            if (!found) {
                if (IsFootprintFree(start, s, s)) {
                    m_Spot = start;
                } else if (FindFreeSpotNear(start, s, s)) {
                    m_Direction = EQ::Toward(m_Spot, m_Reference);
                } else {
                    return 0;
                }
            }
        }
    }
    return OrderPlaceBuilding(peasant, kind, m_Spot, m_Direction, s, s);
}

int32_t EconomyManager::RegionAt(const Z_Vector& point) const
{
    return static_cast<int32_t>(BuildingGeometry::RegionAt(point.x, point.y));
}

// Refuses with 0 if building is disabled, the peasant is unfit or already has a placing order, or
// an enemy is near the spot's region. Without an owner the enemy check is skipped. The direction
// is read as a unit vector.
int32_t EconomyManager::OrderPlaceBuilding(Unit* peasant, int32_t kind, const Z_Vector& spot, const Z_Vector& direction,
                                           float w, float h)
{
    if (!m_BuildingEnabled || peasant == nullptr || peasant->IsDead() || peasant->GetKindId() == 36)
        return 0;
    const Order* current = peasant->GetCurrentOrder();
    if (current != nullptr && current->m_Reserved != 0)
        return 0;
    if (peasant->FindOrder(ORDER_PLACE_BUILDING, 0) >= 0)
        return 0;
    if (m_pOwner != nullptr && m_pOwner->IsEnemyNear(RegionAt(spot)))
        return 0;
    // The clamp keeps rounding from pushing the value outside the range of the arc cosine. That
    // yields only the size of the turn, so the sign comes from x: (1, 0) becomes +90 degrees and
    // (-1, 0) becomes -90.
    float turn = Z_AcosF(std::max(-1.0f, std::min(1.0f, -direction.y)));
    if (direction.x <= 0.0f)
        turn = -turn;
    Z_Quaternion q;
    // A quaternion holds half the angle, here about the z axis: a 90 degree turn gives roughly
    // 0.707 for both the first and the last component.
    q.Set(Z_CosF(turn / 2.0f), 0.0f, 0.0f, Z_SinF(turn / 2.0f));
    const float z = gLevel.m_pTerrain != nullptr ? gLevel.m_pTerrain->GetHeight(spot.x, spot.y) : 0.0f;
    // The order takes corners, not a centre. For a spot at x = 100 and w = 5 they lie at 97.5 and
    // 102.5.
    Order o = MakePlaceBuildingOrder(kind, spot.x - w / 2, spot.y - h / 2, spot.x + w / 2, spot.y + h / 2, z, q);
    o.m_Modifier = 1;
    o.SetInt(28, 0xFFFF);
    return peasant->PushOrder(o, 0) ? 1 : 0;
}

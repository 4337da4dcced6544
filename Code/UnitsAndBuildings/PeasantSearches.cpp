// The peasant manager's searches: buildings and world objects through their
// proximity indices (nearest first, or every one in a square), water
// sources through the static-object index, horses through the unit index.
// Without an index (a world that was never built) the searches walk the
// owners' lists instead.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"

namespace {

// The parameters of the running search (valid during one search only).
struct PeasantQuery
{
    // The water and horse searches leave this at -1; of the filters here, BuildingFilter is the
    // one that reads it.
    int32_t player = -1;
    // The start point of every reachability test. Distances are measured from it too, except in
    // VisitSourceBetween, which measures from (x2, y2).
    float x = 0.0f, y = 0.0f;
    float x2 = 0.0f, y2 = 0.0f;
    // Any value outside 0 to PATHING_CATEGORY_COUNT - 1 switches the reachability test off, so the
    // default of -1 lets every candidate through.
    int32_t category = -1;
    // In SourceFilter a negative body matches every water body. The two rectangle visitors compare
    // for equality instead, so there it is no wildcard.
    int32_t body = -1;
    int32_t kind = -1;
    // Rectangle and square searches: the best so far.
    void* best = nullptr;
    // A squared distance, meaningful only while best is not null; the visitors therefore test best
    // first.
    float bestDistance = 0.0f;
    int32_t bestAmount = 0;
    // Called without a null check by BuildingFilter and WorldFilter, so it must be set before
    // either runs. The object arrives as the Building or WorldObject pointer the filter held, and
    // the callback must cast it back to that same type.
    bool (*accept)(PeasantQuery& q, void* object) = nullptr;
};

bool Reachable(const PeasantQuery& q, const Z_Vector& to)
{
    // The range test has to come before the array is indexed below.
    if (q.category < 0 || q.category >= PATHING_CATEGORY_COUNT)
        return true;
    PathGenerator* g = gPathGenerators[q.category];
    // Height is dropped at both ends: the path question is asked on the plane z = 0.
    return g == nullptr || g->CanReach(Z_Vector(q.x, q.y, 0.0f), Z_Vector(to.x, to.y, 0.0f));
}

// Leaves out the square root, since the results are only compared with each other or with a
// squared radius. An offset of 3 and 4 gives 25, which lies within radius 5 because 5 * 5 = 25.
// Height does not count.
float DistanceSquared(float x, float y, const Z_Vector& p)
{
    const float dx = p.x - x, dy = p.y - y;
    return dx * dx + dy * dy;
}

// --- Buildings --------------------------------------------------------------------------

int32_t BuildingFilter(uint32_t id, void* user)
{
    PeasantQuery& q = *static_cast<PeasantQuery*>(user);
    Building* b = BuildingManager::GetBuilding(id);
    // The null test guards the calls after it, and the cheap tests run before the path generator
    // is asked, so reachability is worked out only for candidates that qualify otherwise.
    if (b == nullptr || b->IsDead() || b->GetOwner() != q.player || !q.accept(q, b))
        return 0;
    return Reachable(q, b->m_Position) ? 1 : 0;
}

// Gives the nearest building that passes BuildingFilter, from the proximity index when there is
// one and otherwise by walking the player's own list. The caller must have filled in player,
// position, category and accept.
Building* NearestBuilding(PeasantQuery& q, float radius)
{
    if (gBuildingProximity.IsInitialised()) {
        const uint32_t id = gBuildingProximity.QueryRadius(BuildingFilter, &q, q.x, q.y, radius);
        // NONE has to be caught before the lookup, as it is the index's answer for no match and
        // not a building id.
        return id == ProximityIndex::NONE ? nullptr : BuildingManager::GetBuilding(id);
    }
    Building* best = nullptr;
    float bestD = 0.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(q.player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(q.player, i);
        // The walk goes through the same filter as the index query, by pool index, so both ways
        // apply the same owner, state and reachability tests.
        if (b == nullptr || !BuildingFilter(b->GetPoolIndex(), &q))
            continue;
        const float d = DistanceSquared(q.x, q.y, b->m_Position);
        // A radius of zero or less means no limit. Otherwise the edge counts as inside: with
        // radius 10 a building at squared distance 100 still qualifies. The strict comparison
        // keeps the earlier building in the list on a tie.
        if ((radius <= 0.0f || d <= radius * radius) && (best == nullptr || d < bestD)) {
            best = b;
            bestD = d;
        }
    }
    return best;
}

// Packs the arguments into a query on the stack, which lives just long enough for the search. The
// test is a plain function pointer, so the lambdas passed in cannot capture anything; whatever
// they need must come from the query.
Building* FindBuilding(int32_t player, float x, float y, float radius, int32_t category,
                       bool (*accept)(PeasantQuery&, void*))
{
    PeasantQuery q;
    q.player = player;
    q.x = x;
    q.y = y;
    q.category = category;
    q.accept = accept;
    return NearestBuilding(q, radius);
}

// --- Water sources ------------------------------------------------------------------------

int32_t SourceFilter(uint32_t index, void* user)
{
    PeasantQuery& q = *static_cast<PeasantQuery*>(user);
    StaticObject* o = StaticObjectManager::GetObject(index);
    // The body is compared only when the query names one, so -1 accepts sources of every water
    // body.
    if (o == nullptr || !o->IsKind70() || o->IsDestroyed() || (q.body >= 0 && o->m_WaterBody != q.body))
        return 0;
    return Reachable(q, o->m_Position) ? 1 : 0;
}

StaticObject* NearestSource(float x, float y, int32_t body, int32_t category)
{
    // The index finds the number and the manager turns it into an object, so both must be ready.
    // There is no list walk to fall back on here: without the index the answer is null.
    if (!gStaticObjectIndex.IsBuilt() || !StaticObjectManager::IsInitialised())
        return nullptr;
    PeasantQuery q;
    q.x = x;
    q.y = y;
    q.body = body;
    q.category = category;
    const uint32_t found = gStaticObjectIndex.FindNearest(SourceFilter, &q, x, y);
    return found == StaticObjectIndex::NONE ? nullptr : StaticObjectManager::GetObject(found);
}

// Keeps the best source of one body, using both points of the query: the source must be reachable
// from (x, y) but is ranked by its distance to (x2, y2).
void VisitSourceBetween(uint32_t index, PeasantQuery& q)
{
    StaticObject* o = StaticObjectManager::GetObject(index);
    if (o == nullptr || !o->IsKind70() || o->IsDestroyed() || o->m_WaterBody != q.body || !Reachable(q, o->m_Position))
        return;
    // With the start at (0, 0) and the second point at (10, 0), a source at (8, 0) scores 4 and
    // one at (2, 0) scores 64, so the one farther from the start wins.
    const float d = DistanceSquared(q.x2, q.y2, o->m_Position);
    if (q.best == nullptr || d < q.bestDistance) {
        q.best = o;
        q.bestDistance = d;
    }
}

// Gives VisitSourceBetween the signature the index expects and returns the same value for every
// source, so the result is found in q.best and not in the return value.
int32_t SourceBetweenVisitor(uint32_t index, void* user)
{
    VisitSourceBetween(index, *static_cast<PeasantQuery*>(user));
    return 1;
}

int32_t SourceOfBodyVisitor(uint32_t index, void* user)
{
    PeasantQuery& q = *static_cast<PeasantQuery*>(user);
    StaticObject* o = StaticObjectManager::GetObject(index);
    // Once a source is stored, later ones are ignored. That is enough for a yes or no answer, so
    // neither distance nor reachability is looked at.
    if (q.best == nullptr && o != nullptr && o->IsKind70() && !o->IsDestroyed() && o->m_WaterBody == q.body)
        q.best = o;
    return 1;
}

// --- World objects ------------------------------------------------------------------------

int32_t WorldFilter(uint32_t id, void* user)
{
    PeasantQuery& q = *static_cast<PeasantQuery*>(user);
    WorldObject* o = ObjectManager::GetObject(id);
    // Unlike BuildingFilter this does not compare owners, and the accept callbacks used with it
    // ignore the query, so the player passed to these searches does not narrow the result.
    if (o == nullptr || o->IsDead() || !q.accept(q, o))
        return 0;
    return Reachable(q, o->m_Position) ? 1 : 0;
}

// The counterpart of NearestBuilding for world objects, with the same radius rule and the same tie
// rule in the list walk. The manager is checked first because both ways depend on it.
WorldObject* NearestWorldObject(PeasantQuery& q, float radius)
{
    if (!ObjectManager::IsInitialised())
        return nullptr;
    if (gWorldObjectProximity.IsInitialised()) {
        const uint32_t id = gWorldObjectProximity.QueryRadius(WorldFilter, &q, q.x, q.y, radius);
        return id == ProximityIndex::NONE ? nullptr : ObjectManager::GetObject(id);
    }
    WorldObject* best = nullptr;
    float bestD = 0.0f;
    // The cursor of the walk: GetFirst sets it and GetNext moves it on, so it must not be touched
    // in between.
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node)) {
        if (!WorldFilter(o->GetPoolIndex(), &q))
            continue;
        const float d = DistanceSquared(q.x, q.y, o->m_Position);
        if ((radius <= 0.0f || d <= radius * radius) && (best == nullptr || d < bestD)) {
            best = o;
            bestD = d;
        }
    }
    return best;
}

WorldObject* FindWorldObject(int32_t player, float x, float y, float radius, int32_t category,
                             bool (*accept)(PeasantQuery&, void*))
{
    PeasantQuery q;
    q.player = player;
    q.x = x;
    q.y = y;
    q.category = category;
    q.accept = accept;
    return NearestWorldObject(q, radius);
}

// Every world object whose footprint meets the rectangle.
template <class Visit>
void ForWorldObjectsIn(float x0, float y0, float x1, float y1, Visit visit)
{
    if (!ObjectManager::IsInitialised())
        return;
    if (gWorldObjectProximity.IsInitialised()) {
        // The index takes a plain function and a user pointer, and a lambda with captures does not
        // convert to a plain function. The visitor's address therefore travels in this struct,
        // which stays alive on the stack during the query.
        struct Wrap
        {
            Visit* visit;
        } w{&visit};
        const ProximityRect rect = {x0, y0, x1, y1};
        gWorldObjectProximity.QueryRect(
            [](uint32_t id, void* user) -> int32_t {
                // An id without an object is skipped, so visitors can use their argument without a
                // null test.
                if (WorldObject* o = ObjectManager::GetObject(id))
                    (*static_cast<Wrap*>(user)->visit)(o);
                return 1;
            },
            &w, rect);
        return;
    }
    Z_List<WorldObject*>::Node* node = nullptr;
    // This walk goes by the object's position alone, edges included, whereas the index works on
    // footprints. A large object whose centre lies just outside the rectangle can thus be visited
    // by one way and not by the other.
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        if (o->m_Position.x >= x0 && o->m_Position.x <= x1 && o->m_Position.y >= y0 && o->m_Position.y <= y1)
            visit(o);
}

// Leaves out a pile that is already claimed, so that two peasants are not sent to the same one,
// and a pile marked as removed.
bool IsFreePile(const WorldObject* o, int32_t kind)
{
    return o->m_Kind == kind && !o->IsClaimed() && !o->m_Removed;
}

WorldObject* PileInRect(int32_t kind, float x, float y, float width, float height, int32_t category)
{
    PeasantQuery q;
    q.x = x;
    q.y = y;
    q.category = category;
    WorldObject* best = nullptr;
    float bestD = 0.0f;
    // Width and height are full sizes centred on the point: x = 50 with width 20 covers 40 to 60.
    ForWorldObjectsIn(x - width / 2.0f, y - height / 2.0f, x + width / 2.0f, y + height / 2.0f, [&](WorldObject* o) {
        if (!IsFreePile(o, kind))
            return;
        const float d = DistanceSquared(x, y, o->m_Position);
        // Whichever pile is visited first sets the distance to beat, so the visiting order can
        // affect the result when some piles are unreachable.
        if (best == nullptr) {
            best = o;
            bestD = d;
        } else if (d < bestD && Reachable(q, o->m_Position)) {
            best = o;
            bestD = d;
        }
    });
    return best;
}

// --- Horses ------------------------------------------------------------------------------

Unit* NearestHorseOfKind(int32_t kind, float x, float y, float half)
{
    float x0 = x - half, y0 = y - half, x1 = x + half, y1 = y + half;
    // Clips the square to the map: x = 30 with half 50 gives -20 to 80, which becomes 0 to 80.
    // Without a terrain the square is used as it is.
    if (const Terrain* t = gLevel.GetTerrain()) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        x0 = x0 < 0.0f ? 0.0f : x0;
        y0 = y0 < 0.0f ? 0.0f : y0;
        x1 = x1 > w ? w : x1;
        y1 = y1 > h ? h : y1;
    }
    Unit* best = nullptr;
    float bestD = 0.0f;
    auto visit = [&](Unit* u) {
        // The null test must stay first, because the index branch passes on the result of GetUnit
        // unchecked.
        if (u == nullptr || u->m_Kind != kind || u->IsDead() || u->m_pClaimingRider != nullptr || u->IsPaired())
            return;
        // The list walk delivers units from the whole map, so the square has to be enforced here.
        // For index hits it makes the unit's position decisive, edges included.
        if (u->m_Position.x < x0 || u->m_Position.x > x1 || u->m_Position.y < y0 || u->m_Position.y > y1)
            return;
        const float d = DistanceSquared(x, y, u->m_Position);
        if (best == nullptr || d < bestD) {
            best = u;
            bestD = d;
        }
    };
    if (gUnitProximity.IsInitialised()) {
        // Carries the capturing visitor through the index's user pointer, as in ForWorldObjectsIn.
        struct Wrap
        {
            decltype(visit)* v;
        } w{&visit};
        const ProximityRect rect = {x0, y0, x1, y1};
        gUnitProximity.QueryRect(
            [](uint32_t id, void* user) -> int32_t {
                (*static_cast<Wrap*>(user)->v)(UnitManager::GetUnit(id));
                return 1;
            },
            &w, rect);
    } else {
        // The walk starts at zero and NextUnit advances the cursor itself.
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor))
            visit(u);
    }
    return best;
}

}  // namespace

// --- Buildings ------------------------------------------------------------------------------

Building* PeasantManager::FindNearestHut(int32_t player, float x, float y, int32_t category)
{
    // The radius of 0 means the whole map is searched; the other building searches that take no
    // radius do the same.
    return FindBuilding(player, x, y, 0.0f, category, [](PeasantQuery&, void* o) {
        const Building* b = static_cast<Building*>(o);
        return b->IsPeasantHut(1) != 0;
    });
}

Building* PeasantManager::FindNearestWell(int32_t player, float x, float y, int32_t category)
{
    return FindBuilding(player, x, y, 0.0f, category,
                        [](PeasantQuery&, void* o) { return static_cast<Building*>(o)->IsWell(1) != 0; });
}

Building* PeasantManager::FindNearestStable(int32_t player, float x, float y, int32_t category)
{
    return FindBuilding(player, x, y, 0.0f, category, [](PeasantQuery&, void* o) {
        const Building* b = static_cast<Building*>(o);
        // A full stable is passed over, so the answer can be a more distant stable that still has
        // room, or null when all are full.
        return b->IsStable(1) && !b->IsStableFull();
    });
}

Building* PeasantManager::FindNearestConstructionSite(int32_t player, float x, float y, float radius, int32_t category)
{
    // Here the caller's radius is handed on, and zero or less again lifts the limit.
    return FindBuilding(player, x, y, radius, category,
                        [](PeasantQuery&, void* o) { return static_cast<Building*>(o)->IsUnderConstruction() != 0; });
}

Building* PeasantManager::FindNearestBurningBuilding(int32_t player, float x, float y, int32_t category)
{
    // Any fire above zero counts; the strength of the fire does not affect which building is
    // chosen.
    return FindBuilding(player, x, y, 0.0f, category,
                        [](PeasantQuery&, void* o) { return static_cast<Building*>(o)->GetFire() > 0.0f; });
}

// --- Water sources ------------------------------------------------------------------------------

StaticObject* PeasantManager::FindNearestWaterSource(float x, float y, int32_t category)
{
    return NearestSource(x, y, -1, category);
}

StaticObject* PeasantManager::FindNearestWaterSourceOfBody(float x, float y, int32_t body, int32_t category)
{
    // A negative body must be stopped here, since NearestSource would read it as any body and
    // return a source of the wrong water.
    return body < 0 ? nullptr : NearestSource(x, y, body, category);
}

// Answers for the whole map, not for the surroundings of (x, y): the point only helps to size the
// rectangle when there is no terrain.
int32_t PeasantManager::HasWaterSourceOfBody(float x, float y, int32_t body)
{
    if (body < 0 || !gStaticObjectIndex.IsBuilt() || !StaticObjectManager::IsInitialised())
        return 0;
    PeasantQuery q;
    q.body = body;
    const Terrain* t = gLevel.GetTerrain();
    // Without a terrain the map size is unknown, so the rectangle runs from the origin to a
    // million units past the point.
    const float w = t != nullptr ? static_cast<float>(t->GetWorldWidth()) : x + 1.0e6f;
    const float h = t != nullptr ? static_cast<float>(t->GetWorldHeight()) : y + 1.0e6f;
    gStaticObjectIndex.QueryRect(SourceOfBodyVisitor, &q, 0.0f, 0.0f, w, h);
    return q.best != nullptr ? 1 : 0;
}

StaticObject* PeasantManager::FindWaterSourceBetween(float x, float y, float x2, float y2, int32_t body,
                                                     int32_t category)
{
    if (!gStaticObjectIndex.IsBuilt() || !StaticObjectManager::IsInitialised())
        return nullptr;
    PeasantQuery q;
    q.x = x;
    q.y = y;
    q.x2 = x2;
    q.y2 = y2;
    q.body = body;
    q.category = category;
    // The square around (x, y) that reaches the second point.
    const float half = std::fabs(x2 - x) > std::fabs(y2 - y) ? std::fabs(x2 - x) : std::fabs(y2 - y);
    gStaticObjectIndex.QueryRect(SourceBetweenVisitor, &q, x - half, y - half, x + half, y + half);
    return static_cast<StaticObject*>(q.best);
}

// The water point a building's rally goes to when its owner clicks on water:
// of the water body's sources reachable from the building, the one nearest
// to the clicked point.
GameObject* PeasantManager::FindWaterPointNearBuilding(float bx, float by, float x, float y, int32_t waterBody,
                                                       int32_t category)
{
    // The building is the first point, where paths start, and the click is the second, from which
    // distance is measured. Swapping them would test reachability from the water.
    return waterBody < 0 ? nullptr : FindWaterSourceBetween(bx, by, x, y, waterBody, category);
}

// The water point a peasant of the kind walks to when sent to the water body.
GameObject* PeasantManager::FindWaterPointForUnit(float x, float y, int32_t waterBody, const DatUnitsRow* kind)
{
    // The category comes from the unit's kind, so the reachability test matches the way that kind
    // moves.
    return FindNearestWaterSourceOfBody(x, y, waterBody, UnitKindData::GetPathingCategory(kind));
}

GameObject* PeasantManager::FindNearestWellOrSource(int32_t player, float x, float y, int32_t category)
{
    Building* well = FindNearestWell(player, x, y, category);
    StaticObject* source = FindNearestWaterSource(x, y, category);
    // With one of them missing the other is returned; with both missing, source is null and so is
    // the answer.
    if (well == nullptr || source == nullptr)
        return well != nullptr ? static_cast<GameObject*>(well) : source;
    // Strictly nearer is required for the source, which is what gives the well the tie.
    return DistanceSquared(x, y, source->m_Position) < DistanceSquared(x, y, well->m_Position)
               ? static_cast<GameObject*>(source)
               : well;
}

GameObject* PeasantManager::FindNearestWater(int32_t player, float x, float y, int32_t category)
{
    // The bucket is taken as the first best, with no radius limit. The order of the three searches
    // decides ties, so moving them changes the result.
    GameObject* best = FindNearestWaterBucket(player, x, y, 0.0f, category);
    float bestD = best != nullptr ? DistanceSquared(x, y, best->m_Position) : 0.0f;
    auto consider = [&](GameObject* o) {
        if (o == nullptr)
            return;
        const float d = DistanceSquared(x, y, o->m_Position);
        // A later candidate must be strictly nearer. With a bucket and a well both at squared
        // distance 25, the bucket stays.
        if (best == nullptr || d < bestD) {
            best = o;
            bestD = d;
        }
    };
    const Player* p = PlayerManager::GetPlayer(player);
    const PeasantClanKinds* kinds = p != nullptr ? GetPeasantClanKinds(p->GetClan()) : nullptr;
    // The count saves a well search that could find nothing. A missing player, or a clan without
    // an entry in the kinds table, skips the wells but still gets a bucket or a source.
    if (kinds != nullptr && BuildingManager::GetKindCount(player, kinds->well) > 0)
        consider(FindNearestWell(player, x, y, category));
    consider(FindNearestWaterSource(x, y, category));
    return best;
}

// --- World objects ------------------------------------------------------------------------------

WorldObject* PeasantManager::FindNearestRipePaddy(int32_t player, float x, float y, int32_t category)
{
    // Radius 0 lifts the distance limit, so this is the search below over the whole map.
    return FindNearestRipePaddyWithin(player, x, y, 0.0f, category);
}

WorldObject* PeasantManager::FindNearestRipePaddyWithin(int32_t player, float x, float y, float radius,
                                                        int32_t category)
{
    return FindWorldObject(player, x, y, radius, category, [](PeasantQuery&, void* o) {
        return static_cast<WorldObject*>(o)->IsReadyToHarvest() != 0;
    });
}

WorldObject* PeasantManager::FindNearestFullPaddy(int32_t player, float x, float y, float radius, int32_t category)
{
    return FindWorldObject(player, x, y, radius, category,
                           [](PeasantQuery&, void* o) { return static_cast<WorldObject*>(o)->IsThirdGrown() != 0; });
}

WorldObject* PeasantManager::FindNearestRiceBundle(int32_t player, float x, float y, float radius, int32_t category)
{
    return FindWorldObject(player, x, y, radius, category, [](PeasantQuery&, void* o) {
        return IsFreePile(static_cast<WorldObject*>(o), WORLD_KIND_RICE);
    });
}

WorldObject* PeasantManager::FindNearestWaterBucket(int32_t player, float x, float y, float radius, int32_t category)
{
    return FindWorldObject(player, x, y, radius, category, [](PeasantQuery&, void* o) {
        return IsFreePile(static_cast<WorldObject*>(o), WORLD_KIND_WATER);
    });
}

WorldObject* PeasantManager::FindNearestRice(int32_t player, float x, float y, float radius, int32_t category)
{
    // Both searches get the same radius and category, so the two results can be compared directly
    // by distance from the same point.
    WorldObject* paddy = FindNearestFullPaddy(player, x, y, radius, category);
    WorldObject* bundle = FindNearestRiceBundle(player, x, y, radius, category);
    // The zero for a missing object is only a filler; the tests below check the pointer before the
    // distance counts.
    const float dp = paddy != nullptr ? DistanceSquared(x, y, paddy->m_Position) : 0.0f;
    const float db = bundle != nullptr ? DistanceSquared(x, y, bundle->m_Position) : 0.0f;
    // A paddy at squared distance 16 beats a bundle at 25, but at 25 each the bundle is returned.
    if (paddy != nullptr && (bundle == nullptr || dp < db))
        return paddy;
    // Applies only to a positive radius, in line with the rule that zero or less means unlimited.
    if (bundle != nullptr && radius > 0.0f && db > radius * radius)
        return nullptr;
    return bundle;
}

// Looks at amounts before distance and makes no path test, so the paddy returned may be out of
// reach. The area is a square, so its corners lie farther away than halfSize.
WorldObject* PeasantManager::FindLeastRicePaddy(int32_t player, float x, float y, float halfSize, int32_t category)
{
    (void)player;
    (void)category;
    WorldObject* best = nullptr;
    int32_t bestAmount = 0;
    float bestD = 0.0f;
    ForWorldObjectsIn(x - halfSize, y - halfSize, x + halfSize, y + halfSize, [&](WorldObject* o) {
        if (!o->IsFreePaddy())
            return;
        const float d = DistanceSquared(x, y, o->m_Position);
        // A paddy holding 3 at squared distance 100 beats one holding 5 at 4; distance decides
        // only between equal amounts. Amount and distance must be stored together below, or the
        // next comparison would mix two paddies.
        if (best == nullptr || o->GetAmount() < bestAmount || (o->GetAmount() == bestAmount && d < bestD)) {
            best = o;
            bestAmount = o->GetAmount();
            bestD = d;
        }
    });
    return best;
}

WorldObject* PeasantManager::FindWaterBucketInRect(int32_t, float x, float y, float width, float height,
                                                   int32_t category)
{
    // The player is not used, so a free bucket counts whoever it belongs to.
    return PileInRect(WORLD_KIND_WATER, x, y, width, height, category);
}

WorldObject* PeasantManager::FindRiceBundleInRect(int32_t, float x, float y, float width, float height,
                                                  int32_t category)
{
    return PileInRect(WORLD_KIND_RICE, x, y, width, height, category);
}

// --- Units --------------------------------------------------------------------------------------

Unit* PeasantManager::FindNearestUnit(float x, float y, float halfSize)
{
    // Differs from FindNearestFreeHorse in the kind alone; the claim, pairing and square rules are
    // shared.
    return NearestHorseOfKind(KIND_WILD_HORSE, x, y, halfSize);
}

Unit* PeasantManager::FindNearestFreeHorse(float x, float y, float halfSize)
{
    return NearestHorseOfKind(KIND_WARHORSE, x, y, halfSize);
}

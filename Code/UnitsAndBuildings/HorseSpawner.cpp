// The horse spawner: placement at level start, respawns and the reaction
// pass of the idle wild animals.
#include "UnitsAndBuildings/HorseSpawner.h"

#include <cstring>

#include "Data/DatLoader.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/RegionMatrix.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr uint32_t kSpawnFadeMs = 2000;
constexpr uint32_t kReactionMs = 2000;
constexpr int32_t kAmbient = HORSE_SPAWNER_AMBIENT_COUNT;

// The spawner's record, in the order of its fields.
struct SpawnerState
{
    // The counts rise with each placed animal, fall through OnHorseRemoved and OnAmbientRemoved,
    // and are rebuilt by RespawnHorses. The targets are set by Populate and then stay fixed. The
    // record is cleared with memset and copied as words for saved games, so keep the fields plain
    // four-byte values: a new field, a new order or another kAmbient changes what a saved game's
    // words mean.
    int32_t horses, horseTarget, herd, herdTarget;
    int32_t placed[kAmbient], targets[kAmbient];
    int32_t markers, horseMarkers, herdMarkers;
    int32_t markersPerIndex[kAmbient];
    uint32_t horseTimer, secondTimer;
    uint32_t indexTimers[kAmbient];
    uint32_t reactionTimer;
};

SpawnerState sSpawner;
// Kept outside the record, so it is not among the saved words, and Populate leaves it alone.
uint32_t sSpawnerStepTime = 0;

bool ValidIndex(int32_t i)
{
    return i >= 0 && i < kAmbient;
}

// The horse setting's factor on the wild-horse markers' counts.
float HorseSettingFactor()
{
    switch (gGameSetup.m_OptionCE) {
    case 0:
        return 0.0f;
    case 1:
        return 0.5f;
    case 2:
        return 1.0f;
    case 3:
        return 1.5f;
    default:
        return 1.0f;
    }
}

// Each live horse marker, in the static objects' list order.
template <typename Visit>
void ForEachMarker(Visit visit)
{
    // Both passes of PickMarker rely on this giving the same markers in the same order while
    // nothing changes between them.
    if (!StaticObjectManager::IsInitialised())
        return;
    Z_List<StaticObject*>::Node* node = nullptr;
    for (StaticObject* o = StaticObjectManager::GetFirst(&node); o != nullptr; o = StaticObjectManager::GetNext(&node))
        if (o->IsKind66() && !o->IsDestroyed())
            visit(o);
}

// A unit of the kind for the neutral player at the point; with fade set it
// fades in over two seconds.
Unit* SpawnAnimal(int32_t kind, const Z_Vector& at, int32_t fade, uint32_t now)
{
    Unit* u = UnitManager::CreateUnit(kind, UNIT_NEUTRAL_OWNER, at, 0.0f);
    if (u != nullptr && fade)
        u->StartFadeIn(kSpawnFadeMs, now);
    return u;
}

uint32_t Elapsed(uint32_t now, uint32_t since)
{
    // Unsigned subtraction stays right when the clock wraps: since 0xFFFFFFFB and now 5 give 10.
    return now - since;
}

// Step 1 of the update: the wild and herd horses. 0 ends the whole update.
int32_t RespawnHorses(uint32_t now)
{
    const int32_t seconds = UnitKindData::GetHorseRespawnInterval();
    // An interval of zero or less becomes 0, which passes as soon as one millisecond has gone by,
    // since the test below is strict.
    const uint32_t interval = seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0u;
    if (Elapsed(now, sSpawner.horseTimer) <= interval)
        return 1;
    // The counts are taken afresh from the units that exist, so any drift from the running
    // increments and decrements ends here. The placed counts are renewed too, although the
    // creatures have their own timers, because RespawnCreatures compares them with the targets
    // later in the same turn.
    sSpawner.horses = 0;
    sSpawner.herd = 0;
    for (int32_t i = 0; i < kAmbient; ++i)
        sSpawner.placed[i] = 0;
    // Animals are summed over all player slots, not just the neutral player's, so one that has
    // changed hands still counts towards the population wherever those player counts include it.
    for (int32_t p = 0; p < UNIT_PLAYER_COUNT; ++p) {
        const Player* player = PlayerManager::GetPlayer(p);
        if (player == nullptr)
            continue;
        sSpawner.horses += static_cast<int32_t>(player->GetHorseAndWildHorseCount());
        sSpawner.herd += static_cast<int32_t>(player->GetCreatureCount());
        for (int32_t i = 0; i < kAmbient; ++i) {
            const int32_t kind = HorseSpawner::AmbientKind(i);
            if (kind >= 0)
                sSpawner.placed[i] += static_cast<int32_t>(UnitManager::CountUnitsOfKind(p, kind));
        }
    }
    const struct
    {
        // A pointer, so that the increment in the loop below reaches the record itself.
        int32_t* count;
        int32_t target;
        int32_t kind;
    } groups[] = {{&sSpawner.horses, sSpawner.horseTarget, KIND_WILD_HORSE},
                  {&sSpawner.herd, sSpawner.herdTarget, KIND_HERD_HORSE}};
    // Each pass adds at most one animal per group: with 3 wild horses and a target of 6, refilling
    // takes three intervals.
    for (const auto& g : groups) {
        if (*g.count >= g.target)
            continue;
        const StaticObject* marker = HorseSpawner::PickMarker(g.kind);
        Z_Vector at;
        // A failure here leaves the timer as it is. When the wild horses fail, the next turn
        // therefore tries again with new draws instead of waiting out another interval.
        if (marker == nullptr || !HorseSpawner::PlaceNear(marker, at))
            return 0;
        ++*g.count;
        sSpawner.horseTimer = now;
        SpawnAnimal(g.kind, at, 1, now);
    }
    // Also restarts the wait when both groups were full, so the recount runs once per interval and
    // not every turn.
    sSpawner.horseTimer = now;
    return 1;
}

// Step 2: the creatures of each ambient-life row with a respawn time. 0
// ends the whole update.
int32_t RespawnCreatures(uint32_t now)
{
    for (int32_t i = 0; i < kAmbient; ++i) {
        const DatAmbientLifeRow* row = UnitKindData::GetAmbientLifeRow(i);
        if (row == nullptr)
            continue;
        // A respawn time of -1 means the row's creatures are never replaced.
        const int32_t respawn = UnitKindData::GetCreatureRespawnSeconds(row);
        if (respawn == -1)
            continue;
        const float jitter = static_cast<float>(UnitKindData::GetCreatureRespawnJitter(row));
        // Drawn before the time test, so each respawning row reached takes one number from
        // gHorseRand every turn, due or not. Moving the draw behind the test would change every
        // later draw from that generator.
        const float j = gHorseRand.NextFloat(-jitter, jitter);
        // The jitter is cut to whole seconds towards zero: a respawn time of 60 with j = -7.8
        // gives (-7 + 60) * 1000 = 53000 ms. The sum is signed and 64 bits wide, so a jitter
        // larger than the respawn time gives a negative wait, which has always run out, instead of
        // a huge unsigned one.
        const int64_t wait = (static_cast<int64_t>(static_cast<int32_t>(j)) + respawn) * 1000;
        if (static_cast<int64_t>(Elapsed(now, sSpawner.indexTimers[i])) <= wait)
            continue;
        // A full row restarts its timer, so a creature lost later waits for the rest of the
        // running interval and does not reappear at once.
        if (sSpawner.placed[i] >= sSpawner.targets[i]) {
            sSpawner.indexTimers[i] = now;
            continue;
        }
        const int32_t kind = UnitKindData::GetCreatureKind(row);
        const StaticObject* marker = HorseSpawner::PickMarker(HorseSpawner::MarkerTypeOfKind(kind));
        Z_Vector at;
        if (marker == nullptr || !HorseSpawner::PlaceNear(marker, at))
            return 0;
        ++sSpawner.placed[i];
        sSpawner.indexTimers[i] = now;
        SpawnAnimal(kind, at, 1, now);
    }
    return 1;
}

// Step 3: every idle or moving wild animal, and those in their own base
// orders, looks around.
void ReactionPass()
{
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        const int32_t order = u->GetCurrentOrderKind();
        const int32_t kind = u->m_Kind;
        const bool creature = u->IsMountedType() || u->m_IsAmbient;
        // The two horse kinds are tested before the general creature case, so they get their own
        // reaction even if they also count as creatures. Under the later orders each horse kind
        // reacts only in its own one, and a unit with an order not named here is left undisturbed.
        if (order == ORDER_IDLE || order == ORDER_MOVE) {
            if (kind == KIND_WILD_HORSE)
                u->ReactToThreat();
            else if (kind == KIND_HERD_HORSE)
                u->ReactAsWildHorse();
            else if (creature)
                u->ReactAsAmbient();
        } else if (order == ORDER_ROAM) {
            if (creature)
                u->ReactAsAmbient();
        } else if (order == ORDER_HORSE && kind == KIND_WILD_HORSE) {
            u->ReactToThreat();
        } else if (order == ORDER_FOLLOWER && kind == KIND_HERD_HORSE) {
            u->ReactAsWildHorse();
        }
    }
}

}  // namespace

void HorseSpawner::Reset()
{
    std::memset(&sSpawner, 0, sizeof sSpawner);
    sSpawnerStepTime = 0;
}

std::vector<uint32_t> HorseSpawner::GetStateWords()
{
    static_assert(sizeof(SpawnerState) % 4 == 0, "the spawner's record is made of words");
    std::vector<uint32_t> words(sizeof(SpawnerState) / 4);
    std::memcpy(words.data(), &sSpawner, sizeof(SpawnerState));
    return words;
}

bool HorseSpawner::SetStateWords(const std::vector<uint32_t>& words)
{
    // Words from a record of another size are refused before anything is written; for the present
    // layout the count is 122.
    if (words.size() != sizeof(SpawnerState) / 4)
        return false;
    // This replaces the counts, targets and timers together. Populate must not run afterwards, as
    // it would clear them and place the animals a second time.
    std::memcpy(&sSpawner, words.data(), sizeof(SpawnerState));
    return true;
}

void HorseSpawner::Populate()
{
    // Cleared first because everything below adds to the record, so old targets would otherwise be
    // summed with the new ones.
    std::memset(&sSpawner, 0, sizeof sSpawner);
    const float k = HorseSettingFactor();
    const uint32_t now = gGameClock.GetGameTime();
    ForEachMarker([k, now](StaticObject* m) {
        ++sSpawner.markers;
        const int32_t type = m->m_MarkerType;
        Z_Vector at;
        if (type == HORSE_MARKER_WILD) {
            ++sSpawner.horseMarkers;
            // Truncated for each marker separately: a count of 5 at factor 0.5 gives 2, so two
            // such markers give 4 and not 5. The setting scales only the wild horses; herd horses
            // and creatures use their marker's count as it is.
            const int32_t n = static_cast<int32_t>(static_cast<float>(m->m_MarkerCount) * k);
            // The target grows by the full number even when some placements fail below. The
            // shortfall then remains as a difference between count and target, which the respawn
            // step fills later.
            sSpawner.horseTarget += n;
            for (int32_t c = 0; c < n; ++c)
                if (PlaceNear(m, at)) {
                    ++sSpawner.horses;
                    SpawnAnimal(KIND_WILD_HORSE, at, 0, now);
                }
        } else if (type == HORSE_MARKER_HERD) {
            ++sSpawner.herdMarkers;
            sSpawner.herdTarget += m->m_MarkerCount;
            for (int32_t c = 0; c < m->m_MarkerCount; ++c)
                if (PlaceNear(m, at)) {
                    ++sSpawner.herd;
                    SpawnAnimal(KIND_HERD_HORSE, at, 0, now);
                }
        } else {
            const int32_t i = AmbientIndexOfType(type);
            // AmbientIndexOfType can return -1 or an index beyond the arrays. The return leaves
            // only this marker's visit, and the walk goes on with the next one.
            if (!ValidIndex(i))
                return;
            ++sSpawner.markersPerIndex[i];
            sSpawner.targets[i] += m->m_MarkerCount;
            const int32_t kind = AmbientKind(i);
            for (int32_t c = 0; c < m->m_MarkerCount; ++c)
                if (PlaceNear(m, at)) {
                    ++sSpawner.placed[i];
                    SpawnAnimal(kind, at, 0, now);
                }
        }
    });
    // Starting every timer at the present time makes the first respawns and reactions wait a full
    // interval after the level start.
    sSpawner.horseTimer = sSpawner.secondTimer = sSpawner.reactionTimer = now;
    for (uint32_t& t : sSpawner.indexTimers)
        t = now;
}

void HorseSpawner::Update(uint32_t gameTime)
{
    sSpawnerStepTime = gameTime;
    // The order matters: RespawnHorses may renew the placed counts that RespawnCreatures reads. If
    // either returns 0, the reactions are skipped for this turn as well, and their timer stays
    // due.
    if (!RespawnHorses(gameTime) || !RespawnCreatures(gameTime))
        return;
    if (Elapsed(gameTime, sSpawner.reactionTimer) > kReactionMs) {
        // Set to the actual time, not moved on by 2000, so a late turn shifts the following passes
        // and never causes several to catch up.
        sSpawner.reactionTimer = gameTime;
        ReactionPass();
    }
}

uint32_t HorseSpawner::GetStepTime()
{
    return sSpawnerStepTime;
}

int32_t HorseSpawner::AmbientIndexOfType(int32_t type)
{
    const void* row = type >= 0 ? gDatLoader.FindRow(DAT_Creatures, type) : nullptr;
    if (row == nullptr)
        return -1;
    const int32_t index = static_cast<int32_t>(static_cast<const DatCreaturesRow*>(row)->ambientLifeIndex);
    // Every negative index becomes -1, but there is no upper check here; callers that index the
    // arrays must use ValidIndex.
    return index >= 0 ? index : -1;
}

int32_t HorseSpawner::AmbientKind(int32_t index)
{
    const DatAmbientLifeRow* row = ValidIndex(index) ? UnitKindData::GetAmbientLifeRow(index) : nullptr;
    return row != nullptr ? UnitKindData::GetCreatureKind(row) : -1;
}

int32_t HorseSpawner::MarkerTypeOfKind(int32_t kind)
{
    if (kind == KIND_WARHORSE || kind == KIND_WILD_HORSE)
        return HORSE_MARKER_WILD;
    if (kind == KIND_HERD_HORSE)
        return HORSE_MARKER_HERD;
    return ::MountIndexOfKind(kind);
}

void HorseSpawner::OnHorseRemoved()
{
    // RespawnHorses recounts before it compares, so this mainly keeps GetHorseCount and the saved
    // words right between recounts.
    --sSpawner.horses;
}

void HorseSpawner::OnAmbientRemoved(int32_t type)
{
    if (type < HORSE_MARKER_FIRST_MOUNT || type > HORSE_MARKER_LAST_MOUNT)
        return;
    const int32_t i = AmbientIndexOfType(type);
    // Unlike the horse count, this one is compared directly by RespawnCreatures between recounts,
    // so a missed call would delay the replacement until the next recount.
    if (ValidIndex(i))
        --sSpawner.placed[i];
}

StaticObject* HorseSpawner::PickMarker(int32_t kindOrType)
{
    // Kinds and types share one parameter, and the kinds are tested first: 81 becomes type 0, 82
    // becomes type 11, 14 stays 14, and 5 gives null.
    int32_t type = kindOrType;
    if (kindOrType == KIND_WARHORSE || kindOrType == KIND_WILD_HORSE)
        type = HORSE_MARKER_WILD;
    else if (kindOrType == KIND_HERD_HORSE)
        type = HORSE_MARKER_HERD;
    else if (kindOrType < HORSE_MARKER_HERD)
        return nullptr;
    int32_t n = 0;
    ForEachMarker([&n, type](StaticObject* m) { n += m->m_MarkerType == type ? 1 : 0; });
    if (n == 0)
        return nullptr;
    // Drawn only when a marker matches, so an empty result takes nothing from the generator.
    int32_t pick = gHorseRand.NextRange(0, n - 1);
    StaticObject* chosen = nullptr;
    ForEachMarker([&pick, &chosen, type](StaticObject* m) {
        // The type is tested first, so only matching markers count pick down. With three matches
        // and a pick of 1, the first sees 1, the second sees 0 and is chosen, and the third sees
        // -1.
        if (m->m_MarkerType == type && pick-- == 0)
            chosen = m;
    });
    return chosen;
}

namespace {
// The filter for the index search: the same conditions as ForEachMarker plus the type, which
// arrives through the user pointer.
int32_t AcceptsMarkerOfType(uint32_t index, void* user)
{
    const StaticObject* o = StaticObjectManager::GetObject(index);
    return (o != nullptr && o->IsKind66() && !o->IsDestroyed() && o->m_MarkerType == *static_cast<int32_t*>(user)) ? 1
                                                                                                                   : 0;
}
}  // namespace

StaticObject* HorseSpawner::FindNearestMarker(int32_t type, float x, float y)
{
    if (!gStaticObjectIndex.IsBuilt() || !StaticObjectManager::IsInitialised())
        return nullptr;
    const uint32_t found = gStaticObjectIndex.FindNearest(AcceptsMarkerOfType, &type, x, y);
    return found == StaticObjectIndex::NONE ? nullptr : StaticObjectManager::GetObject(found);
}

int32_t HorseSpawner::PlaceNear(const StaticObject* marker, Z_Vector& out)
{
    const Terrain* terrain = gLevel.GetTerrain();
    if (marker == nullptr || terrain == nullptr)
        return 0;
    // Angle and distance are drawn before any test of the point, so a refused point uses up two
    // numbers as well. There is no second try in here; the caller decides whether to call again.
    const float degrees = gHorseRand.NextFloat(0.0f, 360.0f);
    const float angle = degrees * 3.14159265358979f / 180.0f;
    // The scatter radius sits in the upper 16 bits of the marker value: 0x00140000 gives 20.
    // Anything below 1 is raised to 1.
    int32_t radius = marker->m_MarkerValue >> 16;
    radius = radius >= 1 ? radius : 1;
    // Even along the radius, not over the area, so animals gather more densely near the marker.
    const float distance = gHorseRand.NextFloat(0.0f, static_cast<float>(radius));
    Z_Vector p(marker->m_Position.x + Z_CosF(angle) * distance, marker->m_Position.y + Z_SinF(angle) * distance,
               marker->m_Position.z);

    const float w = static_cast<float>(terrain->GetWorldWidth());
    const float h = static_cast<float>(terrain->GetWorldHeight());
    // Must come before the conversion to unsigned cell numbers. Written as a negated condition, it
    // also refuses a point that is not a number.
    if (!(p.x > 0.0f && p.x < w && p.y > 0.0f && p.y < h))
        return 0;
    uint32_t column = 0, row = 0;
    Terrain::WorldToCell(p.x, p.y, &column, &row);
    if (column < 2 || row < 2 || column > terrain->GetCellsAcross() - 2 || row > terrain->GetCellsDown() - 2)
        return 0;

    const int32_t type = marker->m_MarkerType;
    // Only types above 11 have a creature row here. For both horse types it stays null, so they
    // always take the placement tests and get no height offset.
    const DatAmbientLifeRow* creature =
        type > HORSE_MARKER_HERD ? UnitKindData::GetAmbientLifeRow(AmbientIndexOfType(type)) : nullptr;
    const int32_t noTest = creature != nullptr && UnitKindData::CreatureSkipsPlacementTest(creature) ? 1 : 0;
    const RegionMatrix* walkers = gLevel.GetPathingCategoryObject(3);
    // The bounds are checked before Test, and a missing matrix or a cell outside it counts as
    // impassable. Only a creature that skips the placement test can still be placed there.
    const int32_t passable = walkers != nullptr && column < walkers->GetStride() && row < walkers->GetSecondDimension()
                                 ? walkers->Test(column, row)
                                 : 0;
    if (!passable && !noTest)
        return 0;

    p.z = terrain->GetHeight(p.x, p.y);
    if (creature != nullptr && UnitKindData::GetCreatureHeightOffset(creature) != 0.0f) {
        const float jitter = UnitKindData::GetCreatureHeightJitter(creature);
        // A zero jitter still gets a small range: an offset of 5 puts the creature between 4.99
        // and 5.01 above the ground. With a zero offset the whole step is skipped and no number is
        // drawn.
        const float j = jitter != 0.0f ? jitter : 0.01f;
        p.z += UnitKindData::GetCreatureHeightOffset(creature) + gHorseRand.NextFloat(-j, j);
    }
    if (!noTest) {
        Z_Vector spot = p;
        // No unit is passed, so the search looks only for room for a body of radius 4, not for
        // passable or reachable ground. The spot may lie up to 35 away and thus outside the
        // scatter radius. If none is found, the first point is kept and the placement still
        // succeeds.
        if (FindFreeSpot(p, 4.0f, &spot, nullptr, 35.0f, nullptr, 0, 0))
            p = Z_Vector(spot.x, spot.y, p.z);
    }
    // Written only on success, so callers must not read the point after a 0.
    out = p;
    return 1;
}

int32_t HorseSpawner::GetHorseCount()
{
    return sSpawner.horses;
}
int32_t HorseSpawner::GetHorseTarget()
{
    return sSpawner.horseTarget;
}
int32_t HorseSpawner::GetHerdCount()
{
    return sSpawner.herd;
}
int32_t HorseSpawner::GetHerdTarget()
{
    return sSpawner.herdTarget;
}
int32_t HorseSpawner::GetPlacedCount(int32_t index)
{
    // An index outside the table answers 0 instead of reading past the array; GetTarget and
    // GetMarkersOfIndex do the same.
    return ValidIndex(index) ? sSpawner.placed[index] : 0;
}
int32_t HorseSpawner::GetTarget(int32_t index)
{
    return ValidIndex(index) ? sSpawner.targets[index] : 0;
}
int32_t HorseSpawner::GetMarkerCount()
{
    return sSpawner.markers;
}
int32_t HorseSpawner::GetHorseMarkerCount()
{
    return sSpawner.horseMarkers;
}
int32_t HorseSpawner::GetHerdMarkerCount()
{
    return sSpawner.herdMarkers;
}
int32_t HorseSpawner::GetMarkersOfIndex(int32_t index)
{
    return ValidIndex(index) ? sSpawner.markersPerIndex[index] : 0;
}

// The paths section and the pathing-group section of a saved game, read
// before the units, whose movement records name their path and group by id.
#include "SaveGame/SavePaths.h"

#include <vector>

#include "SaveGame/SaveGameRecordBytes.h"
#include "SaveGame/SaveGameStream.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/SavedIdRuns.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_List.h"

namespace {

// Carries the paths and the pathing groups between the saved game and their pools. Reading only
// checks the sections and stages them in the file-level vectors below; the pools change when apply
// runs. Apply gives the pool's loader one block of bytes: the pool record if one was read,
// otherwise an equal form built from the staged entries. Each load therefore goes read, apply,
// discard, and discard must come before the next load because the staging is shared.
constexpr int32_t kPathsVersion = 100;
constexpr int32_t kGroupsVersion = 100;
// Bytes one node takes in the section: three vectors of 12 and two words of 4, 36 + 8 = 44.
constexpr uint32_t kPathNodeBytes = 44;

// Filled from the section's node fields: direction is the heading, second the travel direction,
// point the position, word1 the detour and word2 the corner-blocked value.
struct StagedNode
{
    Z_Vector direction, second, point;
    uint32_t word1 = 0, word2 = 0;
};
struct StagedPath
{
    uint32_t id = 0;
    std::vector<StagedNode> nodes;
};
struct StagedGroup
{
    uint32_t id = 0;
    float speed = 0.0f;
    Z_Vector centre;
    std::vector<uint32_t> members;
};

std::vector<StagedPath> sPaths;
std::vector<uint8_t> sPathsRecord;
// Chooses the source in ApplyPathsSection. ReadPathsSection leaves it alone, so without a discard
// a record from an earlier load would win over newly staged paths.
bool sHasPathsRecord = false;
std::vector<StagedGroup> sGroups;
std::vector<uint8_t> sGroupsRecord;
bool sHasGroupsRecord = false;

// A list of pool ids as runs, as the pools' own records keep them.
void WriteIdRunsTo(SaveGameWriter& w, const uint32_t* ids, uint32_t count)
{
    int32_t step = 1;
    uint32_t runs = 0;
    // The number of runs goes ahead of the runs, so the list is walked once to count and again to
    // write. An empty list writes just a zero.
    for (uint32_t i = 0; i < count; i = IdRunEnd(ids, count, i, &step))
        ++runs;
    w.U32(runs);
    for (uint32_t i = 0; i < count;) {
        const uint32_t j = IdRunEnd(ids, count, i, &step);
        w.U32(ids[i]);
        // The end index is one past the run, so a run from index 2 to end 6 is written with length
        // 4.
        w.U32(j - i);
        w.I32(step);
        i = j;
    }
}

// The pool's own form of the staged paths (when the file had no record of
// the pool itself): every other path free, in id order.
std::vector<uint8_t> PathPoolRecord()
{
    SaveGameWriter w;
    w.U32(100);
    w.U32(static_cast<uint32_t>(sPaths.size()));
    std::vector<uint8_t> used(PATH_POOL_SIZE, 0);
    for (const StagedPath& p : sPaths) {
        // Indexes without a check: ReadPathsSection has already refused ids outside the pool.
        used[p.id] = 1;
        w.U32(p.id);
        w.I32(0);  // the game's shared planner
        w.U32(static_cast<uint32_t>(p.nodes.size()));
        for (const StagedNode& n : p.nodes) {
            // The pool's form puts the point first and the two words last, unlike the section, so
            // this order must not be copied from ReadPathsSection.
            w.Vec3(n.point);
            w.Vec3(n.direction);
            w.Vec3(n.second);
            w.U32(n.word1);
            w.U32(n.word2);
        }
    }
    std::vector<uint32_t> free;
    for (uint32_t id = 0; id < PATH_POOL_SIZE; ++id)
        if (!used[id])
            free.push_back(id);
    WriteIdRunsTo(w, free.data(), static_cast<uint32_t>(free.size()));
    w.Flush();
    return w.Bytes();
}

// The same for the staged groups: the other groups free, highest id first
// (the order of a fresh pool).
std::vector<uint8_t> GroupPoolRecord()
{
    SaveGameWriter w;
    w.U32(100);
    w.U32(static_cast<uint32_t>(sGroups.size()));
    std::vector<uint8_t> used(PATHING_GROUP_COUNT, 0);
    for (const StagedGroup& g : sGroups) {
        used[g.id] = 1;
        w.U32(g.id);
        w.U32(100);
        w.F32(g.speed);
        w.Vec3(g.centre);
        w.U32(static_cast<uint32_t>(g.members.size()));
        for (uint32_t m : g.members)
            w.U32(m);
    }
    std::vector<uint32_t> free;
    // Counts from one above the id, because an unsigned id counted down to 0 would wrap. With four
    // groups and group 1 in use, the list is 3, 2, 0.
    for (uint32_t id = PATHING_GROUP_COUNT; id > 0; --id)
        if (!used[id - 1])
            free.push_back(id - 1);
    WriteIdRunsTo(w, free.data(), static_cast<uint32_t>(free.size()));
    w.Flush();
    return w.Bytes();
}

}  // namespace

// --- Paths ---------------------------------------------------------------------------------

bool WritePathsSection(SaveGameWriter& out)
{
    std::vector<const Path*> used;
    for (uint32_t id = 0; id < PATH_POOL_SIZE; ++id)
        if (const Path* p = FindUsedPath(id))
            used.push_back(p);
    out.Marker();
    out.I32(kPathsVersion);
    out.U32(static_cast<uint32_t>(used.size()));
    for (const Path* p : used) {
        out.U32(p->GetId());
        // Loading takes exactly this many nodes, so the number has to match what the walk from the
        // current node writes.
        out.U32(p->GetNodeCount());
        for (const PathNode* n = p->GetCurrentNode(); n != nullptr; n = n->m_Next) {
            out.Vec3(n->m_Heading);
            out.U32(n->m_Detour);
            out.U32(n->m_CornerBlocked);
            out.Vec3(n->m_TravelDirection);
            out.Vec3(n->m_Position);
        }
    }
    return out.Ok();
}

bool ReadPathsSection(SaveGameReader& in)
{
    sPaths.clear();
    if (!in.Marker() || in.Version({kPathsVersion}, "AIManager load failed: bad version number") == 0)
        return false;
    const uint32_t n = in.Count(PATH_POOL_SIZE, 8);
    // The product is made in 64 bits so that it can't overflow, and is charged before the resize
    // so that a refused amount allocates nothing.
    if (!in.Charge(uint64_t(n) * sizeof(StagedPath)))
        return false;
    sPaths.resize(n);
    std::vector<uint8_t> seen(PATH_POOL_SIZE, 0);
    uint32_t nodes = 0;
    for (StagedPath& p : sPaths) {
        p.id = in.U32();
        // A repeated id would put two paths in one pool slot, so it fails the load just as an id
        // past the end does.
        if (in.Ok() && (p.id >= PATH_POOL_SIZE || seen[p.id]))
            return in.Fail("a path id is out of the pool or named twice");
        seen[p.id] = 1;
        // All paths share one node pool, so each count is limited to what earlier paths left:
        // after paths of 30 and 12 nodes, the pool size less 42.
        const uint32_t k = in.Count(PATH_NODE_POOL_SIZE - nodes, kPathNodeBytes);
        nodes += k;
        if (!in.Charge(uint64_t(k) * sizeof(StagedNode)))
            return false;
        p.nodes.resize(k);
        for (StagedNode& node : p.nodes) {
            in.Vec3(node.direction);
            node.word1 = in.U32();
            node.word2 = in.U32();
            in.Vec3(node.second);
            in.Vec3(node.point);
        }
        if (!in.Ok())
            return false;
    }
    return in.Ok();
}

bool WritePathsRecord(SaveGameWriter& out)
{
    return WriteRecordBytes(out, [](Z_File& f) { return SavePathSection(f) != 0; });
}

bool ReadPathsRecord(SaveGameReader& in)
{
    // A failed read also clears the flag, so apply then falls back on the staged paths.
    sHasPathsRecord = ReadRecordBytes(in, sPathsRecord);
    return sHasPathsRecord;
}

bool ApplyPathsSection()
{
    // The record is preferred because it holds the pool's own state, while the built form can only
    // list the free paths in id order.
    const std::vector<uint8_t> record = sHasPathsRecord ? sPathsRecord : PathPoolRecord();
    return ApplyRecordBytes(record, [](Z_File& f) { return LoadPathSection(f) != 0; });
}

void DiscardPathsSection()
{
    sPaths.clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory back too.
    sPaths.shrink_to_fit();
    sPathsRecord.clear();
    sPathsRecord.shrink_to_fit();
    sHasPathsRecord = false;
}

// --- Pathing groups ------------------------------------------------------------------------

bool WriteGroupsSection(SaveGameWriter& out)
{
    out.Marker();
    out.I32(kGroupsVersion);
    std::vector<const PathingGroup*> used;
    for (uint32_t id = 0; id < PATHING_GROUP_COUNT; ++id)
        if (const PathingGroup* g = PathingGroupManager::FindById(id))
            used.push_back(g);
    // In the manager's used-list order: the record of the pool keeps it, the
    // section lists the groups by id.
    out.U32(static_cast<uint32_t>(used.size()));
    for (const PathingGroup* g : used) {
        out.U32(g->m_Id);
        out.Marker();
        out.I32(kGroupsVersion);
        out.F32(g->m_Speed);
        out.Vec3(g->m_Centre);
        out.U32(g->GetMemberCount());
        for (const Z_List<uint32_t>::Node* m = g->m_Members.GetHead(); m != nullptr; m = m->Next())
            out.U32(m->Data());
    }
    return out.Ok();
}

bool ReadGroupsSection(SaveGameReader& in)
{
    sGroups.clear();
    if (!in.Marker() || in.Version({kGroupsVersion}, "PathingGroupManager load failed: bad version number") == 0)
        return false;
    const uint32_t n = in.Count(PATHING_GROUP_COUNT, 4 + 5 + 4 + 16 + 4);
    if (!in.Charge(uint64_t(n) * sizeof(StagedGroup)))
        return false;
    sGroups.resize(n);
    std::vector<uint8_t> seen(PATHING_GROUP_COUNT, 0);
    uint32_t members = 0;
    for (StagedGroup& g : sGroups) {
        g.id = in.U32();
        if (in.Ok() && (g.id >= PATHING_GROUP_COUNT || seen[g.id]))
            return in.Fail("a pathing-group id is out of the pool or named twice");
        seen[g.id] = 1;
        // Every group carries its own marker and version besides those of the section.
        if (!in.Marker() || in.Version({kGroupsVersion}, "PathingGroup load failed: bad version number") == 0)
            return false;
        g.speed = in.F32Raw();
        in.Vec3(g.centre);
        // The limit is on the members of all groups together, so the total can't pass the unit
        // pool's capacity.
        const uint32_t k = in.Count(UNIT_POOL_CAPACITY - members, 4);
        members += k;
        if (!in.Charge(uint64_t(k) * 4))
            return false;
        g.members.resize(k);
        for (uint32_t& m : g.members) {
            m = in.U32();
            // Members are stored as 32-bit words but must fit a 16-bit handle: 65535 passes and
            // 65536 fails.
            if (in.Ok() && m > 0xFFFF)
                return in.Fail("a pathing-group member is not a handle");
        }
        if (!in.Ok())
            return false;
    }
    return in.Ok();
}

bool WriteGroupsRecord(SaveGameWriter& out)
{
    return WriteRecordBytes(out, [](Z_File& f) { return PathingGroupManager::SaveSection(f) != 0; });
}

bool ReadGroupsRecord(SaveGameReader& in)
{
    sHasGroupsRecord = ReadRecordBytes(in, sGroupsRecord);
    return sHasGroupsRecord;
}

bool ApplyGroupsSection()
{
    // As with the paths, the staged groups are used only without a record, and their free list
    // then has a fresh pool's order.
    const std::vector<uint8_t> record = sHasGroupsRecord ? sGroupsRecord : GroupPoolRecord();
    return ApplyRecordBytes(record, [](Z_File& f) { return PathingGroupManager::LoadSection(f) != 0; });
}

void DiscardGroupsSection()
{
    sGroups.clear();
    sGroups.shrink_to_fit();
    sGroupsRecord.clear();
    sGroupsRecord.shrink_to_fit();
    // Must be reset along with the bytes, or the next apply would hand the loader an empty record
    // instead of the staged groups.
    sHasGroupsRecord = false;
}

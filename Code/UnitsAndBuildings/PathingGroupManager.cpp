/*
 * Forms, paces, recycles and saves the groups in which selected units walk. FormGroups takes a
 * group off the free list, fills it by spreading outward from one unit to its neighbours, then
 * measures the centre and offsets. Update runs each turn: it starts pending orders, works out the
 * speed and returns groups of fewer than two members to the free list. Membership is held twice,
 * as a handle in the group and a pointer in the unit, and UpdateSpeed drops entries where the two
 * disagree. The free list's order decides which group is taken next and the used list's order
 * enters the checksum, so saving keeps both.
 */
#include "UnitsAndBuildings/PathingGroupManager.h"

#include <cmath>
#include <cstring>

#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/SavedIdRuns.h"
#include "z_standard/Z_File.h"

namespace {

// One array owns the groups and the two lists only point into it. A group's m_Id is its index
// here, which loading relies on.
PathingGroup* sGroupPool = nullptr;
Z_List<PathingGroup*> sFreeGroups;
Z_List<PathingGroup*> sUsedGroups;
// Units gathered while one group forms.
Z_List<Unit*> sFormWork;
// 1 from Init to Free. Functions that use the lists return early while it is 0.
int32_t sGroupsLive = 0;

// A unit that may join a group being formed.
bool PgmCanJoin(Unit* u)
{
    // The group test is what keeps a unit from being gathered twice while FormGroups runs, since
    // AddUnit sets that pointer.
    return u != nullptr && !u->IsDead() && !u->m_InBuilding && u->m_pPathingGroup == nullptr &&
           !u->IsBadlyWounded();
}

// Linear scan that lets FormGroups queue a unit once even when it stands near several members.
bool PgmOnWorkList(const Unit* u)
{
    for (Z_List<Unit*>::Node* n = sFormWork.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == u)
            return true;
    return false;
}

// The sum is rotated left by five bits before each value is mixed in, so the order of the values
// matters. The fixed addend makes a value of 0 change the sum too.
uint32_t PgmFold(uint32_t sum, uint32_t value) { return (sum << 5 | sum >> 27) ^ (value + 0x9E3779B9u); }

}  // namespace

// --- PathingGroup ------------------------------------------------------------

PathingGroup::PathingGroup() { m_Members.Init(16, 16); }

// Walks from the head on each call, so visiting every member by index takes quadratic time.
uint16_t PathingGroup::GetMemberHandle(uint32_t index) const
{
    Z_List<uint32_t>::Node* n = m_Members.GetHead();
    for (uint32_t i = 0; n != nullptr && i < index; ++i)
        n = n->Next();
    return n != nullptr ? static_cast<uint16_t>(n->Data()) : 0xFFFF;
}

// The recursion gives a mounted unit two entries, rider first, and both count in GetMemberCount. A
// badly wounded mount is not added, and UpdateSpeed then drops its rider as well, because it wants
// both links to point here.
void PathingGroup::AddUnit(Unit* unit)
{
    if (unit == nullptr || unit->IsBadlyWounded())
        return;
    m_Members.AddTail(unit->GetHandle());
    unit->m_GroupArrived = 0;
    unit->m_pPathingGroup = this;
    if (unit->m_pMount != nullptr)
        AddUnit(unit->m_pMount);
}

void PathingGroup::ComputeOffsets()
{
    // Two passes are needed because the offsets depend on the finished centre. Members at x 10 and
    // 20 give a centre of 15 and offsets of -5 and 5. Handles that no longer resolve are left out
    // of both passes.
    Z_Vector sum(0, 0, 0);
    uint32_t count = 0;
    for (Z_List<uint32_t>::Node* n = m_Members.GetHead(); n != nullptr; n = n->Next())
        if (Unit* u = GetObjectByHandle(static_cast<uint16_t>(n->Data()), 0)) {
            sum += u->m_Position;
            ++count;
        }
    // With nobody to average, the previous centre stays and the division by zero is avoided.
    if (count == 0)
        return;
    const float inv = 1.0f / static_cast<float>(count);
    m_Centre = Z_Vector(sum.x * inv, sum.y * inv, sum.z * inv);
    for (Z_List<uint32_t>::Node* n = m_Members.GetHead(); n != nullptr; n = n->Next())
        if (Unit* u = GetObjectByHandle(static_cast<uint16_t>(n->Data()), 0)) {
            u->m_FormationOffset = Z_Vector(u->m_Position.x - m_Centre.x, u->m_Position.y - m_Centre.y, 0.0f);
            u->m_GroupPos = Z_Vector(u->m_Position.x, u->m_Position.y, 0.0f);
            u->m_GroupHeading = 0.0f;
        }
}

void PathingGroup::DissolveIfGoalInside(float x, float y)
{
    // Distances stay squared throughout. This reads the centre and the members' group positions,
    // so ComputeOffsets has to run first.
    float spread = 0.0f;
    for (Z_List<uint32_t>::Node* n = m_Members.GetHead(); n != nullptr; n = n->Next())
        if (Unit* u = GetObjectByHandle(static_cast<uint16_t>(n->Data()), 0)) {
            const float dx = u->m_GroupPos.x - m_Centre.x, dy = u->m_GroupPos.y - m_Centre.y;
            const float d2 = dx * dx + dy * dy;
            if (d2 > spread)
                spread = d2;
        }
    const float gx = x - m_Centre.x, gy = y - m_Centre.y;
    // A tie empties the group: with the farthest member 10 away the spread is 100, and a goal
    // offset by (6, 8) also gives 100.
    if (gx * gx + gy * gy > spread)
        return;
    for (Z_List<uint32_t>::Node* n = m_Members.GetHead(); n != nullptr; n = n->Next())
        if (Unit* u = GetObjectByHandle(static_cast<uint16_t>(n->Data()), 0)) {
            u->m_pPathingGroup = nullptr;
            u->m_FormationOffset = Z_Vector(0, 0, 0);
            u->m_GroupPos = Z_Vector(0, 0, 0);
        }
    // The emptied group stays on the used list until the next Update frees it.
    m_Members.RemoveAll();
}

void PathingGroup::UpdateSpeed()
{
    // The largest float serves as "no speed yet", so the first comparison accepts any ordinary
    // speed.
    m_Speed = PATHING_GROUP_NO_SPEED;
    bool moving = false;
    Z_List<uint32_t>::Node* n = m_Members.GetHead();
    while (n != nullptr) {
        // Read ahead, since the node may be removed below.
        Z_List<uint32_t>::Node* next = n->Next();
        Unit* u = GetObjectByHandle(static_cast<uint16_t>(n->Data()), 0);
        // A rider is judged by its mount's speed and condition. On foot m is the unit itself, and
        // for a handle that no longer resolves both are null.
        Unit* m = u != nullptr && u->m_pMount != nullptr ? u->m_pMount : u;
        if (u != nullptr && !u->IsDead() && u->m_pPathingGroup == this && m->m_pPathingGroup == this &&
            !m->IsBadlyWounded() && m->GetSteerMaxSpeed() >= PATHING_GROUP_MIN_MEMBER_SPEED) {
            const Order* uo = u->GetCurrentOrder();
            const Order* mo = m->GetCurrentOrder();
            const bool uMove = uo != nullptr && uo->m_Kind == ORDER_MOVE;
            const bool mMove = mo != nullptr && mo->m_Kind == ORDER_MOVE;
            if (uMove || mMove) {
                // A nonzero modifier on the move order of either rider or mount selects the run
                // speed, whether or not the member has arrived.
                if ((uMove && uo->m_Modifier != 0) || (mMove && mo->m_Modifier != 0)) {
                    const float run = UnitManager::GetRunSpeed(m);
                    if (run < m_Speed)
                        m_Speed = run;
                } else if (m->m_GroupArrived == 0 || m_Speed == PATHING_GROUP_NO_SPEED) {
                    // A member that has arrived counts only while no speed is set, so it does not
                    // slow those still walking. After a walker at 3, an arrived member at 2 leaves
                    // the speed at 3; if the arrived one comes first, the speed starts at 2.
                    const float walk = UnitManager::GetWalkSpeed(m);
                    if (walk < m_Speed)
                        m_Speed = walk;
                }
                // Arrived members that still hold a move order also keep the group alive.
                moving = true;
            }
        } else {
            if (u != nullptr && u->m_pPathingGroup == this)
                u->m_pPathingGroup = nullptr;
            // Clearing the mount's link here makes the mount's own entry fail the test when it is
            // reached later in this pass.
            if (m != nullptr && m->m_pPathingGroup == this)
                m->m_pPathingGroup = nullptr;
            m_Members.RemoveNode(n);
        }
        n = next;
    }
    // Dissolving empties the member list, so Update sees a count of 0 and frees the group in the
    // same turn.
    if (!moving)
        Dissolve();
}

void PathingGroup::StartPendingOrders()
{
    // The handles first: a command given may change the members.
    uint16_t handles[UNIT_POOL_CAPACITY];
    uint32_t count = 0;
    for (Z_List<uint32_t>::Node* n = m_Members.GetHead(); n != nullptr && count < UNIT_POOL_CAPACITY;
         n = n->Next())
        handles[count++] = static_cast<uint16_t>(n->Data());
    for (uint32_t i = 0; i < count; ++i) {
        Unit* u = GetObjectByHandle(handles[i], 0);
        // Checked again for each unit, because a command started earlier in this loop may have
        // taken it out of the group.
        if (u != nullptr && u->m_pPathingGroup == this)
            u->StartPendingOrder();
    }
}

void PathingGroup::Dissolve()
{
    // A unit that has since joined another group keeps its link; only pointers to this group are
    // cleared.
    for (Z_List<uint32_t>::Node* n = m_Members.GetHead(); n != nullptr; n = n->Next())
        if (Unit* u = GetObjectByHandle(static_cast<uint16_t>(n->Data()), 0))
            if (u->m_pPathingGroup == this)
                u->m_pPathingGroup = nullptr;
    m_Members.RemoveAll();
    m_Speed = 0.0f;
}

// --- PathingGroupManager ---------------------------------------------------------

void PathingGroupManager::Init()
{
    // Lets Init be called again without leaking the previous pool.
    Free();
    sGroupPool = new PathingGroup[PATHING_GROUP_COUNT];
    sFreeGroups.Init(PATHING_GROUP_COUNT, 0);
    sUsedGroups.Init(PATHING_GROUP_COUNT, 0);
    sFormWork.Init(64, 64);
    // Filled front-first: the last group made is the first one taken.
    for (uint32_t i = 0; i < PATHING_GROUP_COUNT; ++i) {
        sGroupPool[i].m_Id = i;
        sFreeGroups.AddHead(&sGroupPool[i]);
    }
    sGroupsLive = 1;
}

void PathingGroupManager::Free()
{
    if (!sGroupsLive)
        return;
    // The units' pointers must be cleared before the array they point into is deleted.
    for (uint32_t i = 0; i < PATHING_GROUP_COUNT; ++i)
        sGroupPool[i].Dissolve();
    sFreeGroups.Destroy();
    sUsedGroups.Destroy();
    sFormWork.Destroy();
    delete[] sGroupPool;
    sGroupPool = nullptr;
    sGroupsLive = 0;
}

int32_t PathingGroupManager::IsLive() { return sGroupsLive; }

PathingGroup* PathingGroupManager::Allocate()
{
    if (!sGroupsLive || sFreeGroups.IsEmpty())
        return nullptr;
    PathingGroup* g = sFreeGroups.RemoveHead();
    // The group still carries the centre of its last use; ComputeOffsets replaces it.
    g->m_pUsedLink = sUsedGroups.AddHead(g);
    return g;
}

// The group goes to the front of the used list, so taking several groups in turn leaves them in
// reverse order. LoadSection appends instead to keep the saved order.
PathingGroup* PathingGroupManager::TakeById(uint32_t id)
{
    if (!sGroupsLive)
        return nullptr;
    for (Z_List<PathingGroup*>::Node* n = sFreeGroups.GetHead(); n != nullptr; n = n->Next())
        if (n->Data()->m_Id == id) {
            PathingGroup* g = n->Data();
            sFreeGroups.RemoveNode(n);
            g->m_pUsedLink = sUsedGroups.AddHead(g);
            return g;
        }
    return nullptr;
}

PathingGroup* PathingGroupManager::FindById(uint32_t id)
{
    if (!sGroupsLive)
        return nullptr;
    for (Z_List<PathingGroup*>::Node* n = sUsedGroups.GetHead(); n != nullptr; n = n->Next())
        if (n->Data()->m_Id == id)
            return n->Data();
    return nullptr;
}

void PathingGroupManager::FormGroups(int32_t player, int32_t keep, float x, float y)
{
    // The selection does not change while the groups form: it is read once,
    // in its order.
    Unit* units[SELECTION_CAPACITY];
    const uint32_t count = PlayerSelections::CopyPlayerSelection(player, units);
    for (uint32_t i = 0; i < count; ++i)
        if (Unit* u = units[i]) {
            // With keep set, units already in a group are passed over below, while selected units
            // without one can still form a new group. Without it, old groups keep the stale
            // handles until UpdateSpeed drops them.
            if (keep)
                u->m_GroupArrived = 0;
            else
                u->m_pPathingGroup = nullptr;
        }
    if (count < 2 || !sGroupsLive)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        Unit* q = units[i];
        if (!PgmCanJoin(q))
            continue;
        PathingGroup* g = Allocate();
        if (g == nullptr)
            return;  // none free: the rest move alone
        sFormWork.RemoveAll();
        // Spreads from q to its neighbours, then on from each of those, using the work list as a
        // stack. Units at x 0, 12 and 24 end up together: the ends are 24 apart (576, over 225),
        // but each is 12 (144) from the middle one. A unit with no neighbour still gets a group,
        // which Update frees if it holds fewer than two entries.
        while (q != nullptr) {
            for (uint32_t j = 0; j < count; ++j) {
                Unit* r = units[j];
                if (r == q || !PgmCanJoin(r) || PgmOnWorkList(r))
                    continue;
                const float dx = r->m_Position.x - q->m_Position.x, dy = r->m_Position.y - q->m_Position.y;
                if (dx * dx + dy * dy <= PATHING_GROUP_LINK_DISTANCE_SQUARED)
                    sFormWork.AddHead(r);
            }
            // Joining sets q's group link, which stops later passes from queuing it again.
            g->AddUnit(q);
            q = sFormWork.IsEmpty() ? nullptr : sFormWork.RemoveHead();
            // A unit may have been put on the list twice before it joined.
            while (q != nullptr && q->m_pPathingGroup != nullptr)
                q = sFormWork.IsEmpty() ? nullptr : sFormWork.RemoveHead();
        }
        // The offsets come first, as the goal test measures against the centre and group positions
        // set here.
        g->ComputeOffsets();
        g->DissolveIfGoalInside(x, y);
    }
}

void PathingGroupManager::Update()
{
    if (!sGroupsLive)
        return;
    Z_List<PathingGroup*>::Node* n = sUsedGroups.GetHead();
    while (n != nullptr) {
        Z_List<PathingGroup*>::Node* next = n->Next();
        PathingGroup* g = n->Data();
        // Orders start before the speed is worked out, because UpdateSpeed dissolves a group in
        // which nobody has a move order yet.
        g->StartPendingOrders();
        g->UpdateSpeed();
        if (g->GetMemberCount() < 2) {
            g->Dissolve();
            sUsedGroups.RemoveNode(n);
            g->m_pUsedLink = nullptr;
            sFreeGroups.AddHead(g);
        }
        n = next;
    }
}

uint32_t PathingGroupManager::GetUsedCount() { return sGroupsLive ? sUsedGroups.GetCount() : 0; }
uint32_t PathingGroupManager::GetFreeCount() { return sGroupsLive ? sFreeGroups.GetCount() : 0; }

uint32_t PathingGroupManager::ComputeSyncChecksum()
{
    uint32_t sum = 0;
    if (!sGroupsLive)
        return sum;
    for (Z_List<PathingGroup*>::Node* n = sUsedGroups.GetHead(); n != nullptr; n = n->Next()) {
        const PathingGroup* g = n->Data();
        uint32_t bits;
        // Copying the bits makes the checksum react to the smallest difference in speed.
        std::memcpy(&bits, &g->m_Speed, 4);
        sum = PgmFold(PgmFold(sum, g->m_Id), bits);
        for (Z_List<uint32_t>::Node* m = g->m_Members.GetHead(); m != nullptr; m = m->Next())
            sum = PgmFold(sum, m->Data());
    }
    return sum;
}

// --- Saved games -----------------------------------------------------------------

namespace {

constexpr uint32_t kGroupSectionVersion = 100;

// Every group dissolved and free, in the order of a new pool.
void PgmFreeEveryGroup()
{
    // Goes over the array instead of the lists, so it also cleans up groups that a failed load
    // filled but had not yet put on a list.
    for (uint32_t i = 0; i < PATHING_GROUP_COUNT; ++i) {
        sGroupPool[i].Dissolve();
        sGroupPool[i].m_pUsedLink = nullptr;
        sGroupPool[i].m_Centre = Z_Vector(0, 0, 0);
    }
    sUsedGroups.RemoveAll();
    sFreeGroups.RemoveAll();
    for (uint32_t i = 0; i < PATHING_GROUP_COUNT; ++i)
        sFreeGroups.AddHead(&sGroupPool[i]);
}

}  // namespace

int32_t PathingGroupManager::SaveSection(Z_File& file)
{
    const uint32_t head[2] = {kGroupSectionVersion, GetUsedCount()};
    if (!file.Write(head, 4, 2))
        return 0;
    // The used count is 0 here, so the same word is written again as the free count.
    if (!sGroupsLive)
        return file.Write(&head[1], 4, 1) ? 1 : 0;  // no free groups either
    for (Z_List<PathingGroup*>::Node* n = sUsedGroups.GetHead(); n != nullptr; n = n->Next()) {
        const PathingGroup* g = n->Data();
        const uint32_t words[2] = {g->m_Id, kGroupSectionVersion};
        const float v[4] = {g->m_Speed, g->m_Centre.x, g->m_Centre.y, g->m_Centre.z};
        const uint32_t count = g->GetMemberCount();
        if (!file.Write(words, 4, 2) || !file.Write(v, 4, 4) || !file.Write(&count, 4, 1))
            return 0;
        for (Z_List<uint32_t>::Node* m = g->m_Members.GetHead(); m != nullptr; m = m->Next())
            if (!file.Write(&m->Data(), 4, 1))
                return 0;
    }
    // Written in list order, so that a loaded game hands out groups in the same sequence.
    uint32_t free[PATHING_GROUP_COUNT];
    uint32_t count = 0;
    for (Z_List<PathingGroup*>::Node* n = sFreeGroups.GetHead(); n != nullptr && count < PATHING_GROUP_COUNT;
         n = n->Next())
        free[count++] = n->Data()->m_Id;
    return WriteIdRuns(file, free, count);
}

int32_t PathingGroupManager::LoadSection(Z_File& file)
{
    if (!sGroupsLive)
        return 0;
    PgmFreeEveryGroup();
    // Marks ids seen as used or free, so that no group can end up on both lists or twice on one.
    uint8_t listed[PATHING_GROUP_COUNT] = {};
    PathingGroup* used[PATHING_GROUP_COUNT];
    PathingGroup* freeOrder[PATHING_GROUP_COUNT];
    uint32_t head[2];
    bool ok = file.Read(head, 4, 2) && head[0] == kGroupSectionVersion && head[1] <= PATHING_GROUP_COUNT;
    uint32_t members = 0;
    for (uint32_t i = 0; ok && i < head[1]; ++i) {
        uint32_t words[2], count = 0;
        float v[4];
        // The id's range is tested before it indexes listed. Comparing with the room left, not
        // with a sum, avoids overflow: members never exceeds the capacity, so the subtraction
        // cannot wrap.
        ok = file.Read(words, 4, 2) && words[0] < PATHING_GROUP_COUNT && !listed[words[0]] &&
             words[1] == kGroupSectionVersion && file.Read(v, 4, 4) && std::isfinite(v[0]) && std::isfinite(v[1]) &&
             std::isfinite(v[2]) && std::isfinite(v[3]) && file.Read(&count, 4, 1) &&
             count <= UNIT_POOL_CAPACITY - members;
        if (!ok)
            break;
        members += count;
        listed[words[0]] = 1;
        PathingGroup* g = &sGroupPool[words[0]];
        g->m_Speed = v[0];
        g->m_Centre = Z_Vector(v[1], v[2], v[3]);
        for (uint32_t k = 0; ok && k < count; ++k) {
            uint32_t handle = 0;
            ok = file.Read(&handle, 4, 1) && handle <= 0xFFFF;
            if (ok)
                g->m_Members.AddTail(handle);
        }
        used[i] = g;
    }
    uint32_t free = 0, ids[PATHING_GROUP_COUNT];
    // Used and free groups must add up to the whole pool: 3 used groups require exactly 497 free
    // ids.
    ok = ok && ReadIdRuns(file, ids, PATHING_GROUP_COUNT, PATHING_GROUP_COUNT, &free) &&
         free == PATHING_GROUP_COUNT - head[1];
    for (uint32_t i = 0; ok && i < free; ++i) {
        ok = !listed[ids[i]];
        listed[ids[i]] = 1;
        freeOrder[i] = &sGroupPool[ids[i]];
    }
    if (!ok) {
        PgmFreeEveryGroup();
        return 0;
    }
    // The lists are rebuilt only once the whole section has passed its checks. Appending keeps the
    // file's order in both.
    sUsedGroups.RemoveAll();
    sFreeGroups.RemoveAll();
    for (uint32_t i = 0; i < head[1]; ++i)
        used[i]->m_pUsedLink = sUsedGroups.AddTail(used[i]);
    for (uint32_t i = 0; i < free; ++i)
        sFreeGroups.AddTail(freeOrder[i]);
    return 1;
}

// Pathing groups: units sent together to one point that stand close to each
// other walk as a group. Each member keeps its offset from the group's
// centre (its formation offset), the group walks at the speed of its
// slowest moving member, and the members spread over distinct stopping
// spots around the goal.
//
// The manager owns a fixed pool of 500 groups made at level start. Free
// groups are taken from the front of the free list (the first one taken has
// id 499) and return to its front, so the most recently freed group is
// reused first. Every game turn, before the units, the manager recomputes
// each used group's speed, drops members that stopped belonging to it and
// frees every group left with fewer than two members or none moving.
#pragma once

#include <cstdint>

#include "z_standard/Z_List.h"
#include "z_standard/Z_Vector.h"

class Unit;
class Z_File;

constexpr uint32_t PATHING_GROUP_COUNT = 500;
// Units closer than this (squared, in x and y) are chained into one group.
constexpr float PATHING_GROUP_LINK_DISTANCE_SQUARED = 225.0f;
// A member whose steering maximum speed falls below this leaves its group.
constexpr float PATHING_GROUP_MIN_MEMBER_SPEED = 0.8f;
constexpr float PATHING_GROUP_NO_SPEED = 3.4028235e38f;

class PathingGroup
{
public:
    PathingGroup();

    // Adds the unit (and the horse it rides) unless it is badly wounded: its
    // handle joins the members, its group link points here and it has not
    // taken its spot yet.
    void AddUnit(Unit* unit);
    // Centre = mean position of the members; each member's formation offset
    // is its position minus the centre (z 0), its group position its
    // position (z 0), its group heading unset.
    void ComputeOffsets();
    // When (x, y) lies no farther from the centre than the farthest member's
    // group position, the group is emptied at once (its members move alone).
    void DissolveIfGoalInside(float x, float y);
    // The speed of the slowest moving member; members that died, left the
    // group, are badly wounded or whose steering maximum speed fell below
    // 0.8 are dropped. With no member moving the group dissolves.
    void UpdateSpeed();
    // Every member still in the group gets the command waiting in its
    // pending slot, in member order.
    void StartPendingOrders();
    // Every member unit forgets the group; members emptied, speed 0.
    void Dissolve();

    uint32_t GetMemberCount() const { return m_Members.GetCount(); }
    // The member handle at a position of the list (0xFFFF past the end).
    uint16_t GetMemberHandle(uint32_t index) const;

    Z_List<uint32_t> m_Members;  // unit handles
    void* m_pUsedLink = nullptr;  // this group's node in the manager's used list
    uint32_t m_Id = 0;
    float m_Speed = 0.0f;
    Z_Vector m_Centre;
};

class PathingGroupManager
{
public:
    // Level start (after the path pools): the 500 groups, all free.
    static void Init();
    // Level end: every group destroyed; nothing when not live.
    static void Free();
    static void Reset() { Free(); }
    static int32_t IsLive();

    // The first free group moved to the front of the used list; null when
    // all 500 are in use.
    static PathingGroup* Allocate();
    // The free group with that id moved to the used list (saved-game
    // restore); null when it is not free.
    static PathingGroup* TakeById(uint32_t id);
    // The used group with that id, or null.
    static PathingGroup* FindById(uint32_t id);

    // Forms the groups of the player's replicated selection, about to be
    // sent to (x, y), in selection order: with keep set (a queued move) only
    // the selected units' arrival flags are cleared; otherwise every selected
    // unit leaves its group, and units linked by chains of neighbours at most
    // 15 apart form one group each. Units that are dead, docked, badly
    // wounded or already grouped are passed over; fewer than two selected
    // units form nothing. When no group is free the remaining units move
    // alone.
    static void FormGroups(int32_t player, int32_t keep, float x, float y);

    // Per turn, in used-list order: each group starts its members' pending
    // commands, then its speed is computed and a group left with fewer than
    // two members is dissolved and freed.
    static void Update();

    // The pathing-group section of a saved game: version 100, the groups in
    // use in used-list order (id, version 100, speed, centre, member
    // handles), then the free groups' ids in the order they will be taken.
    // Loading dissolves every group first and is read before the units,
    // which find their group by id; 0 on a short or bad section (a version
    // other than 100, ids outside the pool or named twice, more members than
    // the unit pool holds, numbers that are not finite), every group free
    // then.
    static int32_t SaveSection(Z_File& file);
    static int32_t LoadSection(Z_File& file);

    static uint32_t GetUsedCount();
    static uint32_t GetFreeCount();
    // The chained checksum of the used groups (id, speed bits and member
    // handles, in used-list order).
    static uint32_t ComputeSyncChecksum();
};

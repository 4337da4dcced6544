/*
 * Carries a game object's orientation, position, velocity and two extent vectors to and from a
 * saved game. Reading fills only a BaseObjectRecord; the live object changes when
 * ApplyBaseObjectRecord copies it over.
 */
#include "SaveGame/BaseObjectRecord.h"

#include "SaveGame/SaveGameStream.h"
#include "World/GameObject.h"

void WriteBaseObjectRecord(SaveGameWriter& out, const GameObject& o)
{
    out.I32(100);
    out.Quat(o.m_Orientation);
    out.Vec3(o.m_Position);
    out.Vec3(o.m_Velocity);
    out.Vec3(o.m_BoxHalfExtents);
    out.Vec3(o.m_FootprintHalfExtents);
}

bool ReadBaseObjectRecord(SaveGameReader& in, BaseObjectRecord& b)
{
    if (in.Version({100}, "a base object record has a bad version number") == 0)
        return false;
    // The order must match the writer's; the closing Ok() answers for all five reads.
    in.Quat(b.rotation);
    in.Vec3(b.position);
    in.Vec3(b.velocity);
    in.Vec3(b.extents);
    in.Vec3(b.halfExtents);
    return in.Ok();
}

void ApplyBaseObjectRecord(GameObject& o, const BaseObjectRecord& b)
{
    o.m_Orientation = b.rotation;
    o.m_Position = b.position;
    o.m_Velocity = b.velocity;
    o.m_BoxHalfExtents = b.extents;
    o.m_FootprintHalfExtents = b.halfExtents;
}

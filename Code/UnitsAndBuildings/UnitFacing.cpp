// Facing: the forward vector, turning toward a direction at the kind's turn
// rate, facing a point, and the direction of a flight.
#include <bit>
#include <cmath>

#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr float kTurnOnFoot = 1.0472f;     // 60 degrees
constexpr float kTurnMounted = 0.34907f;   // 20 degrees
constexpr float kTurnSlow = 0.11636f;      // 6.67 degrees
constexpr float kFacingDegreesPerRadian = 57.29578f;

// The rotation about the vertical that takes (0, 1, 0) to the horizontal
// unit vector.
Z_Quaternion FacingYawToward(const Z_Vector& forward)
{
    const float d = forward.y;
    if (d > 0.99999f)
        return Z_Quaternion();
    if (d < -0.99999f)
        return Z_Quaternion(Z_Vector(0, 0, 1), 3.14159265f);
    // (0, 1, 0) x forward = (forward.z, 0, -forward.x): about +z for a turn
    // to the left (negative x).
    const float angle = Z_AcosF(d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d));
    return Z_Quaternion(Z_Vector(0, 0, forward.x > 0.0f ? -1.0f : 1.0f), angle);
}

Z_Vector FacingTurnedAboutZ(const Z_Vector& v, float radians)
{
    const float c = Z_CosF(radians), s = Z_SinF(radians);
    return Z_Vector(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

}  // namespace

void Unit::ComputeForward() const
{
    ForwardCache& c = m_ForwardCache;
    // (0, 1, 0) turned by the orientation, worked out as Rotate does
    // (the rotation's matrix, then the direction through it, in double)
    // without filling the matrix's other entries.
    const Z_Quaternion& q = m_Orientation;
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float m0 = static_cast<float>(1.0 - (z * z2 + y * y2));
    const float m1 = static_cast<float>(x * y2 + w * z2);
    const float m2 = static_cast<float>(x * z2 - w * y2);
    const float m4 = static_cast<float>(x * y2 - w * z2);
    const float m5 = static_cast<float>(1.0 - (z * z2 + x * x2));
    const float m6 = static_cast<float>(y * z2 + w * x2);
    const float m8 = static_cast<float>(x * z2 + w * y2);
    const float m9 = static_cast<float>(y * z2 - w * x2);
    const float m10 = static_cast<float>(1.0 - (y * y2 + x * x2));
    const double px = 0.0, py = 1.0, pz = 0.0;
    Z_Vector forward(static_cast<float>(px * m0 + py * m4 + pz * m8), static_cast<float>(px * m1 + py * m5 + pz * m9),
                     static_cast<float>(px * m2 + py * m6 + pz * m10));
    if (forward.z != 0.0f) {
        forward.z = 0.0f;
        forward.Normalize();
    }
    c.forward = forward;
}

float Unit::GetMaxTurn() const
{
    if (!IsMountedKind(m_Kind))
        return kTurnOnFoot;
    const DatAmbientLifeRow* creature =
        UnitKindData::GetCreatureRow(HorseSpawner::AmbientIndexOfType(GetMountKind()));
    return UnitKindData::CreatureTurnsSlowly(creature) ? kTurnSlow : kTurnMounted;
}

void Unit::TurnToward(const Z_Vector& direction, int32_t limit)
{
    if (m_Riding && m_pMount != nullptr) {
        m_pMount->TurnToward(direction, limit);
        return;
    }
    Z_Vector target(direction.x, direction.y, 0.0f);
    if (target.LengthSquared() <= 0.0f)
        return;
    target.Normalize();
    Z_Vector forward;
    GetForward(forward);
    if (limit) {
        const float maxTurn = GetMaxTurn();
        float dot = forward.Dot(target);
        dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
        if (dot < -0.99f || Z_AcosF(dot) > maxTurn) {
            // By the most it may turn, to the side the cross product gives.
            const float side = forward.x * target.y - forward.y * target.x;
            target = FacingTurnedAboutZ(forward, side < 0.0f ? -maxTurn : maxTurn);
        }
    }

    // Horses keep the lean the slope gave them.
    float pitch = 0.0f;
    if (IsHorseKind()) {
        Z_Vector full(0, 1, 0);
        m_Orientation.Rotate(full);
        pitch = Z_AsinF(full.z < -1.0f ? -1.0f : (full.z > 1.0f ? 1.0f : full.z));
    }
    const Z_Quaternion old = m_Orientation;
    FacingCache& facing = m_FacingCache;
    const uint32_t tx = std::bit_cast<uint32_t>(target.x), ty = std::bit_cast<uint32_t>(target.y);
    if (!facing.valid || facing.x != tx || facing.y != ty) {
        facing.yaw = FacingYawToward(target);
        facing.x = tx;
        facing.y = ty;
        facing.valid = true;
    }
    Z_Quaternion turned = facing.yaw;
    if (pitch != 0.0f) {
        turned.Multiply(Z_Quaternion(Z_Vector(1, 0, 0), pitch));
    }
    m_Orientation = turned;
    m_PrevOrient = m_Orientation;

    // A carried rider keeps its place on the carrier and its heading.
    if (m_pRider != nullptr && m_Riding) {
        Unit* rider = m_pRider;
        Z_Vector offset(rider->m_Position.x - m_Position.x, rider->m_Position.y - m_Position.y,
                        rider->m_Position.z - m_Position.z);
        Z_Quaternion back = old;
        back.Conjugate();
        back.Rotate(offset);
        m_Orientation.Rotate(offset);
        rider->SetPositionExact(Z_Vector(m_Position.x + offset.x, m_Position.y + offset.y, m_Position.z + offset.z));
        rider->m_Orientation = m_Orientation;
        rider->m_PrevOrient = m_Orientation;
    }
}

void Unit::FacePoint(float x, float y, int32_t limit)
{
    if (m_Riding && m_pMount != nullptr) {
        m_pMount->FacePoint(x, y, limit);
        return;
    }
    Z_Vector d(x - m_Position.x, y - m_Position.y, 0.0f);
    if (d.x == 0.0f && d.y == 0.0f)
        return;
    d.Normalize();
    TurnToward(d, limit);
}

void Unit::GetFleeDirection(const Z_Vector* threat, Z_Vector& out)
{
    if (threat == nullptr) {
        out.x = gUnitRand.NextFloat(-1.0f, 1.0f);
        out.y = gUnitRand.NextFloat(-1.0f, 1.0f);
        out.z = 0.0f;
        if (out.LengthSquared() > 0.0f)
            out.Normalize();
        return;
    }
    Z_Vector away(m_Position.x - threat->x, m_Position.y - threat->y, m_Position.z - threat->z);
    if (away.LengthSquared() > 0.0f)
        away.Normalize();
    const Order* order = GetCurrentOrder();
    if (order == nullptr || order->m_Kind != ORDER_MOVE) {
        out = away;
        return;
    }
    // Already on the move: keep heading for the goal, bent away by at most
    // one degree.
    Z_Vector toGoal(order->GetFloat(20) - m_Position.x, order->GetFloat(24) - m_Position.y, -m_Position.z);
    if (toGoal.LengthSquared() > 0.0f)
        toGoal.Normalize();
    float dot = away.Dot(toGoal);
    dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
    float degrees = Z_AcosF(dot) * kFacingDegreesPerRadian;
    if (degrees > 1.0f || degrees == 0.0f)
        degrees = 1.0f;
    out = FacingTurnedAboutZ(toGoal, degrees / kFacingDegreesPerRadian);
}

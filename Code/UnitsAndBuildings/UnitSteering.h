// The steering body of a unit and the steering forces of a move: seeking
// the current path node, avoiding the nearest obstacle ahead and keeping a
// grouped unit on its formation point. The velocity a body holds does not
// move the unit: the unit turns toward it, and its length chooses walking
// or running and the animation rate whose root motion moves the unit.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Unit;
struct PathNode;

class UnitSteering
{
public:
    // The body's own parameter values (a unit overwrites them).
    UnitSteering();
    virtual ~UnitSteering() = default;

    // The eight parameters in order; the third is the maximum speed.
    void SetParameters(const float values[8]);
    float GetParameter(int32_t i) const { return m_Params[i]; }
    float GetMaxSpeed() const { return m_Params[2]; }
    void SetMaxSpeed(float speed) { m_Params[2] = speed; }
    // Velocity and speed to zero.
    void Stop();

    Z_Vector m_Position;   // copied from the mover each turn
    Z_Vector m_Zero;
    Z_Vector m_Velocity;
    Z_Vector m_Unused;
    float m_Speed = 0.0f;  // |m_Velocity|
    float m_Params[8];
    uint32_t m_Reserved[2] = {0, 0};
};

// The parameters a unit gives its body: 2.0, 0.5, 2.5 (maximum speed), 0.75,
// 2.0, 1.5, 0.25, 0.5.
extern const float UNIT_STEERING_PARAMETERS[8];

// The desired velocity toward the point: (point - body position) scaled to
// exactly the body's maximum speed (zero when the point is the position).
Z_Vector SteerSeek(const UnitSteering& body, const Z_Vector& point);
// The avoidance force of the mover heading for node N on the way to the
// destination E; zero when nothing lies ahead. Sets m_Avoiding of the mover
// (and of its rider) when it avoids.
Z_Vector SteerAvoid(Unit* mover, const PathNode* node, const Z_Vector& destination);
// Replaces the seek point of a grouped unit by its formation point while
// that lies within 75 degrees of the way to the node.
void SteerKeepFormation(Unit* unit, const PathNode* node, Z_Vector& seekPoint);

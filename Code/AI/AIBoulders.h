// A computer player rolls the map's boulders at its enemies: a boulder
// lying still on a slope, with an enemy unit or building below it along the
// slope and none of the player's own or its allies' in the way, is pushed at
// that enemy by the player's nearest soldier, who first walks round to the
// boulder's uphill side so that the push sends it down at the target. The
// boulder then rolls, crushes or hurts the units it meets and shatters on
// what it strikes hard enough. The decision and its carrying out are apart,
// so the rule can be asked without acting.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class GameObject;
class Unit;
class WorldObject;

struct AIBoulderPush
{
    WorldObject* m_Boulder = nullptr;
    Unit* m_Pusher = nullptr;
    GameObject* m_Target = nullptr;
    Z_Vector m_Stand;  // where the pusher stands to push it at the target
};

namespace AIBoulders {

// The farthest a boulder is rolled at an enemy, the farthest a soldier is
// sent to push one, and the least drop from the boulder to its target.
constexpr float kTargetReach = 30.0f;
constexpr float kPusherReach = 24.0f;
constexpr float kLeastDrop = 1.0f;
// The push order's word that holds the game time the computer player gave
// it, plus one (0: not the computer player's), and how long it waits for
// the push to come off before it takes the order back.
constexpr uint32_t kPushGivenWord = 44;
constexpr uint32_t kPushPatience = 30000;

// The first push the player's boulders offer (boulders in the object pool's
// order); no boulder when none does.
AIBoulderPush FindPush(int32_t player);
// Sends the pusher round to its stand and has it push the boulder.
void OrderPush(const AIBoulderPush& push);
// Both: 1 when a push was ordered.
int32_t RollBouldersAtEnemies(int32_t player);

}  // namespace AIBoulders

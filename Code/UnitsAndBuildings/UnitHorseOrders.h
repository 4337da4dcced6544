// The horse modes of ORDER_HORSE (word 24 of a horse's base order; word 20
// the partner or stable, word 28 the entry or release time) and the small
// steps the horse, mount and catching orders share.
#pragma once

#include <cstdint>

class Unit;

enum : int32_t {
    HORSE_MODE_WILD = 16,
    HORSE_MODE_HELD = 17,
    HORSE_MODE_BOLTING = 18,
    HORSE_MODE_LED = 19,
    HORSE_MODE_RIDDEN = 20,
    HORSE_MODE_STABLE = 21,
    HORSE_MODE_RESTING = 22,
    HORSE_MODE_RELEASED = 23,
    HORSE_MODE_TURNING_WILD = 24,
};

// Takes the standing state (10) unless it already plays it.
void UnitHorseStand(Unit* unit);
// Stops and takes its rest stance unless the standing state already plays.
void UnitHorseRest(Unit* unit);
// The coat a released horse turns wild with: 10 becomes 3, 5..9 lose 5,
// the others stay.
int32_t WildCoatOf(int32_t coat);
// The living herd horses (kind 82) that follow the leader.
int32_t CountHerdFollowers(const Unit* leader);
// The creature joins the leader's herd when it follows nobody and the
// leader leads fewer than its kind's herd size: it becomes a herd creature
// of the leader's owner whose current order follows the leader (no target,
// mode 27) at the priority it had. 1 when it joined.
int32_t JoinHerd(Unit* creature, Unit* leader);

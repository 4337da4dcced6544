// The unit kinds' speech: a kind's row of unit speech events holds ten event
// ids, and each sound class of the game plays one of them.
#pragma once

#include <cstdint>

class Unit;

namespace UnitData {

// The slot (0..9) of the kind's speech row that a sound class plays, or -1
// for classes that play nothing; positioned says whether it plays at the
// unit's position.
int32_t SpeechSlotOfClass(int32_t soundClass, int32_t* positioned);
// Plays the class's speech event of the unit's kind, unless the unit's
// previous speech still plays; the started speech is kept in the unit.
void PlayKindSound(int32_t soundClass, Unit* unit);

}  // namespace UnitData

/*
 * Turns a sound class into a unit's spoken line: the class picks one of ten columns, the unit's
 * kind picks the table row, and the event found there is played. The handle kept on the unit stops
 * a second line from starting over the first.
 */
#include "UnitsAndBuildings/UnitData.h"

#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"

// Class 3 gives slot 4 with positioned 1, class 26 slot 0 with positioned 0; an unlisted class
// gives -1.
int32_t UnitData::SpeechSlotOfClass(int32_t soundClass, int32_t* positioned)
{
    int32_t slot = -1;
    switch (soundClass) {
    case 26: slot = 0; break;
    case 15: case 16: case 18: case 20: case 23: case 27: slot = 1; break;
    case 2: case 4: slot = 2; break;
    case 5: slot = 3; break;
    case 3: slot = 4; break;
    case 8: case 9: case 10: case 11: case 12: case 13: slot = 5; break;
    case 19: slot = 6; break;
    case 21: slot = 7; break;
    case 17: slot = 8; break;
    case 14: slot = 9; break;
    default: break;
    }
    *positioned = (soundClass == 3 || soundClass == 5 || (soundClass >= 8 && soundClass <= 14) || soundClass == 17 ||
                   soundClass == 19 || soundClass == 21)
                      ? 1
                      : 0;
    return slot;
}

void UnitData::PlayKindSound(int32_t soundClass, Unit* unit)
{
    if (unit == nullptr || unit->m_Kind < 0)
        return;
    // A new line is dropped, not queued, while the last one still plays.
    if (unit->m_SpeechSound != 0 && Feedback().IsSoundPlaying(unit->m_SpeechSound))
        return;
    int32_t positioned = 0;
    const int32_t slot = SpeechSlotOfClass(soundClass, &positioned);
    const void* found = slot >= 0 ? gDatLoader.FindRow(DAT_UnitSpeechFXEvents, unit->m_Kind) : nullptr;
    if (found == nullptr)
        return;
    const DatUnitSpeechFXEventsRow* row = static_cast<const DatUnitSpeechFXEventsRow*>(found);
    // Slots count from 0 and columns from 1, so slot 4 reads c5.
    const uint32_t events[10] = {row->c1, row->c2, row->c3, row->c4, row->c5,
                                 row->c6, row->c7, row->c8, row->c9, row->c10};
    const int32_t event = static_cast<int32_t>(events[slot]);
    // The column is unsigned, so the cast is what makes an all-ones entry read as -1, meaning no
    // event.
    if (event == -1)
        return;
    const float at[3] = {unit->m_Position.x, unit->m_Position.y, unit->m_Position.z};
    unit->m_SpeechSound = Feedback().PlaySpeechEvent(event, positioned ? at : nullptr, positioned);
}

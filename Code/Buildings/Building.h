// Building: one building of the world (construction, hit points, training,
// research, stabled horses). Owned by the building manager, which creates,
// lists and destroys them.
#pragma once

#include <cstdint>

#include "World/SightedObject.h"

class Building : public SightedObject
{
public:
    int32_t GetKind() const { return m_Kind; }
    int32_t GetOwner() const { return m_Owner; }
    // 1 once its strength is gone.
    int32_t IsDead() override { return m_Strength <= 0 ? 1 : 0; }
    int32_t IsComplete() const { return m_Complete; }
    void CompleteConstruction() { m_Complete = 1; }
    // The owner's clan's peasant hut or keep kind.
    int32_t IsPeasantHut() const;
    int32_t IsKeep() const;
    // A unit kind is set for training.
    int32_t HasTrainingOutput() const { return m_TrainingKind >= 0 ? 1 : 0; }
    // Units waiting to enter for training.
    uint32_t GetQueueCount() const { return m_QueueCount; }
    int32_t IsTraining() const { return m_TrainingKind >= 0 ? 1 : 0; }
    int32_t IsResearching() const { return m_Technique >= 0 ? 1 : 0; }
    int32_t IsBusy() const { return m_Busy; }
    // Horses (or creatures) kept in the building.
    uint32_t GetStabledCount() const { return m_Stabled; }
    // 1 when the building takes the technique up.
    int32_t StartTechnique(int32_t technique);
    void ResetTechnique() { m_Technique = -1; }
    int32_t GetStrength() const { return m_Strength; }
    // Takes damage; at no strength left the building is dead.
    void TakeDamage(int32_t amount);

    int32_t m_Kind = -1;
    int32_t m_Owner = -1;
    int32_t m_Strength = 0;
    int32_t m_Complete = 0;
    int32_t m_TrainingKind = -1;
    uint32_t m_QueueCount = 0;
    int32_t m_Technique = -1;
    int32_t m_Busy = 0;
    uint32_t m_Stabled = 0;
    float m_Rotation = 0.0f;
    int32_t m_Placed = 0;  // set once it stands on the map
};

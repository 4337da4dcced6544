// MagicObject: an object that magic places on the map, a row of the
// MagicObjects table: its model, effect, hit points, sight and up to two
// magic abilities that it carries. The magic-object manager
// (MagicObjectManager.h) pools them. Columns of the MagicObjects row (C0 the
// id): C1 name, C2 model ("Data_Models" id, -1 none), C3 sight radius, C4 hit
// points, C5 destructible, C6..C11 damage factors of types 1, 5, 0, 3, 2, 4
// (reals), C12 first ability, C13 second ability (-1 none), C14 live objects
// of the kind per owner (0 no limit), C15 effect (-1 none), C16 alpha seen by
// other players (real), C17 random turn.
#pragma once

#include <cstdint>

#include "Data/DatLoader.h"
#include "World/SightedObject.h"
#include "z_standard/Z_Matrix.h"

class Effect;
class MagicAbility;
class Model;

// The object class of magic objects.
constexpr uint32_t MAGIC_OBJECT_CLASS = 11;
constexpr int32_t MAGIC_OBJECT_SAVE_VERSION = 100;

class MagicObject : public SightedObject
{
public:
    MagicObject();
    ~MagicObject() override;

    int32_t IsDead() override;
    int32_t IsHiddenFrom(int32_t) override { return 1; }
    int32_t IsAlliedWith(int32_t) override { return 0; }
    float GetSightScale() override { return 1.0f; }

    // The object becomes live for the kind and owner at the placement: its
    // model, effect and hit points, its abilities switched on, on the
    // ground (turned at random when its row says so).
    void Init(int32_t kind, int32_t owner, const Z_Matrix& placement);
    // Teardown: its abilities freed, out of the world, back to a free slot.
    void Release();

    int32_t GetKind() const { return m_Kind; }
    int32_t IsReleased() const { return m_Released; }
    int32_t GetOwner() const { return m_Owner; }
    const DatMagicObjectsRow* GetRow() const { return m_pRow; }
    // Its MagicObjects row lets weapons strike it.
    int32_t AllowsHits() const;
    // amount in 16.16, damage type 0..5 (others unchanged); halve: the
    // amount is halved first. Nothing unless the row makes it destructible;
    // destroyed at 0 or below.
    void ApplyDamage(int32_t amount, int32_t type, int32_t halve);
    // One of its abilities was released: the object goes (with both
    // abilities) unless the first ended while the second still runs.
    void OnAbilityEnded(MagicAbility* ability);
    void SetTransform(const Z_Matrix& placement);
    // Places the object at (x, y), clamped inside the map, h above the ground.
    void SetPositionOnGround(const Z_Vector& point);
    int32_t IsTranslucent() const;
    MagicAbility* GetAbility(int32_t which) const { return which == 0 ? m_pFirst : m_pSecond; }

    // --- Saved games (MagicAbilitySave.cpp) ---------------------------------------
    // Out of the world and back to a free slot's state (model and effect
    // gone) without freeing its abilities.
    void ForgetForLoad();
    // After its saved words (handle included) are laid over a slot taken for
    // a restore: its row, model (a model that cannot be made is fatal),
    // effect, bounds, filing and sight.
    void RestoreFromSave();

    Z_Vector m_Footprint[2];
    int32_t m_Sighted = 0;
    Z_Vector m_PositionCopy;
    int32_t m_Kind = -1;
    int32_t m_Released = 1;
    int32_t m_Owner = -1;
    uint32_t m_RealCreated = 0;
    uint32_t m_GameCreated = 0;
    Model* m_pModel = nullptr;
    float m_Fade = 1.0f;
    Effect* m_pEffect = nullptr;
    const DatMagicObjectsRow* m_pRow = nullptr;
    int32_t m_Spare = 0;
    int32_t m_Alive = 0;
    int32_t m_HitPoints = 0;  // 16.16
    MagicAbility* m_pFirst = nullptr;
    MagicAbility* m_pSecond = nullptr;
    int32_t m_SaveVersion = MAGIC_OBJECT_SAVE_VERSION;

private:
    void UpdateFootprint();
};

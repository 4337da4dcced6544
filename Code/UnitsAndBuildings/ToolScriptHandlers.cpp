#include "UnitsAndBuildings/ToolScriptHandlers.h"

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/ToolScriptCombatCommands.h"
#include "UnitsAndBuildings/ToolScriptOwners.h"
#include "Data/DatLoader.h"
#include "Game/GameFeedback.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/UnitData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/DecalManager.h"
#include "World/EffectManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/Terrain.h"
#include "models/AnimationState.h"
#include "models/Model.h"
#include "models/ModelDescriptor.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_Matrix.h"

namespace {

// Healing: the spells that heal, the caster kind that pays in ravens, the
// sound classes of a step and of a healed unit.
constexpr int32_t kTsHealingSpells[] = {4, 11, 16};
constexpr int32_t kTsRavenCaster = 34;
constexpr int32_t kTsHealedSoundClass = 19;
constexpr int32_t kTsStepSoundClass = 17;
// The cast order's target words.
constexpr uint32_t kTsCastTargetHandle = 24, kTsCastTargetKind = 28;
// World-object kinds that stand across the owner's heading.
constexpr int32_t kTsTurnedObjectKinds[] = {52, 55};
// The ground sounds: over water, then by terrain type 0..5.
constexpr int32_t kTsWaterStepEvent = 617;
constexpr int32_t kTsTerrainStepEvents[] = {607, 609, 611, 613, 613, 615};
// The horse kinds with a voice, and the texture set of the second voice.
constexpr int32_t kTsHorseKinds[] = {79, 81};
constexpr int32_t kTsSecondVoiceTextureSet = 10;
// The highest ability kind a placed ability may have.
constexpr int32_t kTsHighestAbilityKind = 196;
// Ability mode: fired by these commands.
constexpr int32_t kTsScriptFiredMode = 1;
// A visual building in this state keeps its own textures.
constexpr int32_t kTsVisualStateOwnTextures = 5;

template <size_t N>
bool TsIsOneOf(int32_t v, const int32_t (&set)[N])
{
    for (int32_t s : set)
        if (s == v)
            return true;
    return false;
}

float TsGroundHeightAt(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    return t != nullptr ? t->GetHeight(x, y) : 0.0f;
}

// The owner's transform: its rotation and position.
Z_Matrix TsOwnerMatrix(const GameObject* o)
{
    return Z_Matrix(o->m_Position, o->m_Orientation);
}

// A bone of the model as the last game turn posed it (drawing never moves
// it), carried through the owner's transform; 0 when the bone is out of range.
int32_t TsTransformedBone(const GameObject* o, const Model* m, int32_t bone, Z_Vector& out)
{
    if (m == nullptr || bone < 0 || static_cast<uint32_t>(bone) >= m->GetBoneCount())
        return 0;
    UnitModel::GetSimulatedBonePosition(m, static_cast<uint32_t>(bone), &out);
    out.Transform(TsOwnerMatrix(o));
    return 1;
}

// Plays a sound event at a place as every ToolScript sound does;
// categoryZero: only events of category 0.
void TsPlaySoundAt(int32_t event, const Z_Vector& at, bool categoryZero)
{
    if (event < 0 || (categoryZero && Feedback().SoundEventCategory(event) != 0))
        return;
    const float position[3] = {at.x, at.y, at.z};
    Feedback().PlaySoundEventAt(event, position, 0.0f, 1, -1.0f, 20.0f, 40.0f);
}

// Takes one int argument from the handler's bytes; 0 when there is none.
int32_t TsOneInt(const uint8_t* args, uint32_t size, int32_t& out)
{
    SetToolScriptArgs(args, size);
    return PopToolScriptInt(out);
}

// --- Model masks ---------------------------------------------------------------------------

// Commands 7 and 12: every bit of the second attachment mask.
int32_t TsAllAttachments(void* owner, uint32_t on)
{
    if (Model* m = ToolScriptOwnerModel(owner))
        if (m->GetAttachmentCount() > 0)
            m->SetAllPartsVisible(1, on);
    return 0;
}
int32_t TsHideAllAttachments(const uint8_t*, uint32_t, void* owner)
{
    return TsAllAttachments(owner, 0);
}
int32_t TsShowAllAttachments(const uint8_t*, uint32_t, void* owner)
{
    return TsAllAttachments(owner, 1);
}

// Commands 8 and 13: one attachment's bit in the second mask.
int32_t TsOneAttachment(const uint8_t* args, uint32_t size, void* owner, uint32_t on)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t i = 0;
    if (m != nullptr && TsOneInt(args, size, i) && i >= 0 && static_cast<uint32_t>(i) < m->GetAttachmentCount())
        m->SetPartVisible(1, static_cast<uint32_t>(i), on);
    return 0;
}
int32_t TsHideAttachment(const uint8_t* args, uint32_t size, void* owner)
{
    return TsOneAttachment(args, size, owner, 0);
}
int32_t TsShowAttachment(const uint8_t* args, uint32_t size, void* owner)
{
    return TsOneAttachment(args, size, owner, 1);
}

// Commands 9 and 15: the mesh-drawing flag of the model and its children.
int32_t TsMeshOff(const uint8_t*, uint32_t, void* owner)
{
    if (Model* m = ToolScriptOwnerModel(owner))
        m->SetMeshVisible(0);
    return 0;
}
int32_t TsMeshOn(const uint8_t*, uint32_t, void* owner)
{
    if (Model* m = ToolScriptOwnerModel(owner))
        m->SetMeshVisible(1);
    return 0;
}

// Commands 50 and 52: an attachment drawn now (either mask) loses its bit in
// the second mask; one not drawn gains it.
int32_t TsToggleAttachment(const uint8_t* args, uint32_t size, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t i = 0;
    if (m != nullptr && TsOneInt(args, size, i) && i >= 0 && static_cast<uint32_t>(i) < m->GetAttachmentCount())
        m->SetPartVisible(1, static_cast<uint32_t>(i), m->IsPartVisible(static_cast<uint32_t>(i)) ? 0 : 1);
    return 0;
}
int32_t TsToggleEffect(const uint8_t* args, uint32_t size, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t i = 0;
    if (m != nullptr && TsOneInt(args, size, i) && i >= 0 && static_cast<uint32_t>(i) < m->GetEffectCount())
        m->SetEffectVisible(1, static_cast<uint32_t>(i), m->IsEffectVisible(static_cast<uint32_t>(i)) ? 0 : 1);
    return 0;
}

// Command 31: the running particle system of an effect attachment goes.
int32_t TsRemoveEffect(const uint8_t* args, uint32_t size, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t i = 0;
    if (m != nullptr && TsOneInt(args, size, i) && i >= 0 && static_cast<uint32_t>(i) < m->GetEffectCount())
        m->ReleaseEffect(static_cast<uint32_t>(i));
    return 0;
}

// The current animation entry of a loaded model; null when the state or the
// entry is out of the descriptor's range.
const AnimationEntry* TsCurrentEntry(const Model* m)
{
    if (m == nullptr || !m->IsLoaded() || m->GetDescriptor() == nullptr)
        return nullptr;
    const int32_t state = m->GetStateIndex(), entry = m->GetEntryIndex();
    if (state < 0 || entry < 0 || static_cast<uint32_t>(state) >= m->GetAnimationCount() ||
        static_cast<uint32_t>(entry) >= m->GetAnimationEntryCount(state))
        return nullptr;
    return m->GetDescriptor()->GetAnimationEntry(static_cast<uint32_t>(state), static_cast<uint32_t>(entry));
}

// Commands 46 and 47: the second mask shows what the entry's mask leaves out.
int32_t TsEntryAttachmentMask(const uint8_t*, uint32_t, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    const AnimationEntry* e = TsCurrentEntry(m);
    for (uint32_t i = 0; e != nullptr && i < m->GetAttachmentCount(); ++i)
        m->SetPartVisible(1, i, e->IsChildShown(i) ? 0 : 1);
    return 0;
}
int32_t TsEntryEffectMask(const uint8_t*, uint32_t, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    const AnimationEntry* e = TsCurrentEntry(m);
    for (uint32_t i = 0; e != nullptr && i < m->GetEffectCount(); ++i)
        m->SetEffectVisible(1, i, e->IsEffectShown(i) ? 0 : 1);
    return 0;
}

// Command 27: the model's texture set, then the owner's team textures again.
int32_t TsTextureSet(const uint8_t* args, uint32_t size, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t index = 0;
    if (m == nullptr || !m->IsLoaded() || !TsOneInt(args, size, index) || index < 0 ||
        static_cast<uint32_t>(index) >= m->GetTextureSetCount())
        return 0;
    m->SetTextureSet(index);
    GameObject* o = ToolScriptOwnerObject(owner);
    if (o->GetClassId() == OBJECT_CLASS_UNIT) {
        const Unit* u = static_cast<Unit*>(o);
        UnitModel::SetTextures(m, u->m_BaseTexture, u->m_TeamTexture);
    } else if (o->GetClassId() == OBJECT_CLASS_VISUAL_BUILDING) {
        const VisualBuilding* v = static_cast<VisualBuilding*>(o);
        if (v->GetDisplayedState() != kTsVisualStateOwnTextures)
            UnitModel::SetTextures(m, v->GetBaseTexture(), v->GetTeamTexture());
    }
    return 0;
}

// Command 14: int (not used); int on. The group of the gear's ability in
// both masks of attachments and effects.
int32_t TsBattleGearGroup(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    if (u == nullptr || u->m_pModel == nullptr)
        return 0;
    int32_t unused = 0, on = 0;
    SetToolScriptArgs(args, size);
    PopToolScriptInt(unused);
    PopToolScriptInt(on);
    const BattleGearItem* gear = u->GetBattleGear();
    const MagicAbility* ability = gear != nullptr ? gear->m_pAbility : nullptr;
    const DatAbilitiesRow* row = ability != nullptr ? ability->GetRow() : nullptr;
    if (row == nullptr || row->c133 < 0 || row->c133 >= 10 || (on != 0 && !ability->IsActive()))
        return 0;
    const uint32_t group = static_cast<uint32_t>(row->c133), show = on != 0 ? 1u : 0u;
    Model* m = u->m_pModel;
    m->SetPartGroupVisible(1, group, show);
    m->SetEffectGroupVisible(1, group, show);
    m->SetPartGroupVisible(0, group, show);
    m->SetEffectGroupVisible(0, group, show);
    return 0;
}

// --- World ----------------------------------------------------------------------------------

// Command 3: int decal kind; int placement; int bone.
int32_t TsDecal(const uint8_t* args, uint32_t size, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t kind = 0, placement = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (m == nullptr || !PopToolScriptInt(kind) || !PopToolScriptInt(placement) || !PopToolScriptInt(bone))
        return 0;
    const GameObject* o = ToolScriptOwnerObject(owner);
    Z_Matrix at;
    if (placement == 0) {
        at = TsOwnerMatrix(o);
    } else if (placement == 1) {
        Z_Vector p;
        if (!TsTransformedBone(o, m, bone, p))
            return 0;
        Z_Matrix boneMatrix;
        UnitModel::GetSimulatedBoneMatrix(m, static_cast<uint32_t>(bone), &boneMatrix);
        Z_Quaternion r;
        boneMatrix.GetQuaternion(r);
        at = Z_Matrix(p, r);
    } else if (placement != 2) {
        return 0;
    }
    DecalManager::SpawnDecalAt(kind, &at);
    return 0;
}

// Command 5: int world-object kind; int placement; int bone.
int32_t TsWorldObjectCommand(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t kind = 0, placement = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (u == nullptr || !PopToolScriptInt(kind) || !PopToolScriptInt(placement) || !PopToolScriptInt(bone) ||
        kind < 0 || kind >= WORLD_KIND_COUNT)
        return 0;
    Z_Vector at = u->m_Position;
    if (placement == 1) {
        if (!TsTransformedBone(u, u->m_pModel, bone, at))
            return 0;
    } else if (placement != 0) {
        return 0;
    }
    // On the ground: the object manager takes a placement's height above
    // the ground there.
    at.z = 0.0f;
    Z_Quaternion rotation = u->m_Orientation;
    if (TsIsOneOf(kind, kTsTurnedObjectKinds)) {
        Z_Quaternion quarter;
        quarter.SetAxisAngleDegrees(0.0f, 0.0f, 1.0f, 90.0f);
        rotation = rotation * quarter;
    }
    ObjectManager::CreateObject(kind, u->GetOwner(), Z_Matrix(at, rotation), -1);
    return 0;
}

// Command 6: int unit kind; float x; float y. A unit for player 0, who is
// set up first when not in the game.
int32_t TsSpawnUnit(const uint8_t* args, uint32_t size, void*)
{
    int32_t kind = 0;
    float x = 0.0f, y = 0.0f;
    SetToolScriptArgs(args, size);
    if (!PopToolScriptInt(kind) || !PopToolScriptFloat(x) || !PopToolScriptFloat(y) || kind < 0 ||
        gDatLoader.FindRow(DAT_Units, kind) == nullptr || !(x == x) || !(y == y))
        return 0;
    if (!PlayerManager::IsPlayerInGame(0)) {
        PlayerManager::InitPlayer(0, Z_String("Player_0"), 0);
        PlayerManager::SetPlayerInGame(0, 1);
    }
    UnitManager::CreateUnit(kind, 0, Z_Matrix(Z_Vector(x, y, TsGroundHeightAt(x, y))), 1, -1);
    return 0;
}

// Command 38: int effect; int placement; int bone. An effect at a bone,
// turned as the owner.
int32_t TsEffectAtBone(const uint8_t* args, uint32_t size, void* owner)
{
    Model* m = ToolScriptOwnerModel(owner);
    int32_t effect = 0, placement = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (m == nullptr || !PopToolScriptInt(effect) || !PopToolScriptInt(placement) || !PopToolScriptInt(bone) ||
        effect < 0 || static_cast<uint32_t>(effect) >= EFFECT_DEFINITION_COUNT || placement != 1)
        return 0;
    const GameObject* o = ToolScriptOwnerObject(owner);
    Z_Vector at;
    if (!TsTransformedBone(o, m, bone, at))
        return 0;
    if (Effect* e = EffectManager::SpawnEffect(effect, nullptr)) {
        e->SetOrientation(o->m_Orientation);
        e->SetPosition(at);
    }
    return 0;
}

// --- Units -----------------------------------------------------------------------------------

// Command 2: int spell. The unit casting a healing spell restores its
// target's health in full, paying the spell's cost.
int32_t TsHealTarget(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* caster = ToolScriptOwnerUnit(owner);
    int32_t spell = 0;
    if (caster == nullptr || !TsOneInt(args, size, spell))
        return 0;
    const Order* o = caster->GetCurrentOrder();
    if (o == nullptr || o->m_Kind != ORDER_CAST_SPELL || !TsIsOneOf(spell, kTsHealingSpells))
        return 0;
    if (o->GetInt(kTsCastTargetKind) != OBJECT_CLASS_UNIT)
        return 0;
    Unit* target = GetObjectByHandle(static_cast<uint16_t>(o->GetInt(kTsCastTargetHandle)), 0);
    if (target == nullptr || !target->IsInUse() || target->IsDead() ||
        (target->GetHealth() >> 16) == target->GetMaxHealth())
        return 0;
    const auto* row = static_cast<const DatSpellsRow*>(gDatLoader.FindRow(DAT_Spells, spell));
    if (row == nullptr)
        return 0;
    if (Effect* e = EffectManager::SpawnEffect(row->c4, nullptr)) {
        e->SetPosition(target->m_Position);
        e->SetOrientation(target->m_Orientation);
        e->AttachToUnit(target);
    }
    int32_t cost = 0;
    if (caster->GetKindId() == kTsRavenCaster) {
        if (CrypManager::FindTrackedValue(caster) == 0)
            return 0;
    } else {
        cost = static_cast<int32_t>(static_cast<float>(row->c2 << 16) * caster->GetTechniqueModifier(9, 1));
        if (caster->GetStamina() < cost)
            return 0;
    }
    target->SetHealth(target->GetMaxHealth() << 16);
    if (caster->GetKindId() == kTsRavenCaster)
        CrypManager::SpendRavens(caster, 1);
    else
        caster->AddStamina(-cost);
    target->m_DotActive = 0;
    target->m_DotDamage = 0;
    if (!target->m_MeleeEngaged)
        UnitData::PlayKindSound(kTsHealedSoundClass, target);
    return 0;
}

// Command 21: the unit dies now.
int32_t TsDie(const uint8_t*, uint32_t, void* owner)
{
    if (Unit* u = ToolScriptOwnerUnit(owner))
        u->SetDeathTime(1);
    return 0;
}

// The ability of the kind that these commands fire: the gear's when active
// and of that kind, else the first active one of the unit's list.
MagicAbility* TsScriptAbility(const Unit* u, int32_t kind, bool* fromList)
{
    const BattleGearItem* gear = u->GetBattleGear();
    *fromList = false;
    if (gear != nullptr && gear->m_Active && gear->m_pAbility != nullptr && gear->m_pAbility->GetKind() == kind)
        return gear->m_pAbility;
    *fromList = true;
    for (auto* n = u->m_Abilities.GetHead(); n != nullptr; n = n->Next())
        if (MagicAbility* a = n->Data(); a != nullptr && a->IsActive() && a->GetKind() == kind)
            return a;
    return nullptr;
}

int32_t TsFiredByScript(const MagicAbility* a)
{
    return a != nullptr && a->GetRow() != nullptr && a->GetRow()->c9 == kTsScriptFiredMode ? 1 : 0;
}

// Command 33: int ability kind.
int32_t TsTriggerAbility(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t kind = 0;
    bool fromList = false;
    if (u == nullptr || !TsOneInt(args, size, kind))
        return 0;
    MagicAbility* a = TsScriptAbility(u, kind, &fromList);
    if (TsFiredByScript(a))
        a->Fire();
    return 0;
}

// Command 34: int ability kind; int bone. The ability is placed at the bone
// (a listed ability also turned as it) and fired.
int32_t TsPlaceAbility(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t kind = 0, bone = 0;
    SetToolScriptArgs(args, size);
    if (u == nullptr || u->m_pModel == nullptr || !PopToolScriptInt(kind) || !PopToolScriptInt(bone) ||
        kind > kTsHighestAbilityKind || bone < 0 || static_cast<uint32_t>(bone) >= u->m_pModel->GetBoneCount())
        return 0;
    bool fromList = false;
    MagicAbility* a = TsScriptAbility(u, kind, &fromList);
    if (!TsFiredByScript(a))
        return 0;
    Z_Matrix boneMatrix;
    UnitModel::GetSimulatedBoneMatrix(u->m_pModel, static_cast<uint32_t>(bone), &boneMatrix);
    const Z_Matrix at = boneMatrix * TsOwnerMatrix(u);
    a->SetPosition(at.GetTranslation());
    if (fromList) {
        Z_Vector axis;
        float radians = 0.0f;
        at.GetAxisAngle(axis, radians);
        Z_Quaternion q;
        q.SetAxisAngle(axis, radians);
        a->SetOrientation(q);
    }
    a->Fire();
    return 0;
}

// --- Sounds -----------------------------------------------------------------------------------

// Command 11: a step's voice, then the ground's sound under the unit.
int32_t TsGroundSound(const uint8_t*, uint32_t, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    if (u == nullptr)
        return 0;
    UnitData::PlayKindSound(kTsStepSoundClass, u);
    const Terrain* t = gLevel.GetTerrain();
    if (t == nullptr)
        return 0;
    const float x = u->m_Position.x, y = u->m_Position.y;
    int32_t event = -1;
    if (t->IsWaterAt(x, y, false)) {
        event = kTsWaterStepEvent;
    } else {
        const int32_t type = t->GetTerrainTypeAt(x, y);
        if (type >= 0 && type < 6)
            event = kTsTerrainStepEvents[type];
    }
    TsPlaySoundAt(event, u->m_Position, false);
    return 0;
}

// Command 32: int horse-sound row.
int32_t TsHorseSound(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t id = 0;
    if (u == nullptr || !TsIsOneOf(u->GetKindId(), kTsHorseKinds) || !TsOneInt(args, size, id))
        return 0;
    const auto* row = static_cast<const DatHorseSoundRow*>(gDatLoader.FindRow(DAT_HorseSound, id));
    if (row != nullptr)
        TsPlaySoundAt(u->m_TextureSet == kTsSecondVoiceTextureSet ? row->c2 : row->c1, u->m_Position, true);
    return 0;
}

// Command 39: int sound event, at the particle system.
int32_t TsParticleSound(const uint8_t* args, uint32_t size, void* owner)
{
    int32_t event = 0;
    if (owner == nullptr || !ToolScriptOwnerIsParticleSystem() || !TsOneInt(args, size, event))
        return 0;
    TsPlaySoundAt(event, static_cast<ParticleSystem*>(owner)->m_Position, true);
    return 0;
}

// Command 40: int sound event; int (not used). At the owner.
int32_t TsObjectSound(const uint8_t* args, uint32_t size, void* owner)
{
    GameObject* o = ToolScriptOwnerObject(owner);
    int32_t event = 0;
    if (o == nullptr || !TsOneInt(args, size, event))
        return 0;
    Z_Vector at;
    o->GetPosition(at);
    TsPlaySoundAt(event, at, true);
    return 0;
}

// Command 41: int speech event, at the unit.
int32_t TsSpeech(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t event = 0;
    if (u == nullptr || !TsOneInt(args, size, event))
        return 0;
    const float position[3] = {u->m_Position.x, u->m_Position.y, u->m_Position.z};
    Feedback().PlaySpeechEvent(event, position, 1);
    return 0;
}

// Command 42: int sound class of the unit's kind.
int32_t TsKindSound(const uint8_t* args, uint32_t size, void* owner)
{
    Unit* u = ToolScriptOwnerUnit(owner);
    int32_t soundClass = 0;
    if (u != nullptr && TsOneInt(args, size, soundClass))
        UnitData::PlayKindSound(soundClass, u);
    return 0;
}

struct TsHandlerEntry
{
    uint32_t index;
    ToolScriptHandler handler;
};

const TsHandlerEntry kTsHandlers[] = {
    {TOOLSCRIPT_HEAL_TARGET, TsHealTarget},
    {TOOLSCRIPT_DECAL, TsDecal},
    {TOOLSCRIPT_WORLD_OBJECT, TsWorldObjectCommand},
    {TOOLSCRIPT_SPAWN_UNIT, TsSpawnUnit},
    {TOOLSCRIPT_HIDE_ALL_ATTACHMENTS, TsHideAllAttachments},
    {TOOLSCRIPT_HIDE_ATTACHMENT, TsHideAttachment},
    {TOOLSCRIPT_MESH_OFF, TsMeshOff},
    {TOOLSCRIPT_GROUND_SOUND, TsGroundSound},
    {TOOLSCRIPT_SHOW_ALL_ATTACHMENTS, TsShowAllAttachments},
    {TOOLSCRIPT_SHOW_ATTACHMENT, TsShowAttachment},
    {TOOLSCRIPT_BATTLE_GEAR_GROUP, TsBattleGearGroup},
    {TOOLSCRIPT_MESH_ON, TsMeshOn},
    {TOOLSCRIPT_DIE, TsDie},
    {TOOLSCRIPT_TEXTURE_SET, TsTextureSet},
    {TOOLSCRIPT_REMOVE_EFFECT, TsRemoveEffect},
    {TOOLSCRIPT_HORSE_SOUND, TsHorseSound},
    {TOOLSCRIPT_TRIGGER_ABILITY, TsTriggerAbility},
    {TOOLSCRIPT_PLACE_ABILITY, TsPlaceAbility},
    {TOOLSCRIPT_EFFECT_AT_BONE, TsEffectAtBone},
    {TOOLSCRIPT_PARTICLE_SOUND, TsParticleSound},
    {TOOLSCRIPT_OBJECT_SOUND, TsObjectSound},
    {TOOLSCRIPT_SPEECH, TsSpeech},
    {TOOLSCRIPT_KIND_SOUND, TsKindSound},
    {TOOLSCRIPT_ENTRY_ATTACHMENT_MASK, TsEntryAttachmentMask},
    {TOOLSCRIPT_ENTRY_EFFECT_MASK, TsEntryEffectMask},
    {TOOLSCRIPT_TOGGLE_ATTACHMENT, TsToggleAttachment},
    {TOOLSCRIPT_TOGGLE_EFFECT, TsToggleEffect},
};

}  // namespace

void RegisterToolScriptHandlers()
{
    for (const TsHandlerEntry& e : kTsHandlers)
        RegisterToolScriptCommand(e.index, e.handler);
    RegisterToolScriptCombatCommands();
}

// The per-turn steps of a unit: the model step (animation and root motion)
// and the simulation step (the current order's step and the time-based
// changes).
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "z_standard/Z_FatalError.h"

void Unit::UpdateModel(uint32_t now)
{
    if (m_AnimSpeedDirty)
        UpdateSpeedFactors();
    m_DrawOrient = m_Orientation;
    AdvanceModel(now);
    if (m_FadeDir != 0 && m_FadeHold == 0) {
        m_FadeLevel = m_FadeDir > 0 ? 1.0f : 0.0f;
        m_FadeDir = 0;
        m_FadeStart = 0;
    }
}

void Unit::AdvanceModel(uint32_t now)
{
    // The same on every machine, whatever each one draws: a kind that always
    // animates poses its whole skeleton, any other only its root bones (the
    // frame step poses what is drawn, on its own layer).
    const bool alwaysAnimates = m_pKindData != nullptr && UnitKindData::AlwaysAnimates(m_pKindData);
    if (m_Riding && m_pMount != nullptr) {
        // The carrier moves the rider and steps its model.
        if (m_pModel != nullptr && alwaysAnimates) {
            Z_Vector ignored;
            UnitModel::Advance(m_pModel, now, 1, &ignored);
        }
        return;
    }
    Z_Vector world(0, 0, 0), piece;
    GetSlideStep(piece, now);
    world += piece;
    if (!IsDead()) {
        GetNudgeStep(piece, now);
        world += piece;
    }
    Z_Vector local(0, 0, 0);
    if (m_pModel != nullptr)
        UnitModel::Advance(m_pModel, now, alwaysAnimates ? 1 : 0, &local);
    MoveBy(local, world);
    if (IsHorseKind() && gLevel.GetTerrain() != nullptr)
        AlignToSlope(m_Position, m_Orientation);
    if (m_pRider != nullptr && m_Riding) {
        Unit* rider = m_pRider;
        if (rider->m_pModel != nullptr) {
            Z_Vector ignored;
            UnitModel::Advance(rider->m_pModel, now, 0, &ignored);
        }
        if (!rider->m_SightHeld)
            rider->m_SightPosition = rider->m_Position;
    }
}

void Unit::Update(uint32_t now)
{
    PresentationSteps(now);
    RunCombatPreSteps(this, now);
    if (!IsHeld()) {
        const int32_t kind = GetCurrentOrderKind();
        const bool idle = kind == ORDER_IDLE;
        if (idle != (m_SightCached != 0)) {
            m_SightCached = idle ? 1 : 0;
            FogOfWar::MarkUnitSightDirty(m_Owner);
        }
        if (kind == ORDER_CLEAR_ALL) {
            m_Orders.Kill();
        } else if (kind >= 0 && kind < ORDER_KIND_COUNT && kind != ORDER_INVALID_33) {
            if (UnitOrderStep step = GetUnitOrderStep(kind))
                step(this, now);
        } else if (kind != -1 || m_Orders.GetCurrent() != nullptr) {
            Z_FATAL("Invalid Order.");
        }
    }
    if (m_Orders.GetCurrent() == nullptr)
        return;
    if (GetCurrentOrderKind() == ORDER_MOVE || m_Region == 0xFFFF) {
        if (const PathingRegionMap* regions = gLevel.GetPathingCategoryGrid(0))
            m_Region = regions->GetRegionAt(m_Position.x, m_Position.y);
    }
    ApplyDamageOverTime();
    Regenerate();
    PayRunningCost();
    if (m_Orders.GetCurrent() == nullptr)
        return;
    DropInactiveAbilities();
    const int32_t maxStamina = GetMaxStamina() * 65536;
    if (m_Stamina < 0)
        m_Stamina = 0;
    if (m_Stamina > maxStamina)
        m_Stamina = maxStamina;
    if (m_IsAmbient && now - m_FadeTime > 3000)
        SetDeathTime(0);
    KeepBuildingOrder();
    m_PrevPos = m_Position;
    m_PrevOrient = m_Orientation;
}

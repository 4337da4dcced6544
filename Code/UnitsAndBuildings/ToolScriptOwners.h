// What a ToolScript handler's owner is: the game object whose model ran the
// event (a unit, a building or a visual building), or a particle system for
// a particle emitter's event.
#pragma once

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "Data/ToolScriptExecutor.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/GameObject.h"

class Model;

// The owner as a game object; null for a particle system's event or none.
inline GameObject* ToolScriptOwnerObject(void* owner)
{
    return owner != nullptr && !ToolScriptOwnerIsParticleSystem() ? static_cast<GameObject*>(owner) : nullptr;
}

// The owner when it is a unit (class 0); null otherwise.
inline Unit* ToolScriptOwnerUnit(void* owner)
{
    GameObject* o = ToolScriptOwnerObject(owner);
    return o != nullptr && o->GetClassId() == OBJECT_CLASS_UNIT ? static_cast<Unit*>(o) : nullptr;
}

// The model of a unit, building or visual building owner; null for any
// other owner or one without a model.
inline Model* ToolScriptOwnerModel(void* owner)
{
    GameObject* o = ToolScriptOwnerObject(owner);
    if (o == nullptr)
        return nullptr;
    switch (o->GetClassId()) {
    case OBJECT_CLASS_UNIT:
        return static_cast<Unit*>(o)->m_pModel;
    case OBJECT_CLASS_BUILDING:
        return static_cast<Building*>(o)->m_pModel;
    case OBJECT_CLASS_VISUAL_BUILDING:
        return static_cast<VisualBuilding*>(o)->GetModel();
    default:
        return nullptr;
    }
}

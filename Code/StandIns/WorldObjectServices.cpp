// Stand-ins for what the world's objects call in subsystems that are not
// built yet: visual objects, the unit
// damage calls, buildings by pool slot and magic objects. Each keeps what it was asked
// for, so that the calls can be seen.
#include <memory>
#include <vector>

#include "Units/Unit.h"
#include "Shell/GameClock.h"
#include "Shell/GlobalObjects.h"
#include "World/ObjectGridTree.h"
#include "World/StaticObject.h"
#include "World/VisualObjectManager.h"
#include "World/WorldModel.h"
#include "World/WorldObject.h"
#include "z_standard/Z_String.h"

// --- Visual objects: kept in a list that owns them; a released one leaves
// it, a detached one (a remembered image) stays. ---
namespace {
constexpr uint32_t kVisualCapacity = 10000;
std::vector<std::unique_ptr<VisualObject>> sVisuals;

VisualObject* NewVisual()
{
    // A full list forgets its remembered images first.
    if (sVisuals.size() >= kVisualCapacity) {
        size_t kept = 0;
        for (size_t i = 0; i < sVisuals.size(); ++i)
            if (!sVisuals[i]->m_Detached) {
                sVisuals[kept] = std::move(sVisuals[i]);
                sVisuals[kept]->m_Slot = static_cast<uint32_t>(kept);
                ++kept;
            }
        sVisuals.resize(kept);
    }
    if (sVisuals.size() >= kVisualCapacity)
        return nullptr;
    sVisuals.push_back(std::make_unique<VisualObject>());
    sVisuals.back()->m_Slot = static_cast<uint32_t>(sVisuals.size() - 1);
    return sVisuals.back().get();
}
}  // namespace

VisualObject* VisualObjectManager::CreateForStatic(StaticObject* object)
{
    VisualObject* v = NewVisual();
    if (v != nullptr)
        v->m_pStatic = object;
    return v;
}

VisualObject* VisualObjectManager::CreateForWorld(WorldObject* object)
{
    VisualObject* v = NewVisual();
    if (v != nullptr)
        v->m_pWorld = object;
    return v;
}

void VisualObjectManager::Release(VisualObject* visual)
{
    if (visual == nullptr || visual->m_Slot >= sVisuals.size() || sVisuals[visual->m_Slot].get() != visual)
        return;
    const uint32_t slot = visual->m_Slot;
    std::swap(sVisuals[slot], sVisuals.back());
    sVisuals[slot]->m_Slot = slot;
    sVisuals.pop_back();
}

void VisualObjectManager::UpdateTurn(uint32_t) {}

// Drawing: the source's model where the source is, with its opacity.
namespace {
std::vector<VisualObject*> sBlendedVisuals;

// A scale outside 0.001 .. 1000 (levels whose records hold no scale) draws
// at full size.
float DrawScale(float v)
{
    return v > 0.001f && v < 1000.0f ? v : 1.0f;
}

Z_Matrix StaticMatrix(const StaticObject* s)
{
    Z_Matrix m(s->m_Position, s->m_Orientation);
    m.Scale(DrawScale(s->m_Scale[0]), DrawScale(s->m_Scale[1]), DrawScale(s->m_Scale[2]));
    return m;
}

template <class F>
void ForEachWorldVisualInView(F f)
{
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_WORLD_OBJECT);
    if (inView == nullptr)
        return;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        WorldObject* o = static_cast<WorldObject*>(n->Data());
        if (o->m_pVisual != nullptr && o->m_pVisual->IsShown())
            f(o->m_pVisual);
    }
}
}  // namespace

int32_t VisualObject::NeedsBlending() const
{
    if (m_pWorld != nullptr)
        return m_pWorld->GetFadeFactor(gGameClock.GetGameTime()) != 1.0f ? 1 : 0;
    return 0;
}

Z_Vector VisualObject::GetPosition() const
{
    if (m_pWorld != nullptr)
        return m_pWorld->m_Position;
    if (m_pStatic != nullptr)
        return m_pStatic->m_Position;
    return Z_Vector();
}

void VisualObject::DrawStatic(int32_t, uint32_t now)
{
    const StaticObject* s = m_pStatic;
    if (s == nullptr || !m_Shown)
        return;
    const Z_Matrix world = StaticMatrix(s);
    WorldModel::Render(s->m_pModel, world, now, s->m_Alpha);
    if (m_pOldModel != nullptr)
        WorldModel::Render(m_pOldModel, world, now, s->m_RemainsAlpha < s->m_Alpha ? s->m_RemainsAlpha : s->m_Alpha);
}

void VisualObject::DrawWorld(int32_t blended, uint32_t now)
{
    const WorldObject* o = m_pWorld;
    if (o == nullptr || !m_Shown)
        return;
    WorldModel::Render(o->m_pModel, Z_Matrix(o->m_Position, o->m_Orientation), now,
                       blended ? o->GetFadeFactor(gGameClock.GetGameTime()) : 1.0f);
}

void VisualObjectManager::Draw(uint32_t now)
{
    sBlendedVisuals.clear();
    ForEachWorldVisualInView([now](VisualObject* v) {
        if (v->NeedsBlending())
            sBlendedVisuals.push_back(v);
        else
            v->DrawWorld(0, now);
    });
}

void VisualObjectManager::DrawBlended(uint32_t now)
{
    for (VisualObject* v : sBlendedVisuals)
        v->DrawWorld(1, now);
    sBlendedVisuals.clear();
}
uint32_t VisualObjectManager::GetActiveCount() { return static_cast<uint32_t>(sVisuals.size()); }

// Every shown visual object in view is drawn each frame.
int32_t VisualObjectManager::WasDrawn(const VisualObject* visual)
{
    return (visual != nullptr && visual->IsShown()) ? 1 : 0;
}

int32_t VisualObject::HitTest(const Z_Vector& start, const Z_Vector& end) const
{
    return m_pWorld != nullptr ? m_pWorld->HitTest(start, end) : 0;
}

void VisualObject::Detach()
{
    m_pStatic = nullptr;
    m_pWorld = nullptr;
    m_Detached = 1;
}

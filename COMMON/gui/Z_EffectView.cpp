/*
 * Shows a particle system at a control's place in the GUI's 3-D frame. The base control's position
 * and orientation fields are the shared state: loading, the setters and a bone link write them,
 * PlaceSystem hands them to the running system, and MakeBox builds from them the box used for
 * picking, visibility and bounds drawing. The view does not create the system, and m_System may be
 * null, so code that uses it tests it first. Reset starts the system, Update moves it and drops it
 * once it has ended.
 */
#include "gui/Z_EffectView.h"

#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_GuiFrame3D.h"
#include "models/ParticleSystem.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_TableReader.h"

Z_EffectView::Z_EffectView() : m_System(nullptr), m_Template(0), m_ScaleXYZ(1.0f, 1.0f, 1.0f)
{
    m_HighlightWhenFocused = 0;
}

Z_EffectView::Z_EffectView(const Z_EffectView& other)
    : Z_Control(other),
      m_System(nullptr),
      m_Template(other.m_Template),
      m_FileName(other.m_FileName),
      m_ScaleXYZ(1.0f, 1.0f, 1.0f),
      m_Link(other.m_Link)
{
}

// The target keeps its own m_System, so two views never come to share one running system through
// assignment.
Z_EffectView& Z_EffectView::operator=(const Z_EffectView& other)
{
    if (this != &other) {
        Z_Control::CopyFrom(other);
        m_Template = other.m_Template;
        m_FileName = other.m_FileName;
        m_Link = other.m_Link;
    }
    return *this;
}

Z_Vector Z_EffectView::GetWorldPlace() const
{
    return Z_GuiWorldPosition(Z_Vector(m_X, m_Y, m_Z));
}

void Z_EffectView::PlaceSystem()
{
    if (m_System == nullptr)
        return;
    m_System->SetPosition(GetWorldPlace());
    m_System->SetOrientation(Z_GuiWorldOrientation(m_Orientation));
}

void Z_EffectView::Reset(uint32_t timeMs)
{
    // A running system is left alone, so calling this again does not restart the effect.
    if (m_System && !m_System->IsStarted())
        m_System->Start(timeMs);
}

void Z_EffectView::Update(uint32_t /*timeMs*/)
{
    if (m_System == nullptr)
        return;
    // Both tests are needed: a stopped system may still have live particles to show. A system that
    // is empty and not yet started is dropped too, so Reset has to come before the first Update.
    if (!m_System->IsStarted() && m_System->IsEmpty()) {
        Release();
        return;
    }
    Z_BonePlacement p;
    if (m_Link.Place(p)) {
        // The bone position is relative to the control, so it is turned by the control's rotation
        // before the control's position is added. With the control at (10, 0, 0), a half turn
        // about z and a bone at (0, 1, 0), the view lands at (10, -1, 0).
        Z_Vector b = p.bone;
        p.controlRotation.Rotate(b);
        const Z_Vector at = p.controlPosition + b;
        m_X = at.x;
        m_Y = at.y;
        m_Z = at.z;
        m_Orientation = Z_QuatProduct(p.boneRotation, p.controlRotation);
        m_ScaleXYZ = p.scale;
    }
    PlaceSystem();
}

void Z_EffectView::Release()
{
    if (m_System)
        m_System->Reset();
    m_System = nullptr;
}

void Z_EffectView::SetPosition3D(const Z_Vector& p)
{
    m_X = p.x;
    m_Y = p.y;
    m_Z = p.z;
    PlaceSystem();
}

void Z_EffectView::SetOrientation(const Z_Quaternion& q)
{
    m_Orientation = q;
    PlaceSystem();
}

Z_OrientedBox Z_EffectView::MakeBox() const
{
    Z_OrientedBox box;
    box.Clear();
    // The box is a fixed cube of half extent 1, whatever the size of the effect; DrawBounds
    // therefore draws sides of 2.
    box.m_HalfExtents.Set(1.0f, 1.0f, 1.0f);
    box.m_Centre = GetWorldPlace();
    box.m_Rotation = Z_GuiWorldOrientation(m_Orientation);
    return box;
}

uint32_t Z_EffectView::HitTest(float x, float y) const
{
    Z_Vector ray[2];
    MakePickRay(x, y, ray);
    return IntersectRay(ray, nullptr);
}

void Z_EffectView::DrawBounds(const Z_Color& color)
{
    if (RastSetWorldMatrix == nullptr)
        return;
    RastSetWorldMatrix(MakeBox().GetMatrix());
    Z_RUTBox::Draw(2.0f, 2.0f, 2.0f, color);
}

uint32_t Z_EffectView::IsVisible(const void* frustum) const
{
    uint32_t flags = 0;
    return frustum && static_cast<const Z_Frustum*>(frustum)->TestOrientedBox(MakeBox(), flags) ? 1u : 0u;
}

uint32_t Z_EffectView::IntersectRay(const Z_Vector* ray, Z_Vector* hit) const
{
    if (ray == nullptr || !Z_RayIsUsable(ray))
        return 0;
    Z_Vector at;
    if (!MakeBox().IntersectRay(ray[0], ray[1], at))
        return 0;
    if (hit)
        *hit = at;
    return 1;
}

int Z_EffectView::LoadRecord(Z_ScreenReadContext& context)
{
    Z_DataCursor& c = *context.cursor;
    Z_Vector offset;
    if (!Load(c) || !c.Get(offset.x) || !c.Get(offset.y) || !c.Get(offset.z) || !c.Get(m_FileName) ||
        !c.Get(m_Link.fileControlName) || !c.Get(m_Link.fileBoneName))
        return 0;
    // Reached only when the whole record was read; a failed read returns 0 before any template is
    // loaded.
    m_Link.offset = offset;
    if (!m_FileName.IsEmpty())
        m_Template = LoadParticleTemplate(context.folder + m_FileName, true);
    SetPosition3D(Z_Vector(m_X, m_Y, m_Z));
    SetOrientation(m_Orientation);
    return 1;
}

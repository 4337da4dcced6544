/*
 * Shows one animated model in a GUI scene and answers picking and visibility queries for it. The
 * model is loaded by name through a model system, and its handle, placement, scale and colour are
 * shared by all later calls. Drawing poses the model and renders it with the GUI world matrix,
 * while bounds, ray and frustum tests work from oriented boxes rebuilt on each call from the
 * model's BOX_GROUP attachment points. Without a loaded model, drawing does nothing and the
 * queries find nothing.
 */
#include "gui/Z_ModelElement.h"

#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "gui/Z_GuiFrame3D.h"
#include "gui/Z_Screen.h"
#include "models/AttachmentPoint.h"
#include "models/ModelSystem.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_Timer.h"

Z_ModelElement::Z_ModelElement() : m_Scale(1.0f, 1.0f, 1.0f), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_Blend(1) {}

// Delegates to the default constructor first, because the assignment asks m_Model whether it is
// loaded and so needs it constructed and empty.
Z_ModelElement::Z_ModelElement(const Z_ModelElement& other) : Z_ModelElement()
{
    *this = other;
}

Z_ModelElement& Z_ModelElement::operator=(const Z_ModelElement& other)
{
    // Without this test, self-assignment would free the model and then find nothing loaded to
    // copy.
    if (this == &other)
        return *this;
    m_Position = other.m_Position;
    m_Orientation = other.m_Orientation;
    m_Scale = other.m_Scale;
    m_Color = other.m_Color;
    m_Blend = other.m_Blend;
    if (m_Model.IsLoaded())
        m_Model.Free();
    m_Name = Z_String("");
    // The copy loads its own model instead of sharing the handle, and its animation starts from
    // the current tick. If the load fails, the name stays empty.
    if (other.m_Model.IsLoaded())
        SetModel(&Z_Screen::GetModelSystem(), other.m_Name, 0, Z_GetTickCount());
    return *this;
}

Z_ModelElement::~Z_ModelElement()
{
    if (m_Model.IsLoaded())
        m_Model.Free();
}

int Z_ModelElement::SetModel(ModelSystem* system, const Z_String& name, int32_t variant, uint32_t timeMs)
{
    if (name.IsEmpty() || variant == -1 || system == nullptr || !system->IsInitialised())
        return 0;
    Z_String previous;
    Z_GetCurrentDirectory(previous);
    // The load runs with the system's folder as current directory; the old one is put back before
    // the result is checked, so a failed load restores it too.
    Z_SetCurrentDirectory(system->GetFolder());
    ModelHandle handle;
    handle.system = system;
    handle.name = name;
    handle.variant = static_cast<uint32_t>(variant);
    const int loaded = m_Model.Load(handle);
    Z_SetCurrentDirectory(previous);
    if (!loaded)
        return 0;
    m_Name = name;
    // A negative index means the model has no animation to start.
    const int32_t first = m_Model.FindFirstAnimation();
    if (first >= 0)
        m_Model.ChangeAnimation(first, timeMs, 0, 0);
    return 1;
}

Z_Matrix Z_ModelElement::GetWorldMatrix() const
{
    return Z_GuiWorldMatrix(m_Position, m_Orientation, m_Scale);
}

void Z_ModelElement::Draw(uint32_t timeMs)
{
    if (!m_Model.IsLoaded())
        return;
    // The values returned here are kept so that the blend and test switches can be put back after
    // rendering.
    const uint32_t blend = Z_RastCall(RastSetAlphaBlend, m_Blend, 5u, 6u);
    const uint32_t test = Z_RastCall(RastSetAlphaTest, 1u, 0.01f);
    m_Model.SetHighlight(1, m_Color);
    m_Model.Update(timeMs, 0, 0, -1);
    m_Model.Pose(timeMs, Z_Matrix());
    m_Model.Render(GetWorldMatrix());
    Z_RastCall(RastSetAlphaBlend, blend, 5u, 6u);
    Z_RastCall(RastSetAlphaTest, test, 0.0f);
}

void Z_ModelElement::GetWorldPosition(Z_Vector* out) const
{
    if (out)
        *out = Z_GuiWorldPosition(m_Position);
}

std::vector<Z_OrientedBox> Z_ModelElement::GetWorldBoxes() const
{
    std::vector<Z_OrientedBox> boxes;
    if (!m_Model.IsLoaded())
        return boxes;
    const Z_Matrix world = GetWorldMatrix();
    const Z_Quaternion rotation = Z_GuiWorldOrientation(m_Orientation);
    const uint32_t n = m_Model.GetAttachmentPointCount(BOX_GROUP);
    for (uint32_t i = 0; i < n; ++i) {
        AttachmentPoint point;
        m_Model.PlaceAtAttachmentPoint(BOX_GROUP, i, point);
        Z_OrientedBox box = point.box;
        // The box is in model space: its centre takes the full world matrix, its rotation is
        // combined with the element's, and its half extents take only m_Scale. A half extent of 2
        // at scale 1.5 becomes 3.
        box.m_Centre.Transform(world);
        box.m_Rotation = Z_QuatProduct(rotation, point.box.m_Rotation);
        box.m_HalfExtents.Set(box.m_HalfExtents.x * m_Scale.x, box.m_HalfExtents.y * m_Scale.y,
                              box.m_HalfExtents.z * m_Scale.z);
        boxes.push_back(box);
    }
    return boxes;
}

void Z_ModelElement::DrawBounds(const Z_Color& color) const
{
    if (RastSetWorldMatrix == nullptr)
        return;
    for (const Z_OrientedBox& box : GetWorldBoxes()) {
        RastSetWorldMatrix(box.GetMatrix());
        // Draw takes full edge lengths, so a half extent of 3 is passed as 6.
        Z_RUTBox::Draw(2.0f * box.m_HalfExtents.x, 2.0f * box.m_HalfExtents.y, 2.0f * box.m_HalfExtents.z, color);
    }
}

uint32_t Z_ModelElement::IntersectRay(const Z_Vector ray[2], Z_Vector* hit) const
{
    if (!Z_RayIsUsable(ray))
        return 0;
    // Boxes are tried in attachment-point order and the first one hit ends the search; hit is
    // written only then.
    for (const Z_OrientedBox& box : GetWorldBoxes()) {
        Z_Vector at;
        if (box.IntersectRay(ray[0], ray[1], at)) {
            if (hit)
                *hit = at;
            return 1;
        }
    }
    return 0;
}

uint32_t Z_ModelElement::IsVisible(const void* frustum) const
{
    const std::vector<Z_OrientedBox> boxes = GetWorldBoxes();
    if (frustum == nullptr || boxes.empty())
        return 0;
    for (const Z_OrientedBox& box : boxes) {
        uint32_t flags = 0;
        if (!static_cast<const Z_Frustum*>(frustum)->TestOrientedBox(box, flags))
            return 0;
    }
    return 1;
}

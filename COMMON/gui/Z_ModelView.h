// A model view (control type 11): one animated model in a screen, placed in
// the screens' GUI 3-D frame, hit-tested with a pick ray against the model's
// boxes. Effect views and text buttons can follow one of its bones.
//
// Record after the common control record: a 16-byte block (f32 scale x, y, z;
// u32 blend), then the model descriptor's name (relative to the screen's
// folder). A model that is named but does not load refuses the record.
#pragma once

#include "gui/Z_Control.h"
#include "gui/Z_ModelElement.h"

class Z_ModelView : public Z_Control
{
public:
    Z_ModelView();
    Z_ModelView(const Z_ModelView& other);
    Z_ModelView& operator=(const Z_ModelView& other);

    int32_t GetType() const override { return ZCT_MODELVIEW; }
    uint32_t Is3D() const override { return 1; }
    void Update(uint32_t timeMs) override { m_Element.Draw(timeMs); }
    void SetPosition3D(const Z_Vector& position) override;
    void SetOrientation(const Z_Quaternion& orientation) override;
    void SetColor(const Z_Color& color) override;
    void SetDisabledColor(const Z_Color& color) override;
    void Disable() override;
    void Enable() override;
    void SetAlpha(float factor) override;
    uint32_t HitTest(float x, float y) const override;
    void DrawBounds(const Z_Color& color) override { m_Element.DrawBounds(color); }
    uint32_t IsVisible(const void* frustum) const override { return m_Element.IsVisible(frustum); }
    uint32_t IntersectRay(const Z_Vector* ray, Z_Vector* hit) const override;
    void OnEnter() override { m_Element.m_Color = m_HighlightColor; }
    void OnLeave() override { m_Element.m_Color = m_Color; }
    void SetScale(float x, float y, float z) override;
    void GetScale(float* x, float* y, float* z) const override;
    uint32_t IsInteractive() const override { return 0; }
    void GetWorldPosition(Z_Vector* out) const override { m_Element.GetWorldPosition(out); }
    int LoadRecord(Z_ScreenReadContext& context) override;
    // Base copy, element copy (the model loaded again) and scale.
    virtual void CopyModelView(const Z_ModelView& other);

    Z_ModelElement& GetElement() { return m_Element; }
    const Z_ModelElement& GetElement() const { return m_Element; }
    // The control's position as a vector.
    Z_Vector GetPosition3D() const { return Z_Vector(m_X, m_Y, m_Z); }

protected:
    int LoadViewRecord(Z_ScreenReadContext& context);

    Z_ModelElement m_Element;
    Z_Vector m_ScaleXYZ;
};

// An effect view (control type 12): a particle system shown in a screen. The
// screen spawns the running system from the view's template in its own
// particle manager; the view places it every frame in the GUI 3-D frame,
// following a bone of a model view or model button when linked, and lets go
// of it once it has finished.
//
// Record after the common control record: a 12-byte block (f32 offset x, y,
// z), then the particle-system file name (relative to the screen's folder),
// the followed control's name and the bone's name.
#pragma once

#include "gui/Z_BoneLink.h"
#include "gui/Z_Control.h"
#include "models/ParticleTemplateCache.h"
#include "z_standard/Z_BoundBox.h"

class ParticleSystem;

class Z_EffectView : public Z_Control
{
public:
    Z_EffectView();
    // Everything but the running system and the scale.
    Z_EffectView(const Z_EffectView& other);
    Z_EffectView& operator=(const Z_EffectView& other);

    int32_t GetType() const override { return ZCT_EFFECTVIEW; }
    uint32_t Is3D() const override { return 1; }
    void Reset(uint32_t timeMs) override;
    void Update(uint32_t timeMs) override;
    void SetPosition3D(const Z_Vector& position) override;
    void SetOrientation(const Z_Quaternion& orientation) override;
    // Kept for game code; the particles keep their own colours.
    void SetColor(const Z_Color& color) override { m_Color = color; }
    void SetDisabledColor(const Z_Color& color) override { m_DisabledColor = color; }
    void Disable() override { m_Flags |= ZCF_DISABLED; }
    void Enable() override { m_Flags &= ~ZCF_DISABLED; }
    uint32_t HitTest(float x, float y) const override;
    void DrawBounds(const Z_Color& color) override;
    uint32_t IsVisible(const void* frustum) const override;
    uint32_t IntersectRay(const Z_Vector* ray, Z_Vector* hit) const override;
    uint32_t IsInteractive() const override { return 0; }
    int LoadRecord(Z_ScreenReadContext& context) override;

    int Follow(Z_Control* control, const Z_String& bone) { return m_Link.Follow(control, bone); }
    void Unfollow() { m_Link.Unfollow(); }
    // Resets the running system and forgets it.
    void Release();
    ParticleTemplateHandle GetParticleTemplate() const { return m_Template; }
    const Z_String& GetFileName() const { return m_FileName; }
    const Z_BoneLink& GetLink() const { return m_Link; }
    Z_Vector GetWorldPlace() const;

    // The running system (null when none); the screen's particle manager
    // clears it when the system ends.
    ParticleSystem* m_System;

private:
    void PlaceSystem();
    Z_OrientedBox MakeBox() const;

    ParticleTemplateHandle m_Template;
    Z_String m_FileName;
    Z_Vector m_ScaleXYZ;
    Z_BoneLink m_Link;
};

// A control of a kind whose behaviour this toolkit does not run yet (edit
// box, list box, combo box, check box, state button, radio group, model
// view, effect view, text button, model button): the screen reader reads its
// whole record so that the records after it stay in step, and keeps it in
// the screen with its common fields, so that it can be found by id, shown,
// focused and tabbed to like any control. It draws nothing.
//
// What it keeps of its own block: the text id of a check box or text button
// (with the text resolved from the screen's table; a text button without a
// table shows "Aa") and the name of the control a text button or effect view
// follows, with the link to it when that control is a model view or model
// button. An effect view also keeps its particle-system template, its offset
// and the system the screen started for it.
#pragma once

#include "gui/Z_Control.h"
#include "models/ParticleTemplateCache.h"

class ParticleSystem;

class Z_RecordControl : public Z_Control
{
public:
    explicit Z_RecordControl(int32_t type = ZCT_BASE) : m_Type(type) {}

    int32_t GetType() const override { return m_Type; }
    uint32_t Is3D() const override { return m_Type >= ZCT_MODELVIEW && m_Type <= ZCT_MODELBUTTON ? 1u : 0u; }
    uint32_t HitTest(float x, float y) const override { return Is3D() ? 0u : Z_Control::HitTest(x, y); }
    uint32_t IsInteractive() const override
    {
        return (m_Type == ZCT_SCROLLBAR || m_Type == ZCT_MODELVIEW || m_Type == ZCT_EFFECTVIEW) ? 0u : 1u;
    }
    void SetPosition(float x, float y) override
    {
        m_X = x;
        m_Y = y;
    }
    void SetSize(float width, float height) override
    {
        m_Width = width;
        m_Height = height;
    }
    void Disable() override { m_Flags |= ZCF_DISABLED; }
    void Enable() override { m_Flags &= ~ZCF_DISABLED; }
    void ApplyTextTable(const Z_TextTable* table) override;
    int LoadRecord(Z_ScreenReadContext& context) override;

    // The text of the text id (check boxes and text buttons).
    void ResolveOwnText(const Z_TextTable* table);
    const Z_String& GetText() const { return m_Text; }
    uint32_t GetOwnTextId() const { return m_OwnTextId; }
    const Z_String& GetFollowedName() const { return m_FollowedName; }
    Z_Control* GetFollowed() const { return m_Followed; }
    void SetFollowed(Z_Control* control) { m_Followed = control; }
    ParticleTemplateHandle GetParticleTemplate() const { return m_Template; }
    const Z_Vector& GetOffset() const { return m_Offset; }

    // The effect view's running system (null when none); the screen's
    // particle manager clears it when the system ends.
    ParticleSystem* m_System = nullptr;

private:
    int32_t m_Type;
    uint32_t m_OwnTextId = 0;
    Z_String m_Text;
    Z_String m_FollowedName;
    Z_Control* m_Followed = nullptr;
    ParticleTemplateHandle m_Template = 0;
    Z_Vector m_Offset;
};

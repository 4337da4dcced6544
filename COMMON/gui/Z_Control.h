// The base of every control a screen is built from: name and numeric id, a
// rectangle in fractions of the screen (or a point, orientation and scale for
// the 3-D controls), three colours, the state flags, the keyboard tab order,
// the ids and texts of the control's tooltip lines, and four timed
// transitions (move, rotate, scale, fade) that the screen advances each frame.
//
// The virtual operations are the interface through which the screen draws
// controls, routes input to them and changes their state; the base
// behaviour of each is documented at its declaration. Controls never draw at
// once: their Update queues image elements and text, which the screen draws
// in batches.
//
// Common record of a control in a screen file (little-endian): a string
// record (name), then a 68-byte block: f32 x, y, z; f32 orientation w, x, y,
// z; f32 width, height; u32 id; u32 draw group; u32 colour, disabled colour,
// highlight colour (packed ARGB); i32 tooltip element id; i32 tab order; u32
// highlight when focused; then a u32 count n and n u32 tooltip text ids.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_DataCursor;
class UVAnimationCache;
struct Z_TextTable;

// Control type numbers.
enum : int32_t {
    ZCT_BASE = -1,
    ZCT_PICTURE = 0,
    ZCT_BUTTON = 1,
    ZCT_LABEL = 2,
    ZCT_EDITBOX = 3,
    ZCT_LISTBOX = 4,
    ZCT_COMBOBOX = 5,
    ZCT_SCROLLBAR = 6,
    ZCT_CHECKBOX = 7,
    ZCT_STATEBUTTON = 8,
    ZCT_RADIOGROUP = 9,
    ZCT_PROGRESSBAR = 10,
    ZCT_MODELVIEW = 11,
    ZCT_EFFECTVIEW = 12,
    ZCT_TEXTBUTTON = 13,
    ZCT_MODELBUTTON = 14,
};

// Flag bits.
enum : uint32_t {
    ZCF_VISIBLE = 1,   // in a draw list
    ZCF_ACTIVE = 2,    // in the input list
    ZCF_DISABLED = 4,
    ZCF_FOCUSED = 8,
};

// Reciprocal w of the screen's pre-transformed vertices (1.0 plus eight
// units in the last place).
constexpr float SCREEN_VERTEX_RHW = 1.0000009536743164f;

// What a control's loader needs besides the bytes: the screen file's folder
// (with its trailing backslash), whether image names are relative to it,
// the file's version and the cache the screens' UV animations come from.
struct Z_ScreenReadContext {
    Z_DataCursor* cursor = nullptr;
    Z_String folder;
    uint32_t relativeNames = 1;
    uint32_t version = 1;
    UVAnimationCache* animations = nullptr;
    // The screen's text table (null: none).
    const Z_TextTable* table = nullptr;
    // Every animation bound while reading (each holds one use).
    std::vector<void*> bound;

    // Reads a UV-animation name and binds it (null for an empty name or a
    // file that does not load); prefixed with the folder when relative names
    // are on, or always with alwaysPrefix. 0 at a short read.
    int ReadAnimation(void** handle, bool alwaysPrefix = false);
    // Reads a font family name (always prefixed) and loads it; 0 at a short read.
    int ReadFont(void** handle);
    // Records why the control of the id refuses its record ("control 12: ...");
    // the loader then gives up the screen.
    void Refuse(uint32_t id, const char* why);
    // Why the file was refused; empty after a short read.
    Z_String error;
};

struct Z_Transition {
    uint32_t active = 0;
    float from[4] = {0, 0, 0, 0};
    float to[4] = {0, 0, 0, 0};
    uint32_t start = 0;
    uint32_t duration = 0;
};

class Z_Control
{
public:
    Z_Control();
    // Copies the base part as CopyFrom does (transitions are not copied).
    Z_Control(const Z_Control& other);
    Z_Control& operator=(const Z_Control& other);
    virtual ~Z_Control() = default;

    // --- Virtual operations -------------------------------------------------
    virtual void CopyFrom(const Z_Control& other);
    virtual int32_t GetType() const { return ZCT_BASE; }
    virtual uint32_t Is3D() const { return 0; }
    // Re-applies the geometry in pixels of the current screen size.
    virtual void UpdateLayout() {}
    // Restarts every image animation at the time.
    virtual void Reset(uint32_t /*timeMs*/) {}
    // The drawing step: advances animations and queues images and text.
    virtual void Update(uint32_t /*timeMs*/) {}
    virtual void SetPosition(float /*x*/, float /*y*/) {}
    virtual void SetPosition3D(const Z_Vector& /*position*/) {}
    virtual void SetOrientation(const Z_Quaternion& /*orientation*/) {}
    virtual void SetSize(float /*width*/, float /*height*/) {}
    virtual void SetWidth(float width) { SetSize(width, m_Height); }
    virtual void SetHeight(float height) { SetSize(m_Width, height); }
    virtual void SetDepth(float /*z*/) {}
    virtual void SetColor(const Z_Color& /*color*/) {}
    virtual void SetDisabledColor(const Z_Color& /*color*/) {}
    virtual void SetHighlightColor(const Z_Color& color) { m_HighlightColor = color; }
    virtual void Disable() {}
    virtual void Enable() {}
    virtual void SetAlpha(float /*factor*/) {}
    virtual void OnFocus() {}
    virtual void OnBlur() {}
    // 1 when the point (fractions) is in the rectangle, edges included.
    virtual uint32_t HitTest(float x, float y) const;
    // 1 when the rectangle lies inside the given one.
    virtual uint32_t IsInsideRect(float left, float top, float right, float bottom) const;
    // The outline in the highlight colour (2-D controls).
    virtual void DrawHighlight();
    virtual void DrawBounds(const Z_Color& /*color*/) {}
    virtual uint32_t IsVisible(const void* /*frustum*/) const { return 0; }
    virtual uint32_t IntersectRay(const Z_Vector* /*ray*/, Z_Vector* /*hit*/) const { return 0; }
    virtual uint32_t HighlightsOnHover() const { return 0; }
    virtual uint32_t IsToggle() const { return 0; }
    virtual void Toggle() {}
    virtual void OnPress() {}
    virtual void OnRelease() {}
    virtual void OnEnter() {}
    virtual void OnLeave() {}
    virtual uint32_t IsPressed() const { return 0; }
    virtual void SetScale(float /*x*/, float /*y*/, float /*z*/) {}
    virtual void GetScale(float* x, float* y, float* z) const;
    virtual void OnFocusGained() {}
    virtual void ApplyTextTable(const Z_TextTable* /*table*/) {}
    virtual uint32_t IsInteractive() const { return 1; }
    virtual void GetWorldPosition(Z_Vector* /*out*/) const {}

    // --- Loading --------------------------------------------------------------
    // Reads the common record; 0 at the first short read (what was read stays).
    int Load(Z_DataCursor& cursor);
    // The type's whole record: the common record, then the type's block and
    // names; places the control. The base reads the common record only.
    virtual int LoadRecord(Z_ScreenReadContext& context);
    // Texts of the tooltip ids found in the table, in id order (null: none).
    void ResolveTexts(const Z_TextTable* table);
    void AddTextId(uint32_t id) { m_TextIds.push_back(id); }

    uint32_t IsButtonType() const;
    // The ray (origin, then direction) from the eye of the screens' 3-D
    // frame through the screen point (fractions); the 3-D controls' hit tests
    // use it.
    static void MakePickRay(float x, float y, Z_Vector ray[2]);
    // Sets the focused flag, then OnFocusGained.
    void MarkFocused();

    // --- Transitions (time in ms; 1 when the transition ended in this call) ---
    uint32_t StepMove(uint32_t now);
    uint32_t StepRotate(uint32_t now);
    uint32_t StepScale(uint32_t now);
    uint32_t StepFade(uint32_t now);
    void StopTransitions();

    // --- Fields ---------------------------------------------------------------
    const Z_String& GetName() const { return m_Name; }
    uint32_t GetId() const { return m_Id; }
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetZ() const { return m_Z; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsDisabled() const { return (m_Flags & ZCF_DISABLED) != 0; }
    const std::vector<Z_String>& GetTexts() const { return m_Texts; }
    const std::vector<uint32_t>& GetTextIds() const { return m_TextIds; }
    const Z_Color& GetColor() const { return m_Color; }
    const Z_Color& GetDisabledColor() const { return m_DisabledColor; }
    const Z_Color& GetHighlightColor() const { return m_HighlightColor; }

    Z_String m_Name;
    float m_X, m_Y, m_Z;
    Z_Quaternion m_Orientation;
    Z_Color m_Color;
    Z_Color m_DisabledColor;
    Z_Color m_HighlightColor;
    float m_Width, m_Height;
    uint32_t m_Flags;
    uint32_t m_Id;
    int32_t m_TooltipId;
    int32_t m_TabOrder;
    uint32_t m_HighlightWhenFocused;
    uint32_t m_DrawGroup;
    std::vector<uint32_t> m_TextIds;
    std::vector<Z_String> m_Texts;
    Z_Transition m_Move, m_Rotate, m_Scale, m_Fade;
    // The opacity factor a fade (or the screen's SetAlphaAll) gave the
    // control last: a control faded out draws no highlight outline.
    float m_FadeAlpha = 1.0f;

protected:
    // The colour shown now: the disabled colour while disabled, else the
    // normal one.
    const Z_Color& ShownColor() const { return IsDisabled() ? m_DisabledColor : m_Color; }
    // The time fraction of a running transition, or -1 when it ended (its
    // active flag is then cleared) and -2 when it was dropped (duration 0).
    static float TransitionTime(Z_Transition& t, uint32_t now);
};

// Packs a colour with its alpha multiplied by the factor.
Z_Color Z_ScaleAlpha(const Z_Color& color, float factor);

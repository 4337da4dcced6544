// A screen: one page of the interface, built from a screen file. It owns its
// controls (held by value, one pool per kind) and tooltips, keeps the visible
// controls in a 2-D and a 3-D draw list and the active ones in an input
// list, tracks the focused control, the control under the pointer and the
// tooltip being shown, runs the controls' transitions, draws them in batches
// once per frame, and reports what happens through 37 callbacks that the
// game installs after loading.
//
// Screens are loaded once per path into the screen cache and handed out as
// handles with use counts (Load, Release). Pointer positions given to the
// input operations are fractions of the screen size; ScreenStack divides the
// pixels. Times are milliseconds.
//
// Screen file (little-endian): u32 version (not 0), a string record naming
// the text table (relative to the file's folder; empty: none), then fifteen
// sections, each a u32 count and that many records: pictures, buttons,
// labels, edit boxes, list boxes, combo boxes, check boxes, state buttons,
// radio groups, progress bars, tooltips, model views, text buttons, model
// buttons, effect views. The first short read refuses the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "gui/Z_Button.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Control.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_EffectView.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_ModelButton.h"
#include "gui/Z_Picture.h"
#include "gui/Z_ProgressBar.h"
#include "gui/Z_RadioGroup.h"
#include "gui/Z_StateButton.h"
#include "gui/Z_TextButton.h"
#include "gui/Z_Tooltip.h"
#include "models/ModelSystem.h"
#include "models/ParticleManager.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_String.h"

struct Z_TextTable;
class Z_Screen;

typedef void* Z_ScreenHandle;

// The screen's callbacks; each is called only when set. The results of the
// focus callbacks are returned by SetFocus.
typedef int (*Z_ScreenTimeCallback)(uint32_t timeMs, Z_Screen* screen);
typedef int (*Z_ScreenCallback)(Z_Screen* screen);
typedef int (*Z_ScreenControlCallback)(Z_Control* control, Z_Screen* screen);
typedef int (*Z_ScreenPointCallback)(float x, float y, uint32_t mods, Z_Screen* screen);
typedef int (*Z_ScreenWheelCallback)(Z_Control* control, int32_t notches, Z_Screen* screen);
typedef int (*Z_ScreenCharCallback)(uint16_t character, Z_Screen* screen);
typedef int (*Z_ScreenTooltipCallback)(Z_Tooltip* tooltip, Z_Control* hovered, Z_Screen* screen);

struct Z_ScreenCallbacks {
    Z_ScreenTimeCallback stackStep = nullptr;        // 0: every frame while on a stack
    Z_ScreenTimeCallback beforeDraw = nullptr;       // 1
    Z_ScreenTimeCallback afterDraw = nullptr;        // 2
    Z_ScreenCallback opened = nullptr;               // 3: pushed on a stack
    Z_ScreenCallback closed = nullptr;               // 4: popped
    Z_ScreenControlCallback focusGained = nullptr;   // 5
    Z_ScreenControlCallback focusLost = nullptr;     // 6
    Z_ScreenPointCallback leftDown = nullptr;        // 7
    Z_ScreenPointCallback leftUp = nullptr;          // 8
    Z_ScreenPointCallback rightDown = nullptr;       // 9
    Z_ScreenPointCallback rightUp = nullptr;         // 10
    Z_ScreenPointCallback doubleClick = nullptr;     // 11: elsewhere than an edit, list or check box
    Z_ScreenPointCallback rightDoubleClick = nullptr;  // 12
    Z_ScreenPointCallback pointerMoved = nullptr;    // 13
    Z_ScreenControlCallback clicked = nullptr;       // 14
    Z_ScreenControlCallback pressed = nullptr;       // 15
    Z_ScreenControlCallback released = nullptr;      // 16
    Z_ScreenCallback enterDown = nullptr;            // 17
    Z_ScreenCallback enterUp = nullptr;              // 18
    Z_ScreenCallback escape = nullptr;               // 19
    Z_ScreenCallback tab = nullptr;                  // 20
    Z_ScreenWheelCallback editWheel = nullptr;       // 21
    Z_ScreenControlCallback editChanged = nullptr;   // 22
    Z_ScreenControlCallback listSelection = nullptr;   // 23
    Z_ScreenControlCallback listDoubleClick = nullptr;  // 24
    Z_ScreenControlCallback comboSelection = nullptr;  // 25
    Z_ScreenControlCallback checkChanged = nullptr;  // 26
    Z_ScreenControlCallback radioSelection = nullptr;  // 27
    Z_ScreenTooltipCallback tooltipShown = nullptr;  // 28
    Z_ScreenTooltipCallback tooltipFinished = nullptr;  // 29
    Z_ScreenControlCallback moveFinished = nullptr;  // 30
    Z_ScreenControlCallback rotateFinished = nullptr;  // 31
    Z_ScreenControlCallback scaleFinished = nullptr;  // 32
    Z_ScreenControlCallback fadeFinished = nullptr;  // 33
    Z_ScreenCharCallback character = nullptr;        // 34
    Z_ScreenControlCallback stateDragged = nullptr;  // 35
    Z_ScreenControlCallback wheel = nullptr;         // 36: after every wheel step, with the focus
};

// The frame the 3-D controls place themselves in, rebuilt from the render
// camera by SetUpGuiFrame.
struct Z_GuiFrame {
    Z_Vector origin;
    Z_Vector u, v, w;
    Z_Quaternion orientation;
};

class Z_Screen
{
public:
    // Largest screen file read.
    static constexpr uint32_t MAX_FILE_BYTES = 1u << 22;
    // Quads of one image batch.
    static constexpr uint32_t IMAGE_BATCH_QUADS = 500;
    // Particle systems of one screen's effect views.
    static constexpr uint32_t EFFECT_SYSTEMS = 64;

    Z_Screen();
    ~Z_Screen();
    Z_Screen(const Z_Screen&) = delete;
    Z_Screen& operator=(const Z_Screen&) = delete;

    // --- Screen cache -------------------------------------------------------
    // The cached screen of the path (its use count raised), else the file is
    // read; null when it is missing or refused. A refused file that was read
    // leaves its partly filled screen cached under the path.
    static Z_ScreenHandle Load(const Z_String& path, uint32_t relativeNames = 1);
    // Drops one use; at none the screen is destroyed. Null for a handle that
    // names no screen, else the handle.
    static Z_ScreenHandle Release(Z_ScreenHandle handle);
    // Destroys every cached screen of the tag, whatever its use count.
    static void ReleaseByTag(int32_t tag);
    static void ReleaseAll();
    static Z_Screen* FromHandle(Z_ScreenHandle handle);
    static uint32_t GetCachedCount();
    // The tag screens take when they load; returns the previous one.
    static int32_t SetResourceTag(int32_t tag);
    // Makes every cached screen lay itself out again at its next UpdateLayout.
    static void ForgetLayout();
    // Called before a display-mode switch: forgets every cached screen's
    // layout (counted).
    static void InvalidateCachedResources();
    static uint32_t GetInvalidationCount();
    // The vertex buffer and material the screens draw with, the interface
    // model folder (created when it does not exist) and the interface's own
    // model system on it; 0 when a step fails.
    static int InitSystem(const Z_String& modelsFolder);
    // The model system of the interface's 3-D controls.
    static ModelSystem& GetModelSystem();
    static int InitRenderer();
    static void ShutdownSystem();
    // The cache screen images are loaded through.
    static UVAnimationCache& GetAnimationCache();

    // Reads a screen file image into this (empty) screen: 1, or 0 at the
    // first short read, a version of 0 or a control that refuses its record
    // (what was read stays). The folder (with its trailing backslash) is
    // where the file's names are relative to.
    int Read(const uint8_t* data, size_t size, const Z_String& folder, uint32_t relativeNames);
    // Why the last Read refused its file ("control 12: ..."; empty when it
    // did not).
    static const Z_String& GetLoadError();

    // --- Controls -------------------------------------------------------------
    Z_Control* FindControl(uint32_t id) const;
    Z_Control* FindControlByName(const Z_String& name) const;
    // Appends a copy to the pool of its kind and to the control list.
    Z_Control* AddControl(const Z_Picture& control);
    Z_Control* AddControl(const Z_Label& control);
    Z_Control* AddControl(const Z_Button& control);
    Z_Control* AddControl(const Z_ProgressBar& control);
    Z_Control* AddControl(const Z_EditBox& control);
    Z_Control* AddControl(const Z_ListBox& control);
    Z_Control* AddControl(const Z_ComboBox& control);
    Z_Control* AddControl(const Z_CheckBox& control);
    Z_Control* AddControl(const Z_StateButton& control);
    Z_Control* AddControl(const Z_RadioGroup& control);
    Z_Control* AddControl(const Z_ModelView& control);
    Z_Control* AddControl(const Z_TextButton& control);
    Z_Control* AddControl(const Z_ModelButton& control);
    Z_Control* AddControl(const Z_EffectView& control);
    // Gives the tooltip the smallest id no tooltip of the screen holds.
    Z_Tooltip* AddElement(const Z_Tooltip& tooltip);
    Z_Tooltip* FindElement(int32_t id) const;
    const std::vector<Z_Control*>& GetControls() const { return m_Controls; }
    uint32_t GetElementCount() const { return static_cast<uint32_t>(m_Tooltips.size()); }
    bool Contains(const Z_Control* control) const;

    // Each does nothing for a control that is not in the screen.
    void ShowControl(Z_Control* control);
    void HideControl(Z_Control* control);
    void ActivateControl(Z_Control* control);
    void DeactivateControl(Z_Control* control);
    void DisableControl(Z_Control* control);
    void EnableControl(Z_Control* control);
    // All controls of the control list.
    void ShowAll();
    void HideAll();
    void ActivateAll();
    void DeactivateAll();
    void LeaveAll();
    const std::vector<Z_Control*>& GetDrawList2D() const { return m_Draw2D; }
    const std::vector<Z_Control*>& GetDrawList3D() const { return m_Draw3D; }
    const std::vector<Z_Control*>& GetInputList() const { return m_Input; }
    // The same lists for callers that put them in another order (the
    // interface's layer order); their members stay as they are.
    std::vector<Z_Control*>& EditDrawList2D() { return m_Draw2D; }
    std::vector<Z_Control*>& EditDrawList3D() { return m_Draw3D; }
    std::vector<Z_Control*>& EditInputList() { return m_Input; }

    // Transitions (seconds, stored as truncated milliseconds).
    void MoveControl(Z_Control* control, const Z_Vector& from, const Z_Vector& to, float seconds);
    void RotateControl(Z_Control* control, const Z_Quaternion& from, const Z_Quaternion& to, float seconds);
    void ScaleControl(Z_Control* control, const Z_Vector& from, const Z_Vector& to, float seconds);
    void FadeControl(Z_Control* control, float from, float to, float seconds);
    void StopTransitions(Z_Control* control);
    void SetAlphaAll(float factor);

    // Effect views: their particle systems in the screen's own particle
    // manager (64 systems), placed at the view's position plus its offset.
    // Other kinds are ignored.
    void StartEffect(Z_Control* control);
    void KillEffect(Z_Control* control);
    void StopEffects();
    void StartAllEffects();
    const ParticleManager& GetParticleManager() const { return m_Particles; }

    // Lays every control and tooltip out again when the screen size changed.
    void UpdateLayout();
    void ApplyTextTable();
    // The screen's text of the id; false when there is no table or text.
    bool GetText(uint32_t id, Z_String& out) const;
    // A table the caller keeps (a loaded screen owns the one it names).
    void SetTextTable(const Z_TextTable* table);
    const Z_TextTable* GetTextTable() const { return m_TextTable; }

    // --- Per frame ------------------------------------------------------------
    void UpdateAndDraw(uint32_t timeMs);
    static void FlushImages();
    static void SetUpGuiFrame();
    static const Z_GuiFrame& GetGuiFrame();

    // --- Input (positions are fractions of the screen) -------------------------
    void OnLeftDown(float x, float y, uint32_t mods);
    void OnLeftUp(float x, float y, uint32_t mods);
    void OnLeftDoubleClick(float x, float y, uint32_t mods);
    void OnRightDown(float x, float y, uint32_t mods);
    void OnRightUp(float x, float y, uint32_t mods);
    void OnRightDoubleClick(float x, float y, uint32_t mods);
    void OnPointerMove(float x, float y, uint32_t mods);
    void OnWheel(int32_t notches);
    // The hover step with the pointer read from the input module.
    void UpdateHover();
    // The hover step with a given pointer.
    void UpdateHover(float x, float y, uint32_t mods);
    void OnChar(uint16_t character);
    void OnBackspace(uint32_t mods);
    void OnDelete(uint32_t mods);
    void OnHome(uint32_t mods);
    void OnEnd(uint32_t mods);
    void OnInsert(uint32_t mods);
    void OnEnterDown(uint32_t mods);
    void OnEnterUp();
    void OnEscape();
    void OnTab(uint32_t mods);
    void OnLeft(uint32_t mods);
    void OnRight(uint32_t mods);
    void OnUp(uint32_t mods);
    void OnDown(uint32_t mods);
    void OnCut();
    void OnCopy();
    void OnPaste();
    void OnSelectAll();

    // Returns the result of the last callback called (0 when none).
    int SetFocus(Z_Control* control);
    void FocusNext();
    void FocusPrevious();
    // The control under the point: the last activated one that it hits.
    Z_Control* HitTest(float x, float y) const;

    // Empties the screen: controls, tooltips, lists, focus, hover, tooltip,
    // text table and callbacks.
    void Clear();
    // Clears, then copies the other screen: name, use count, switches, text
    // table, tag, every control and tooltip and the particle settings; the
    // control list is rebuilt pool by pool and names are linked again.
    // Nothing is shown or active in the copy.
    void CopyFrom(const Z_Screen& other);

    Z_Control* GetFocus() const { return m_Focus; }
    Z_Control* GetHover() const { return m_Hover; }
    Z_Tooltip* GetTooltip() const { return m_Tooltip; }
    const Z_String& GetName() const { return m_Name; }
    uint32_t GetUseCount() const { return m_UseCount; }
    int32_t GetResourceTag() const { return m_ResourceTag; }
    void GetLaidOutSize(uint32_t* w, uint32_t* h) const
    {
        *w = m_LaidOutWidth;
        *h = m_LaidOutHeight;
    }
    // Clears focus, hover and tooltip without callbacks (a push on a stack).
    void ResetPointerState();

    Z_ScreenCallbacks m_Callbacks;
    void* m_pUser;
    uint32_t m_HighlightsOn;
    uint32_t m_TooltipsOn;
    uint32_t m_HoverTakesFocus;

private:
    friend class ScreenStack;
    template <class T>
    Z_Control* AddTo(std::list<T>& pool, const T& control);
    template <class T>
    int ReadSection(Z_ScreenReadContext& context, std::list<T>& pool);
    // Applies f to every pool, in pool order.
    template <class F>
    void ForEachPool(F f);
    void LinkByName();
    void StepTransitions(Z_Control* control, uint32_t now);
    void StartTooltip();
    void StepTooltip(uint32_t now);
    void ReleasePress(Z_Control* control);
    template <class F>
    void EditFocus(F edit, bool changes);
    // Left, Right, Up or Down: within the focused edit, list or combo box,
    // else the focus moves.
    void MoveWithin(bool next, uint32_t mods, bool vertical);
    void MoveFocus(bool next);
    Z_Control* FindByTabOrder(bool next, int32_t from) const;
    void ReleaseResources();

    uint32_t m_LaidOutWidth, m_LaidOutHeight;
    Z_String m_Name;
    uint32_t m_UseCount;
    uint32_t m_LeftPressed;
    uint32_t m_EnterHeld;
    int32_t m_ResourceTag;
    const Z_TextTable* m_TextTable;
    Z_TextTable* m_OwnedTable;
    Z_Control* m_Focus;
    Z_Control* m_Hover;
    Z_Tooltip* m_Tooltip;
    std::vector<Z_Control*> m_Controls;
    std::list<Z_Picture> m_Pictures;
    std::list<Z_Button> m_Buttons;
    std::list<Z_Label> m_Labels;
    std::list<Z_ProgressBar> m_ProgressBars;
    std::list<Z_EditBox> m_EditBoxes;
    std::list<Z_ListBox> m_ListBoxes;
    std::list<Z_ComboBox> m_ComboBoxes;
    std::list<Z_CheckBox> m_CheckBoxes;
    std::list<Z_StateButton> m_StateButtons;
    std::list<Z_RadioGroup> m_RadioGroups;
    std::list<Z_ModelView> m_ModelViews;
    std::list<Z_TextButton> m_TextButtons;
    std::list<Z_ModelButton> m_ModelButtons;
    std::list<Z_EffectView> m_EffectViews;
    std::list<Z_Tooltip> m_Tooltips;
    std::vector<Z_Control*> m_Draw2D;
    std::vector<Z_Control*> m_Draw3D;
    std::vector<Z_Control*> m_Input;
    std::vector<void*> m_Animations;  // UV animations this screen's file bound
    ParticleManager m_Particles;
};

// An ordered set of open screens, bottom first: input goes to the top one;
// the stack fades all of its screens in or out and calls their per-frame
// callback. A screen may be on several stacks; it must stay cached while on
// one (handles that no longer resolve are skipped).
class ScreenStack
{
public:
    // 1, or 0 (nothing changed) for a handle that names no screen.
    int Push(Z_ScreenHandle handle);
    // Non-zero when a screen was removed.
    int Pop();
    void Clear();
    Z_Screen* Top() const;
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Screens.size()); }
    void FadeOut(float seconds);
    void FadeIn(float seconds);
    uint32_t IsFadedOut() const { return m_FadedOut; }
    // 0 no fade, 1 fading out, 2 fading in.
    uint32_t GetFadeMode() const { return m_FadeMode; }
    void Update(uint32_t timeMs);
    void Draw(uint32_t timeMs);
    void DrawTop(uint32_t timeMs);
    void UpdateLayout();

    // Forwarded to the top screen (pixels divided by the screen size); 0 when
    // the stack is empty.
    int OnLeftDown(int32_t x, int32_t y, uint32_t mods);
    int OnLeftUp(int32_t x, int32_t y, uint32_t mods);
    int OnLeftDoubleClick(int32_t x, int32_t y, uint32_t mods);
    int OnRightDown(int32_t x, int32_t y, uint32_t mods);
    int OnRightUp(int32_t x, int32_t y, uint32_t mods);
    int OnRightDoubleClick(int32_t x, int32_t y, uint32_t mods);
    int OnPointerMove(int32_t x, int32_t y, uint32_t mods);
    int OnWheel(int32_t notches);
    int OnChar(uint16_t character);
    int OnKey(void (Z_Screen::*key)(uint32_t), uint32_t mods);
    int OnKey(void (Z_Screen::*key)());

private:
    template <class F>
    int ToTop(F f);

    std::vector<Z_ScreenHandle> m_Screens;
    uint32_t m_FadeStart = 0;
    uint32_t m_FadeDuration = 0;
    uint32_t m_FadedOut = 0;
    uint32_t m_FadeMode = 0;  // 0 none, 1 fading out, 2 fading in
};

// Plain text between the system clipboard and the edit, list and combo boxes.
// Copying an empty text still empties the clipboard; pasting leaves the text
// unchanged when the clipboard holds no text.
void Z_CopyToClipboard(const Z_String& text);
void Z_PasteFromClipboard(Z_String& text);

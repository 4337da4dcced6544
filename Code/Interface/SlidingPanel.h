// The pattern every sliding pop-up panel of the console follows: its frame,
// control 348, slides in and out over 0.2 s; a copy of the console's menu
// button, control 76, stands where the console's own is; every button press
// and click has its interface sound. Panels derive from it and override the
// steps they need.
#pragma once

#include <cstdint>

#include "Interface/Console.h"

// The sliding-panel pattern.
class SlidingPanel
{
public:
    static constexpr uint32_t FRAME = 348;
    static constexpr uint32_t MENU_COPY = 76;
    static constexpr float SLIDE_SECONDS = 0.2f;

    SlidingPanel() = default;
    virtual ~SlidingPanel();
    SlidingPanel(const SlidingPanel&) = delete;
    SlidingPanel& operator=(const SlidingPanel&) = delete;

    // Loads the screen of the id and sets it up; false (and no screen) when
    // the screen or, for a sliding panel, its frame is missing.
    bool Build(int32_t screenId);
    // Starts the slide-out with the result kept for the after-close action;
    // ignored while a slide runs.
    void Close(int32_t result);
    // The record the console shows (null when the panel was not built).
    ConsolePanel* GetRecord() { return m_Record.screen != nullptr ? &m_Record : nullptr; }
    Z_Screen* GetScreen() const;
    Z_Control* Find(uint32_t id) const;
    int32_t IsOpening() const { return m_Opening; }
    int32_t IsClosing() const { return m_Closing; }
    // The frame at rest at once and the slide-in's steps run (a panel shown
    // again without sliding).
    void RestAtOnce();
    // The panel that owns the screen (null for any other screen).
    static SlidingPanel* Of(Z_Screen* screen);

    // Screen callbacks (public so plain functions can forward to them).
    void HandleOpen();
    void HandleSlideFinished(Z_Control* control);
    // Each time the panel's screen is about to draw.
    void OnBeforeDraw();
    void HandleClick(Z_Control* control);
    void HandleEscape() { OnEscape(); }
    void HandleEnter() { OnEnter(); }
    virtual void OnFrame(uint32_t /*now*/) {}
    virtual void OnListSelection(Z_Control* /*control*/) {}
    virtual void OnListDoubleClick(Z_Control* /*control*/) {}
    virtual void OnComboSelection(Z_Control* /*control*/) {}
    virtual void OnToggleChanged(Z_Control* /*control*/) {}
    virtual void OnMouseRelease() {}
    virtual void OnPointerMoved() {}

protected:
    // After the pattern's open steps.
    virtual void OnOpened() {}
    // After the slide-in's steps, before the lists are sorted.
    virtual void OnSlidIn() {}
    virtual void OnButton(uint32_t /*id*/) {}
    virtual void OnEscape() {}
    virtual void OnEnter() {}
    // After the slide-out.
    virtual void AfterClose(int32_t /*result*/) {}
    // False: the panel does not slide (shown and activated at once).
    virtual bool Slides() const { return true; }
    virtual const char* LogName() const { return "panel"; }

    void Sort();
    void ShowAndActivate(Z_Control* control, bool on);
    void Enable(Z_Control* control, bool enabled);
    void LogLive() const;
    // "Panel closed: NAME" in the program log, as the panel's slide-out ends.
    void LogClosed() const;
    // The "live" log line waits for a frame drawn whole with the panel's
    // controls shown (windowed tests take their pictures on it).
    void LogLiveAfterAFrame();

    ConsolePanel m_Record;
    Z_Control* m_Frame = nullptr;
    Z_Control* m_MenuCopy = nullptr;
    int32_t m_Opening = 0;
    int32_t m_Closing = 0;
    int32_t m_LivePending = 0;
    uint32_t m_LiveFromPass = 0;
    int32_t m_Result = 0;
};

// The key configuration screen: rebinds the 156 key commands on a private
// copy of a target key map (the game's or a player profile's) and writes the
// copy back on Apply or OK. While it is up, key capture delivers every press
// with its modifiers; a press is refused when it is a reserved combination
// and asks before it takes a binding that another command holds.
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/MenuScreen.h"
#include "Interface/KeyMap.h"

constexpr uint32_t KEY_CONFIG_TITLE = 693;
constexpr uint32_t KEY_CONFIG_CATEGORIES = 494;
constexpr uint32_t KEY_CONFIG_NAMES = 495;
constexpr uint32_t KEY_CONFIG_KEYS = 496;
constexpr uint32_t KEY_CONFIG_SELECTION = 497;
constexpr uint32_t KEY_CONFIG_APPLY = 684;
constexpr uint32_t KEY_CONFIG_OK = 687;
constexpr uint32_t KEY_CONFIG_CANCEL = 685;
constexpr uint32_t KEY_CONFIG_DEFAULTS = 689;
constexpr uint32_t KEY_CONFIG_CATEGORY_COUNT = 5;
// The question after a binding's text when the binding is taken.
constexpr uint32_t KEY_CONFIG_TAKEN_TEXT = 279;

// What a captured key press did.
enum KeyCaptureResult : int32_t {
    KEY_CAPTURE_IGNORED = 0,   // no action selected, or not capturing now
    KEY_CAPTURE_RESERVED = 1,  // a combination the system keeps
    KEY_CAPTURE_STORED = 2,
    KEY_CAPTURE_CONFLICT = 3,  // the question is up; nothing changed yet
};

// Where the screen's edits go: 156 bindings in slot order, and a function
// told after they were written (null for none).
typedef void (*KeyConfigWritten)(const KeyBinding* bindings);
typedef void (*KeyConfigCloseHook)();

class KeyConfig : public MenuScreen
{
public:
    KeyConfig() { m_LogName = "key configuration"; }
    static KeyConfig& Get();

    // Copies the target into the edit copy, clearing every binding that an
    // earlier command with a conflicting context already holds, and writes the
    // cleaned copy back at once. Null: the built-in defaults, which are then
    // their own target.
    void SetTarget(KeyBinding* target, KeyConfigWritten written = nullptr);
    void SetTitleColor(const Z_Color& color);
    // Run instead of the return to the main menu when the screen closes.
    void SetCloseHook(KeyConfigCloseHook hook) { m_CloseHook = hook; }

    // Two commands' contexts conflict unless both are set and differ.
    static bool ContextsConflict(int32_t a, int32_t b);
    static int32_t ContextOf(int32_t command);
    static int32_t CategoryOf(int32_t command);
    // Ctrl, Shift and Alt each widened to both of their bits.
    static int32_t WidenModifiers(int32_t mask);
    static bool IsReserved(int32_t scanCode, int32_t widenedMask);

    // The commands of a category in table order (the rows of the lists).
    void FillCategory(int32_t category);
    int32_t GetCategory() const { return m_Category; }
    const std::vector<int32_t>& GetRowCommands() const { return m_Rows; }
    // The command that takes the next key (-1 none).
    void SelectCommand(int32_t command);
    int32_t GetSelectedCommand() const { return m_Command; }

    // A press with its modifiers for the selected command.
    KeyCaptureResult Capture(int32_t scanCode, int32_t mask);
    // The answer to the question of a conflict: on 2 the selected command
    // takes the captured binding and every conflicting holder loses it.
    void AnswerConflict(int32_t result);
    // The key-capture input: a press while the selection column has the
    // focus is a binding for its selected row's command; otherwise Escape
    // closes the screen.
    void OnKey(uint32_t key, uint32_t isDown, uint32_t mods);

    KeyBinding GetEdit(int32_t command) const;
    void Apply();
    // The default key file (or the built-in defaults) into the edit copy.
    void LoadDefaults();

protected:
    void OnOpen() override;
    void OnInputLive() override;
    void OnFrame(uint32_t now) override;
    void OnClick(uint32_t id) override;
    void OnAction(int32_t action) override;
    void OnListSelected(Z_Control* list) override;
    void OnClosed() override;

private:
    KeyBinding& EditOf(int32_t command);
    const KeyBinding& EditOf(int32_t command) const;
    void WriteTarget();
    void RefreshKeyRows();
    void Refill();
    void Close();

    KeyBinding* m_Target = nullptr;
    KeyConfigWritten m_Written = nullptr;
    KeyBinding m_Own[KEY_MAP_BINDINGS] = {};
    KeyBinding m_Edit[KEY_MAP_BINDINGS] = {};
    int32_t m_Category = -1;
    std::vector<int32_t> m_Rows;
    int32_t m_Command = -1;
    KeyBinding m_Captured{-1, 0, 0};
    KeyConfigCloseHook m_CloseHook = nullptr;
    float m_LastScroll = 0.0f;
    bool m_Capturing = false;
};

// Loads screen 59 and fills its category list; 1 when it was loaded.
int32_t CreateKeyConfig();

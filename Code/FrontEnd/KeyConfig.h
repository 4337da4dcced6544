// The key configuration screen: rebinds the 156 key commands on a private
// copy of a target key map (the game's or a player profile's) and writes the
// copy back on Apply or OK. While it is up, key capture delivers every press
// with its modifiers; a press is refused when it is a reserved combination
// and asks before it takes a binding that another command holds.
#pragma once

#include <cstdint>
#include <vector>

#include "Interface/KeyMap.h"
#include "gui/Z_Screen.h"

constexpr int32_t KEY_CONFIG_SCREEN = 59;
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

class KeyConfig
{
public:
    // Copies the target into the edit copy, clearing every binding that an
    // earlier command with a conflicting context already holds, and writes the
    // cleaned copy back at once. Null: the built-in defaults, which are then
    // their own target.
    static void SetTarget(KeyBinding* target, KeyConfigWritten written = nullptr);
    static void SetTitleColor(const Z_Color& color);
    // Run instead of the return to the main menu when the screen closes.
    static void SetCloseHook(KeyConfigCloseHook hook);

    // Two commands' contexts conflict unless both are set and differ.
    static bool ContextsConflict(int32_t a, int32_t b);
    static int32_t ContextOf(int32_t command);
    static int32_t CategoryOf(int32_t command);
    // Ctrl, Shift and Alt each widened to both of their bits.
    static int32_t WidenModifiers(int32_t mask);
    static bool IsReserved(int32_t scanCode, int32_t widenedMask);

    // The commands of a category in table order (the rows of the lists).
    static void FillCategory(int32_t category);
    static int32_t GetCategory();
    static const std::vector<int32_t>& GetRowCommands();
    // The command of a row becomes the one that takes the next key.
    static void SelectCommand(int32_t command);
    static int32_t GetSelectedCommand();

    // A press with its modifiers for the selected command.
    static KeyCaptureResult Capture(int32_t scanCode, int32_t mask);
    // The answer to the question of a conflict: on 2 the selected command
    // takes the captured binding and every conflicting holder loses it.
    static void AnswerConflict(int32_t result);

    static KeyBinding GetEdit(int32_t command);
    static void Apply();
    // The default key file (or the built-in defaults) into the edit copy.
    static void LoadDefaults();
    // The screen's input and handlers (the screen must be the top one).
    static Z_Screen* GetScreen();
    static Z_ScreenHandle GetHandle();
    // Pushes the screen on the menu stack.
    static void Open();
};

// Loads screen 59 and installs its handlers; 1 when it was loaded.
int32_t CreateKeyConfig();

// Numbered binding sets and a stack of set numbers. Each set describes what
// the keyboard, the mouse and typed characters do in one input mode; the set
// on top of the stack is the live one. Activating a set clears every live
// binding of Z_Input and installs the set's own, in the order they were added
// (a later binding of the same key, edge and modifier combination, or of the
// same mouse button and action, wins).
//
// The stack holds STACK_SIZE numbers: a push onto a full stack and a pop of
// the base entry are refused (return 0) and change nothing. Set numbers are
// below MAX_SETS; bindings for other numbers are ignored, and activating a
// number that holds no set leaves nothing live.
#pragma once

#include <cstdint>
#include <vector>

#include "Z_Input/Z_Input.h"

class Z_InputMap
{
public:
    static constexpr uint32_t STACK_SIZE = 32;
    static constexpr uint32_t MAX_SETS = 1024;

    Z_InputMap();
    virtual ~Z_InputMap();
    Z_InputMap(const Z_InputMap&) = delete;
    Z_InputMap& operator=(const Z_InputMap&) = delete;

    // Ignored when the callback is null or key >= 256.
    void AddKeyBinding(uint32_t set, uint32_t key, uint32_t isDown, uint32_t modifierMask,
                       Z_Input::KeyCallback callback, void* user);
    // Ignored when the callback is null; button and action are checked on activation.
    void AddMouseBinding(uint32_t set, int32_t button, int32_t action, Z_Input::MouseButtonHandler callback,
                         void* user);
    // Ignored when the callback is null.
    void SetCharCallback(uint32_t set, Z_Input::CharCallback callback, void* user);
    void SetMouseMoveCallback(uint32_t set, Z_Input::MouseMoveCallback callback, void* user);

    // The stack becomes just n, and n goes live.
    void SetBindingSet(uint32_t n);
    // 1 when pushed and activated; 0 on a full stack.
    int32_t PushBindingSet(uint32_t n);
    // 1 when popped and the set below activated; 0 at the base.
    int32_t PopBindingSet();
    uint32_t GetTopBindingSet() const { return m_Stack[m_Top]; }
    uint32_t GetStackDepth() const { return m_Top + 1; }
    // Empties the set's callbacks and bindings (n below the set count).
    void ClearBindingSet(uint32_t n);
    // Clears the live bindings of Z_Input, then every set.
    void ClearAll();
    uint32_t GetSetCount() const { return static_cast<uint32_t>(m_Sets.size()); }

private:
    struct KeyBinding {
        uint32_t key;
        uint32_t modifierMask;
        uint32_t isDown;
        Z_Input::KeyCallback callback;
        void* user;
    };
    struct MouseBinding {
        int32_t button;
        int32_t action;
        Z_Input::MouseButtonHandler callback;
        void* user;
    };
    struct BindingSet {
        Z_Input::CharCallback charCallback = nullptr;
        void* charUser = nullptr;
        Z_Input::MouseMoveCallback moveCallback = nullptr;
        void* moveUser = nullptr;
        std::vector<KeyBinding> keys;
        std::vector<MouseBinding> mice;
    };

    BindingSet* GetSet(uint32_t n, bool create);
    void Activate(uint32_t n);
    static void ClearLive();

    uint32_t m_Top;
    uint32_t m_Stack[STACK_SIZE];
    std::vector<BindingSet> m_Sets;
};

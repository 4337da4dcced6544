/*
 * Stores input bindings by set number and copies one set at a time into the static bindings of
 * Z_Input. Adding bindings or emptying a single set touches the stored copy only, so a change to
 * the live set takes effect at its next activation. The stack holds numbers, not bindings, so a
 * pop installs the lower set as it is stored at that moment.
 */
#include "Z_Input/Z_InputMap.h"

// With a zeroed stack the top reads as set 0 at depth 1, though nothing has been activated yet.
Z_InputMap::Z_InputMap() : m_Top(0), m_Stack{}
{
}

Z_InputMap::~Z_InputMap()
{
    ClearAll();
}

Z_InputMap::BindingSet* Z_InputMap::GetSet(uint32_t n, bool create)
{
    if (n >= MAX_SETS)
        return nullptr;
    if (n >= m_Sets.size()) {
        if (!create)
            return nullptr;
        // The array grows in steps of four sets; the count is the highest
        // number used + 1.
        m_Sets.reserve((n / 4 + 1) * 4);
        // For n = 5 the capacity asked for is (5 / 4 + 1) * 4 = 8 and the size becomes 6; skipped
        // numbers become empty sets.
        m_Sets.resize(n + 1);
    }
    // Points into the vector, so it must be used before another call can grow m_Sets.
    return &m_Sets[n];
}

void Z_InputMap::AddKeyBinding(uint32_t set, uint32_t key, uint32_t isDown, uint32_t modifierMask,
                               Z_Input::KeyCallback callback, void* user)
{
    if (callback == nullptr || key >= 256)
        return;
    if (BindingSet* s = GetSet(set, true))
        s->keys.push_back({key, modifierMask, isDown ? 1u : 0u, callback, user});
}

void Z_InputMap::AddMouseBinding(uint32_t set, int32_t button, int32_t action, Z_Input::MouseButtonHandler callback,
                                 void* user)
{
    if (callback == nullptr)
        return;
    if (BindingSet* s = GetSet(set, true))
        s->mice.push_back({button, action, callback, user});
}

void Z_InputMap::SetCharCallback(uint32_t set, Z_Input::CharCallback callback, void* user)
{
    if (callback == nullptr)
        return;
    if (BindingSet* s = GetSet(set, true)) {
        s->charCallback = callback;
        s->charUser = user;
    }
}

void Z_InputMap::SetMouseMoveCallback(uint32_t set, Z_Input::MouseMoveCallback callback, void* user)
{
    if (callback == nullptr)
        return;
    if (BindingSet* s = GetSet(set, true)) {
        s->moveCallback = callback;
        s->moveUser = user;
    }
}

void Z_InputMap::ClearLive()
{
    Z_Input::ClearCharCallback();
    Z_Input::ClearMouseMoveCallback();
    Z_Input::ClearKeyBindings();
    Z_Input::ClearMouseButtonHandlers();
}

void Z_InputMap::Activate(uint32_t n)
{
    ClearLive();
    const BindingSet* s = GetSet(n, false);
    if (s == nullptr)
        return;
    if (s->charCallback != nullptr)
        Z_Input::SetCharCallback(s->charCallback, s->charUser);
    if (s->moveCallback != nullptr)
        Z_Input::SetMouseMoveCallback(s->moveCallback, s->moveUser);
    for (const KeyBinding& k : s->keys)
        Z_Input::BindKey(k.key, k.isDown, k.modifierMask, k.callback, k.user);
    for (const MouseBinding& m : s->mice)
        Z_Input::SetMouseButtonHandler(m.button, m.action, m.callback, m.user);
}

void Z_InputMap::SetBindingSet(uint32_t n)
{
    m_Top = 0;
    m_Stack[0] = n;
    Activate(n);
}

int32_t Z_InputMap::PushBindingSet(uint32_t n)
{
    // m_Top is an index and the base uses one slot: at m_Top = 31, 32 >= 32 refuses the push.
    if (m_Top + 1 >= STACK_SIZE)
        return 0;
    m_Stack[++m_Top] = n;
    Activate(n);
    return 1;
}

int32_t Z_InputMap::PopBindingSet()
{
    if (m_Top == 0)
        return 0;
    --m_Top;
    Activate(m_Stack[m_Top]);
    return 1;
}

void Z_InputMap::ClearBindingSet(uint32_t n)
{
    if (n >= m_Sets.size())
        return;
    // The slot itself stays, so the set count and the other numbers do not shift.
    m_Sets[n] = BindingSet();
}

void Z_InputMap::ClearAll()
{
    ClearLive();
    for (uint32_t n = 0; n < m_Sets.size(); ++n)
        ClearBindingSet(n);
}

// Binding sets: activation, the stack, and which of two bindings fires.
#include "InputTestSupport.h"
#include "Z_Input/Z_InputMap.h"

namespace {

using Log = std::vector<std::string>;

class InputMapTest : public InputTest
{
protected:
    // Both events wait for the next Frame, so the key is already up when the update runs.
    void Press(SDL_Scancode s)
    {
        Key(s, true);
        Key(s, false);
    }
};

// Passes a small number as the user pointer. LogKey prints it as the last field, which shows which
// binding fired; it is never dereferenced.
void* Tag(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

TEST_F(InputMapTest, PushAndPopRestoreTheWholeSetBelow)
{
    Z_InputMap map;
    const uint32_t A = 2, B = 5;
    map.AddKeyBinding(A, DIK_T, 1, 0, LogKey, Tag(1));
    map.AddMouseBinding(A, Z_MOUSE_LEFT, Z_MOUSE_DOWN, LogButton, nullptr);
    map.SetCharCallback(A, LogChar, nullptr);
    map.AddKeyBinding(B, DIK_Y, 1, 0, LogKey, Tag(2));
    map.SetMouseMoveCallback(B, LogMove, nullptr);
    // The highest number used is 5, so six sets exist, four of them empty.
    EXPECT_EQ(map.GetSetCount(), 6u);

    map.SetBindingSet(A);
    ASSERT_EQ(map.PushBindingSet(B), 1);
    EXPECT_EQ(map.GetTopBindingSet(), B);
    ASSERT_EQ(map.PopBindingSet(), 1);
    EXPECT_EQ(map.GetTopBindingSet(), A);

    // Y and the mouse move are bound in B only; either one in the log would mean that the pop left
    // part of B live.
    Press(SDL_SCANCODE_T);
    Press(SDL_SCANCODE_Y);
    PlatInjectMouseButton(1, 1, 1, 3, 4);
    PlatInjectMouseMove(1, 1, 0);
    PlatInjectText("k");
    Pump();
    Frame();
    EXPECT_EQ(sLog, (Log{"key 20 down 0 1", "button 0 1 3,4 0", "char 107"}));
}

TEST_F(InputMapTest, AnUnusedSetLeavesNothingLive)
{
    Z_InputMap map;
    map.AddKeyBinding(0, DIK_T, 1, 0, LogKey, nullptr);
    map.SetCharCallback(0, LogChar, nullptr);
    map.SetBindingSet(0);
    // Set 9 was never filled, yet the push succeeds: the live bindings are cleared first, then the
    // lookup finds no set to install.
    map.PushBindingSet(9);
    Press(SDL_SCANCODE_T);
    PlatInjectText("k");
    Pump();
    Frame();
    EXPECT_TRUE(sLog.empty());
    // Null callbacks and keys past 255 are not stored.
    map.AddKeyBinding(0, 256, 1, 0, LogKey, nullptr);
    map.AddKeyBinding(0, DIK_U, 1, 0, nullptr, nullptr);
    // Set 0 is live again here, so silence on U shows that the null callback was refused.
    map.PopBindingSet();
    Press(SDL_SCANCODE_U);
    Frame(10);
    EXPECT_TRUE(sLog.empty());
}

TEST_F(InputMapTest, PlainAndCtrlBindingsOfOneKey)
{
    Z_InputMap map;
    map.AddKeyBinding(1, DIK_RETURN, 1, 0, LogKey, Tag(1));
    map.AddKeyBinding(1, DIK_RETURN, 1, Z_MOD_CTRL, LogKey, Tag(2));
    map.SetBindingSet(1);
    Press(SDL_SCANCODE_RETURN);
    Frame(10);
    Key(SDL_SCANCODE_LCTRL, true);
    Press(SDL_SCANCODE_RETURN);
    Frame(10);
    // Ctrl is still held, so this press carries Ctrl and Shift together. Neither binding covers
    // that combination, and the third press logs nothing.
    Key(SDL_SCANCODE_LSHIFT, true);
    Press(SDL_SCANCODE_RETURN);
    Frame(10);
    EXPECT_EQ(sLog, (Log{"key 28 down 0 1", "key 28 down 1 2"}));
}

TEST_F(InputMapTest, LaterBindingsWinAndTheStackIsBounded)
{
    Z_InputMap map;
    // The left and right Shift masks name the same slot, so the second binding replaces the first.
    // The log below shows mask 4, the left Shift, with tag 2.
    map.AddKeyBinding(0, DIK_T, 1, Z_MOD_LSHIFT, LogKey, Tag(1));
    map.AddKeyBinding(0, DIK_T, 1, Z_MOD_RSHIFT, LogKey, Tag(2));
    map.SetBindingSet(0);
    // The base fills one of the 32 entries, which leaves room for exactly 31 pushes.
    for (uint32_t i = 1; i < Z_InputMap::STACK_SIZE; ++i)
        ASSERT_EQ(map.PushBindingSet(0), 1) << i;
    EXPECT_EQ(map.PushBindingSet(3), 0);
    EXPECT_EQ(map.GetTopBindingSet(), 0u);
    EXPECT_EQ(map.GetStackDepth(), Z_InputMap::STACK_SIZE);
    for (uint32_t i = 1; i < Z_InputMap::STACK_SIZE; ++i)
        ASSERT_EQ(map.PopBindingSet(), 1) << i;
    EXPECT_EQ(map.PopBindingSet(), 0);
    EXPECT_EQ(map.GetStackDepth(), 1u);
    Key(SDL_SCANCODE_LSHIFT, true);
    Press(SDL_SCANCODE_T);
    Frame(10);
    EXPECT_EQ(sLog, (Log{"key 20 down 4 2"}));

    // Clearing everything also clears what is live.
    sLog.clear();
    map.ClearAll();
    Press(SDL_SCANCODE_T);
    Frame(10);
    EXPECT_TRUE(sLog.empty());
}

}  // namespace

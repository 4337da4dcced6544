// The input module fed by injected events on the fake clock: the key repeat
// timeline, slot choice by modifiers, the keyboard buffer's overflow, the
// order of delivery, typed text, the mouse queue and activation.
#include "InputTestSupport.h"

namespace {

using Log = std::vector<std::string>;

TEST_F(InputTest, HeldKeyRepeatsAfter400MsThenEveryInterval)
{
    const uint32_t A = DIK_A;
    ASSERT_EQ(Z_Input::BindKey(A, 1, 0, LogKey, nullptr), 1);
    ASSERT_EQ(Z_Input::BindKey(A, 0, 0, LogKey, nullptr), 1);
    std::vector<uint32_t> downs;
    Key(SDL_SCANCODE_A, true);
    const uint32_t pressed = Now();
    // Frames every 10 ms while the key is held for 600 ms; SDL's own repeats
    // in between change nothing.
    for (int i = 0; i <= 60; ++i) {
        if (i % 7 == 3) {
            PlatInjectKey(SDL_SCANCODE_A, 1, 1);
            Pump();
        }
        const size_t before = sLog.size();
        Frame(i == 0 ? 0 : 10);
        if (sLog.size() != before)
            downs.push_back(Now() - pressed);
    }
    // The press; the first frame at or after 400 ms; then the first frame
    // more than 40 ms after each call.
    EXPECT_EQ(downs, (std::vector<uint32_t>{0, 400, 450, 500, 550, 600}));
    EXPECT_EQ(Z_Input::GetRepeatState(A), uint32_t(Z_KEY_REPEATING));

    sLog.clear();
    Key(SDL_SCANCODE_A, false);
    Frame(10);
    Frame(10);
    EXPECT_EQ(sLog, (Log{"key 30 up 0 0"}));
    EXPECT_EQ(Z_Input::GetRepeatState(A), uint32_t(Z_KEY_UP));
}

TEST_F(InputTest, PressAndReleaseInOneFrameGiveDownThenUp)
{
    Z_Input::BindKey(DIK_SPACE, 1, 0, LogKey, nullptr);
    Z_Input::BindKey(DIK_SPACE, 0, 0, LogKey, nullptr);
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_EQ(sLog, (Log{"key 57 down 0 0", "key 57 up 0 0"}));
    Frame(500);
    EXPECT_EQ(sLog.size(), 2u);
}

TEST_F(InputTest, OneSlotPerModifierCombination)
{
    // Every slot of X records its own number.
    for (uint32_t slot = 0; slot < 16; ++slot) {
        // Find a mask for the slot's combination and bind through it.
        for (uint32_t mask = 0; mask < 64; ++mask)
            if (Z_Input::SlotIndex(slot % 2 == 0, mask) == slot) {
                Z_Input::BindKey(DIK_X, slot % 2 == 0, mask, LogKey, reinterpret_cast<void*>(intptr_t(slot)));
                break;
            }
    }
    struct Case {
        std::vector<SDL_Scancode> held;
        uint32_t mask;
        uint32_t downSlot;
    };
    const Case cases[] = {
        {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT}, 1 | 16 | 4, 0},
        {{SDL_SCANCODE_RALT, SDL_SCANCODE_RSHIFT}, 32 | 8, 2},
        {{SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT}, 2 | 16, 4},
        {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RSHIFT}, 1 | 8, 6},
        {{SDL_SCANCODE_RALT}, 32, 8},
        {{SDL_SCANCODE_LSHIFT}, 4, 10},
        {{SDL_SCANCODE_RSHIFT}, 8, 10},
        {{SDL_SCANCODE_RCTRL}, 2, 12},
        {{}, 0, 14},
    };
    for (const Case& c : cases) {
        for (SDL_Scancode m : c.held)
            Key(m, true);
        Frame(100);
        sLog.clear();
        Key(SDL_SCANCODE_X, true);
        Key(SDL_SCANCODE_X, false);
        Frame(10);
        const std::string mask = std::to_string(c.mask);
        EXPECT_EQ(sLog, (Log{"key 45 down " + mask + " " + std::to_string(c.downSlot),
                             "key 45 up " + mask + " " + std::to_string(c.downSlot + 1)}))
            << c.downSlot;
        for (SDL_Scancode m : c.held)
            Key(m, false);
        Frame(100);
    }
}

TEST_F(InputTest, ModifierKeysDispatchWithTheirOwnBitAndKeyRangeIsChecked)
{
    Z_Input::BindKey(DIK_LSHIFT, 1, Z_MOD_LSHIFT, LogKey, nullptr);
    Z_Input::BindKey(DIK_LSHIFT, 0, 0, LogKey, nullptr);
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_LSHIFT, false);
    Frame();
    EXPECT_EQ(sLog, (Log{"key 42 down 4 0", "key 42 up 0 0"}));
    EXPECT_EQ(Z_Input::BindKey(255, 1, 0, LogKey, nullptr), 1);
    EXPECT_EQ(Z_Input::BindKey(256, 1, 0, LogKey, nullptr), 0);
}

TEST_F(InputTest, BufferOverflowLosesTheEventsPastFifty)
{
    // 30 keys pressed and released within one frame: 60 events for a buffer
    // of 50. The first 25 keys arrive whole; the last five are lost, and
    // since they are up again the pass over the held keys finds nothing.
    const SDL_Scancode letters[] = {
        SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_F,
        SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
        SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_Q, SDL_SCANCODE_R,
        SDL_SCANCODE_S, SDL_SCANCODE_T, SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X,
        SDL_SCANCODE_Y, SDL_SCANCODE_Z, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4};
    for (SDL_Scancode s : letters) {
        const uint32_t key = PlatKeyCodeFromScancode(s);
        Z_Input::BindKey(key, 1, 0, LogKey, nullptr);
        Z_Input::BindKey(key, 0, 0, LogKey, nullptr);
        Key(s, true);
        Key(s, false);
    }
    Frame();
    ASSERT_EQ(sLog.size(), 50u);
    EXPECT_EQ(sLog[48], "key " + std::to_string(PlatKeyCodeFromScancode(SDL_SCANCODE_Y)) + " down 0 0");

    // A key whose press was lost while it stays held is caught by the pass
    // over the held keys.
    sLog.clear();
    for (int i = 0; i < 25; ++i) {
        Key(SDL_SCANCODE_A, true);
        Key(SDL_SCANCODE_A, false);
    }
    Key(SDL_SCANCODE_B, true);
    Frame(10);
    ASSERT_EQ(sLog.size(), 51u);
    EXPECT_EQ(sLog.back(), "key 48 down 0 0");
}

TEST_F(InputTest, KeysThenButtonsThenMovesThenCharacters)
{
    Z_Input::BindKey(DIK_Q, 1, 0, LogKey, nullptr);
    Z_Input::SetCharCallback(LogChar, nullptr);
    Z_Input::SetMouseButtonHandler(Z_MOUSE_LEFT, Z_MOUSE_DOWN, LogButton, nullptr);
    Z_Input::SetMouseMoveCallback(LogMove, nullptr);
    PlatInjectKey(SDL_SCANCODE_Q, 1);
    PlatInjectText("q");
    PlatInjectMouseMove(5, 6, 1);
    PlatInjectMouseButton(1, 1, 1, 7, 8);
    Pump();
    Frame();
    EXPECT_EQ(sLog, (Log{"key 16 down 0 0", "button 0 1 7,8 0", "move 5,6 0 100 0", "char 113"}));
}

// A name typed and ended with Enter (and a Backspace among the letters) all
// within one frame: every character reaches the edit box before the key that
// followed it, whatever the frame rate.
TEST_F(InputTest, CharactersTypedBeforeAKeyArriveBeforeIt)
{
    Z_Input::BindKey(DIK_RETURN, 1, 0, LogKey, nullptr);
    Z_Input::BindKey(DIK_BACK, 1, 0, LogKey, nullptr);
    Z_Input::SetCharCallback(LogChar, nullptr);
    const auto type = [](uint32_t scancode, const char* text) {
        PlatInjectKey(scancode, 1);
        if (text != nullptr)
            PlatInjectText(text);
        PlatInjectKey(scancode, 0);
    };
    type(SDL_SCANCODE_A, "a");
    type(SDL_SCANCODE_B, "b");
    type(SDL_SCANCODE_BACKSPACE, nullptr);
    type(SDL_SCANCODE_E, "e");
    type(SDL_SCANCODE_RETURN, nullptr);
    type(SDL_SCANCODE_X, "x");
    Pump();
    Frame();
    EXPECT_EQ(sLog, (Log{"char 97", "char 98", "key " + std::to_string(DIK_BACK) + " down 0 0", "char 101",
                         "key " + std::to_string(DIK_RETURN) + " down 0 0", "char 120"}));
}

TEST_F(InputTest, TypedTextArrivesAsUtf16WithSurrogatePairs)
{
    Z_Input::SetCharCallback(LogChar, nullptr);
    PlatInjectText("a\xE2\x82\xAC\xF0\x9F\x98\x80z");  // a, euro sign, U+1F600, z
    Pump();
    Frame();
    EXPECT_EQ(sLog, (Log{"char 97", "char 8364", "char 55357", "char 56832", "char 122"}));
    // Without a callback characters are dropped.
    sLog.clear();
    Z_Input::ClearCharCallback();
    PlatInjectText("b");
    Pump();
    Frame();
    Z_Input::SetCharCallback(LogChar, nullptr);
    Frame();
    EXPECT_TRUE(sLog.empty());
}

TEST_F(InputTest, MouseButtonsWheelAndHeldBits)
{
    for (int32_t b = 0; b < 3; ++b)
        for (int32_t a = 0; a < 3; ++a)
            ASSERT_EQ(Z_Input::SetMouseButtonHandler(b, a, LogButton, nullptr), 1);
    EXPECT_EQ(Z_Input::SetMouseButtonHandler(3, 0, LogButton, nullptr), 0);
    EXPECT_EQ(Z_Input::SetMouseButtonHandler(0, 3, LogButton, nullptr), 0);
    Z_Input::SetMouseMoveCallback(LogMove, nullptr);
    // The mask a mouse event carries is the keyboard's at the time of the
    // message, as of the last update.
    Key(SDL_SCANCODE_LCTRL, true);
    Frame();
    PlatInjectMouseButton(3, 1, 1, 10, -3);
    PlatInjectMouseButton(3, 0, 0, 10, -3);
    PlatInjectMouseButton(1, 1, 2, 1, 2);  // second press of a double click
    PlatInjectMouseButton(2, 1, 3, 1, 2);  // third press: a plain press again
    PlatInjectMouseButton(4, 1, 1, 1, 2);  // an extra button: no handler
    PlatInjectMouseWheel(240, 4, 4);
    PlatInjectMouseWheel(60, 4, 4);
    PlatInjectMouseWheel(-120, 4, 4);
    PlatInjectMouseMove(20, 30, 1 | 2 | 4);
    Pump();
    Frame();
    EXPECT_EQ(sLog, (Log{"button 2 1 10,-3 1", "button 2 0 10,-3 1", "button 0 2 1,2 1", "button 1 1 1,2 1",
                         "move 4,4 2 000 1", "move 4,4 0 000 1", "move 4,4 -1 000 1", "move 20,30 0 1162 1"}));
    int32_t x = 0, y = 0, l = 0, m = 0, r = 0;
    ASSERT_EQ(Z_Input::GetMousePosition(&x, &y), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    ASSERT_EQ(Z_Input::GetMouseButtons(&l, &m, &r), 1);
    EXPECT_LT(l, 0);
    EXPECT_LT(m, 0);
    EXPECT_LT(r, 0);
}

TEST_F(InputTest, InactiveWindowQueuesAndDeliversNothing)
{
    Z_Input::BindKey(DIK_W, 1, 0, LogKey, nullptr);
    Z_Input::SetMouseButtonHandler(0, 1, LogButton, nullptr);
    Z_Input::SetCharCallback(LogChar, nullptr);
    PlatInjectFocus(0);
    Pump();
    EXPECT_EQ(Z_Input::HandleWindowMessage(nullptr, PLAT_MSG_ACTIVATEAPP, 0, 0), 1);
    EXPECT_EQ(Z_Input::IsActive, 0);
    // Still consumed while inactive, but lost.
    EXPECT_EQ(Z_Input::HandleWindowMessage(nullptr, PLAT_MSG_BUTTONDOWN, 1 | (1 << 8), 0), 0);
    EXPECT_EQ(Z_Input::HandleWindowMessage(nullptr, PLAT_MSG_CHAR, 'x', 0), 0);
    Key(SDL_SCANCODE_W, true);
    EXPECT_EQ(Z_Input::Update(), 0);
    EXPECT_EQ(Z_Input::Flush(), 0);

    Key(SDL_SCANCODE_W, false);
    EXPECT_EQ(Z_Input::HandleWindowMessage(nullptr, PLAT_MSG_ACTIVATEAPP, 1, 0), 1);
    EXPECT_EQ(Z_Input::IsActive, 1);
    Frame(10);
    EXPECT_TRUE(sLog.empty());

    // An acquisition refused leaves the module inactive until a later one works.
    PlatKeyboardRefuseAcquire(true);
    Z_Input::HandleWindowMessage(nullptr, PLAT_MSG_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(Z_Input::IsActive, 0);
    PlatKeyboardRefuseAcquire(false);
    Z_Input::HandleWindowMessage(nullptr, PLAT_MSG_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(Z_Input::IsActive, 1);
}

TEST_F(InputTest, WindowMessagesTheHookConsumes)
{
    struct Case {
        uint32_t kind;
        int64_t wParam;
        int32_t result;
    };
    const Case cases[] = {
        {PLAT_MSG_SYSCOMMAND, 0xF100, 0}, {PLAT_MSG_SYSCOMMAND, 0xF020, 1}, {PLAT_MSG_PAINT, 0, 1},
        {PLAT_MSG_MOUSEMOVE, 0, 0},       {PLAT_MSG_MOUSEWHEEL, 120, 0},    {PLAT_MSG_CHAR, 65, 0},
        {PLAT_MSG_KEYDOWN, 4, 1},         {PLAT_MSG_CLOSE, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Z_Input::HandleWindowMessage(nullptr, c.kind, c.wParam, 0), c.result) << c.kind;
    // Before start-up every message passes.
    Z_Input::ResetForTests();
    for (const Case& c : cases)
        EXPECT_EQ(Z_Input::HandleWindowMessage(nullptr, c.kind, c.wParam, 0), 1) << c.kind;
    EXPECT_EQ(Z_Input::Update(), 0);
    EXPECT_EQ(Z_Input::BindKey(1, 1, 0, LogKey, nullptr), 0);
    // Once per run: a second start fails.
    ASSERT_EQ(Z_Input::Init(nullptr, nullptr, 50), 1);
    EXPECT_EQ(Z_Input::Init(nullptr, nullptr, 50), 0);
    Z_Input::Shutdown();
    EXPECT_EQ(Z_Input::Init(nullptr, nullptr, 50), 0);
}

TEST_F(InputTest, FlushDropsEverythingPending)
{
    Z_Input::BindKey(DIK_E, 1, 0, LogKey, nullptr);
    Z_Input::BindKey(DIK_E, 0, 0, LogKey, nullptr);
    Z_Input::SetCharCallback(LogChar, nullptr);
    Z_Input::SetMouseButtonHandler(0, 1, LogButton, nullptr);
    Z_Input::SetMouseMoveCallback(LogMove, nullptr);
    Key(SDL_SCANCODE_E, true);
    Key(SDL_SCANCODE_E, false);
    PlatInjectText("e");
    PlatInjectMouseButton(1, 1, 1, 0, 0);
    PlatInjectMouseMove(1, 1, 0);
    Pump();
    EXPECT_EQ(Z_Input::Flush(), 1);
    Frame(10);
    EXPECT_TRUE(sLog.empty());
}

TEST_F(InputTest, KeyStateAndModifierQueries)
{
    Key(SDL_SCANCODE_RSHIFT, true);
    Key(SDL_SCANCODE_RALT, true);
    Key(SDL_SCANCODE_G, true);
    uint32_t down = 0, mods = 0;
    ASSERT_EQ(Z_Input::GetKeyState(DIK_G, &down, &mods), 1);
    EXPECT_EQ(down, 0x80u);
    EXPECT_EQ(mods, uint32_t(Z_MOD_RSHIFT | Z_MOD_RALT));
    EXPECT_EQ(Z_Input::GetModifiers(), uint32_t(Z_MOD_RSHIFT | Z_MOD_RALT));
    ASSERT_EQ(Z_Input::GetKeyState(DIK_H, &down, &mods), 1);
    EXPECT_EQ(down, 0u);
    EXPECT_EQ(Z_Input::GetKeyState(256, &down, &mods), 0);
    // Keys without a number are ignored.
    EXPECT_EQ(PlatKeyCodeFromScancode(SDL_SCANCODE_F24), 0u);
    EXPECT_EQ(PlatKeyCodeFromScancode(SDL_NUM_SCANCODES), 0u);
}

}  // namespace

// The key configuration: bindings stored with both bits of each modifier,
// reserved combinations, conflicts by context and their question, a target
// cleaned of duplicates, Apply, Cancel and Defaults, and the key capture
// while the selection column has the focus.
#include "support/ScreenScratchFixture.h"

#include "FrontEnd/KeyConfig.h"
#include "FrontEnd/MenuControls.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"

namespace {

constexpr int32_t kCommandA = 3;  // global, category 3
constexpr int32_t kCommandB = 8;  // global, category 3

std::string KeyScreenText()
{
    return "version 2\n"
           "label id=693 w=0.5 h=0.05\n"
           "listbox id=494 w=0.2 h=0.5\n"
           "listbox id=495 x=0.3 w=0.3 h=0.5\n"
           "listbox id=496 x=0.6 w=0.3 h=0.5\n"
           "listbox id=497 x=0.3 w=0.6 h=0.5\n"
           "button id=684 y=0.9 w=0.1 h=0.05\n"
           "button id=687 x=0.2 y=0.9 w=0.1 h=0.05\n"
           "button id=685 x=0.4 y=0.9 w=0.1 h=0.05\n"
           "button id=689 x=0.6 y=0.9 w=0.1 h=0.05\n";
}

bool Same(const KeyBinding& a, const KeyBinding& b)
{
    return a.scanCode == b.scanCode && a.modifiers == b.modifiers && a.value == b.value;
}

class KeyConfigTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteScreen("Key_Configuration", KeyScreenText());
        ASSERT_EQ(CreateKeyConfig(), 1);
        for (KeyBinding& b : m_Target)
            b = KeyBinding{-1, 0, 0};
        m_Target[kCommandA] = KeyBinding{DIK_Q, 0, 1};
        m_Target[kCommandB] = KeyBinding{DIK_W, 0, 1};
        m_Target[10] = KeyBinding{DIK_E, 0, 1};
        Keys().SetTarget(m_Target, nullptr);
        Keys().SetCloseHook(nullptr);
    }

    static KeyConfig& Keys() { return KeyConfig::Get(); }

    // Opens the screen and waits until the inputs are live.
    void OpenLive()
    {
        ASSERT_TRUE(Keys().Open());
        Frame(MenuScreen::OPEN_DELAY_MS);
        ASSERT_FALSE(Keys().IsOpening());
    }

    KeyBinding m_Target[KEY_MAP_BINDINGS];
};

TEST_F(KeyConfigTest, CapturesAreStoredWithBothModifierBitsOrRefused)
{
    const struct
    {
        int32_t scan;
        int32_t mods;
        KeyCaptureResult result;
        int32_t stored;  // the mask stored when the press was taken
    } cases[] = {
        {DIK_A, Z_MOD_LCTRL, KEY_CAPTURE_STORED, Z_MOD_CTRL},
        {DIK_A, Z_MOD_RSHIFT | Z_MOD_LALT, KEY_CAPTURE_STORED, Z_MOD_SHIFT | Z_MOD_ALT},
        {DIK_A, 0, KEY_CAPTURE_STORED, 0},
        {DIK_TAB, Z_MOD_LALT, KEY_CAPTURE_RESERVED, -1},
        {DIK_F4, Z_MOD_RALT, KEY_CAPTURE_RESERVED, -1},
        {DIK_ESCAPE, Z_MOD_RCTRL, KEY_CAPTURE_RESERVED, -1},
        {DIK_PAUSE, Z_MOD_LCTRL, KEY_CAPTURE_RESERVED, -1},
        {DIK_DELETE, Z_MOD_LCTRL | Z_MOD_LALT, KEY_CAPTURE_RESERVED, -1},
        {DIK_SYSRQ, 0, KEY_CAPTURE_RESERVED, -1},
        {DIK_SYSRQ, Z_MOD_LSHIFT, KEY_CAPTURE_RESERVED, -1},
        // Only the named combinations are kept back.
        {DIK_TAB, 0, KEY_CAPTURE_STORED, 0},
        {DIK_DELETE, Z_MOD_LCTRL, KEY_CAPTURE_STORED, Z_MOD_CTRL},
        {DIK_ESCAPE, 0, KEY_CAPTURE_STORED, 0},
    };
    for (const auto& c : cases) {
        Keys().SetTarget(m_Target, nullptr);
        Keys().SelectCommand(kCommandA);
        EXPECT_EQ(Keys().Capture(c.scan, c.mods), c.result) << c.scan << " " << c.mods;
        const KeyBinding b = Keys().GetEdit(kCommandA);
        if (c.stored >= 0)
            EXPECT_TRUE(Same(b, KeyBinding{c.scan, c.stored, 1})) << c.scan << " " << c.mods;
        else
            EXPECT_TRUE(Same(b, m_Target[kCommandA])) << c.scan << " " << c.mods;
    }
    // No command selected: nothing is taken.
    Keys().SelectCommand(-1);
    EXPECT_EQ(Keys().Capture(DIK_A, 0), KEY_CAPTURE_IGNORED);
}

TEST_F(KeyConfigTest, ConflictsFollowTheContexts)
{
    const struct
    {
        int32_t command;  // takes the key held by `holder`
        int32_t holder;
        bool conflict;
    } cases[] = {
        {11, 10, false},        // contexts 2 and 1: both set and different
        {12, 10, true},         // the same context
        {kCommandA, 10, true},  // a global command conflicts with every one
        {10, kCommandB, true},  // and every one with a global command
    };
    for (const auto& c : cases) {
        Keys().SetTarget(m_Target, nullptr);
        MessageBoxScreen::Close();
        const KeyBinding held = Keys().GetEdit(c.holder);
        Keys().SelectCommand(c.command);
        EXPECT_EQ(Keys().Capture(held.scanCode, held.modifiers), c.conflict ? KEY_CAPTURE_CONFLICT : KEY_CAPTURE_STORED)
            << c.command;
        EXPECT_EQ(MessageBoxScreen::IsUp(), c.conflict) << c.command;
        EXPECT_EQ(Same(Keys().GetEdit(c.command), held), !c.conflict) << c.command;
        EXPECT_TRUE(Same(Keys().GetEdit(c.holder), held)) << c.command;
    }
}

TEST_F(KeyConfigTest, TheConflictQuestionMovesTheKeyOnlyOnYes)
{
    // Right Ctrl + A made into both Ctrl bits equals a left-Ctrl binding.
    Keys().SelectCommand(kCommandB);
    ASSERT_EQ(Keys().Capture(DIK_A, Z_MOD_LCTRL), KEY_CAPTURE_STORED);
    Keys().SelectCommand(kCommandA);
    ASSERT_EQ(Keys().Capture(DIK_A, Z_MOD_RCTRL), KEY_CAPTURE_CONFLICT);
    EXPECT_EQ(MessageBoxScreen::GetKind(), MENU_BOX_QUESTION);

    MessageBoxScreen::Press(1);  // any answer but yes
    EXPECT_TRUE(Same(Keys().GetEdit(kCommandA), KeyBinding{DIK_Q, 0, 1}));
    EXPECT_TRUE(Same(Keys().GetEdit(kCommandB), KeyBinding{DIK_A, Z_MOD_CTRL, 1}));

    ASSERT_EQ(Keys().Capture(DIK_A, Z_MOD_RCTRL), KEY_CAPTURE_CONFLICT);
    MessageBoxScreen::Press(MENU_BOX_YES);
    EXPECT_TRUE(Same(Keys().GetEdit(kCommandA), KeyBinding{DIK_A, Z_MOD_CTRL, 1}));
    EXPECT_EQ(Keys().GetEdit(kCommandB).scanCode, -1);
}

TEST_F(KeyConfigTest, ATargetWithDuplicatesKeepsTheFirstOfEachConflictingGroup)
{
    m_Target[20] = KeyBinding{DIK_Q, 0, 1};  // global, after command 3
    m_Target[11] = KeyBinding{DIK_E, 0, 1};  // context 2: may share command 10's key
    m_Target[12] = KeyBinding{DIK_E, 0, 1};  // context 1 like command 10: cleared
    Keys().SetTarget(m_Target, nullptr);
    EXPECT_TRUE(Same(m_Target[kCommandA], KeyBinding{DIK_Q, 0, 1}));
    EXPECT_EQ(m_Target[20].scanCode, -1);
    EXPECT_EQ(m_Target[20].modifiers, 0);
    EXPECT_EQ(m_Target[20].value, 0);
    EXPECT_EQ(m_Target[11].scanCode, DIK_E);
    EXPECT_EQ(m_Target[12].scanCode, -1);
}

TEST_F(KeyConfigTest, CancelLeavesTheTargetAndApplyWritesIt)
{
    KeyBinding before[KEY_MAP_BINDINGS];
    std::copy(std::begin(m_Target), std::end(m_Target), before);
    OpenLive();
    Keys().SelectCommand(kCommandA);
    ASSERT_EQ(Keys().Capture(DIK_Z, Z_MOD_LSHIFT), KEY_CAPTURE_STORED);
    Click(Keys().GetScreen(), KEY_CONFIG_CANCEL);
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_FALSE(Keys().IsOpen());
    for (uint32_t i = 0; i < KEY_MAP_BINDINGS; ++i)
        EXPECT_TRUE(Same(m_Target[i], before[i])) << i;

    // Apply writes the edit at once; a Cancel after it keeps what was applied.
    Keys().SetTarget(m_Target, nullptr);
    OpenLive();
    Keys().SelectCommand(kCommandA);
    ASSERT_EQ(Keys().Capture(DIK_Z, Z_MOD_LSHIFT), KEY_CAPTURE_STORED);
    Click(Keys().GetScreen(), KEY_CONFIG_APPLY);
    Keys().SelectCommand(kCommandB);
    ASSERT_EQ(Keys().Capture(DIK_X, 0), KEY_CAPTURE_STORED);
    Click(Keys().GetScreen(), KEY_CONFIG_CANCEL);
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_TRUE(Same(m_Target[kCommandA], KeyBinding{DIK_Z, Z_MOD_SHIFT, 1}));
    EXPECT_TRUE(Same(m_Target[kCommandB], KeyBinding{DIK_W, 0, 1}));
}

TEST_F(KeyConfigTest, OkWritesTheTargetThenRunsTheCloseHook)
{
    static int sHookRuns = 0;
    static KeyBinding sWritten{};
    sHookRuns = 0;
    Keys().SetTarget(m_Target, [](const KeyBinding* b) { sWritten = b[kCommandA]; });
    Keys().SetCloseHook([] { ++sHookRuns; });
    OpenLive();
    Keys().SelectCommand(kCommandA);
    ASSERT_EQ(Keys().Capture(DIK_J, Z_MOD_LALT), KEY_CAPTURE_STORED);
    Click(Keys().GetScreen(), KEY_CONFIG_OK);
    EXPECT_TRUE(Same(m_Target[kCommandA], KeyBinding{DIK_J, Z_MOD_ALT, 1}));
    EXPECT_TRUE(Same(sWritten, m_Target[kCommandA]));
    EXPECT_EQ(sHookRuns, 0);
    Frame(MenuScreen::CLOSE_DELAY_MS);
    EXPECT_EQ(sHookRuns, 1);
}

TEST_F(KeyConfigTest, EscapeIsAKeyToBindWhileTheSelectionColumnHasTheFocus)
{
    OpenLive();
    Z_Screen* s = Keys().GetScreen();
    // Category 3 holds commands 3, 8, 13, ... in table order.
    Keys().FillCategory(3);
    ASSERT_GE(Keys().GetRowCommands().size(), 2u);
    EXPECT_EQ(Keys().GetRowCommands()[1], kCommandB);
    const Z_ListBox* names = List(s, KEY_CONFIG_NAMES);
    EXPECT_EQ(names->GetRowCount(), Keys().GetRowCommands().size());

    Z_Control* column = s->FindControl(KEY_CONFIG_SELECTION);
    static_cast<Z_ListBox*>(column)->SetSelection(1);
    s->SetFocus(column);
    Keys().OnKey(DIK_ESCAPE, 1, 0);
    EXPECT_TRUE(Keys().IsOpen());
    EXPECT_FALSE(Keys().IsClosing());
    EXPECT_TRUE(Same(Keys().GetEdit(kCommandB), KeyBinding{DIK_ESCAPE, 0, 1}));
    Z_String shown;
    List(s, KEY_CONFIG_KEYS)->GetItemText(1, shown);
    EXPECT_FALSE(shown.IsEmpty());

    // Without the focus on the column, Escape closes the screen.
    s->SetFocus(nullptr);
    Keys().OnKey(DIK_ESCAPE, 1, 0);
    EXPECT_TRUE(Keys().IsClosing());
}

TEST_F(KeyConfigTest, DefaultsComeFromTheDefaultKeyFile)
{
    // No default file in the folder: the built-in bindings.
    KeyBinding builtIn[KEY_MAP_BINDINGS];
    KeyMap::GetBuiltInBindings(builtIn);
    Keys().LoadDefaults();
    for (int32_t c = 0; c < static_cast<int32_t>(KEY_MAP_BINDINGS); ++c)
        EXPECT_TRUE(Same(Keys().GetEdit(c), builtIn[KeyMap::GetSlot(c)])) << c;
    // The target is untouched until Apply.
    EXPECT_TRUE(Same(m_Target[kCommandA], KeyBinding{DIK_Q, 0, 1}));
}

}  // namespace

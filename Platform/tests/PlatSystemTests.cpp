/*
 * Checks message boxes, text conversion and process ending without a user or a display. With
 * OT_HEADLESS set, a box is written to standard error as title, colon and text, and answers with
 * its default button. The environment belongs to the whole process, so what one test sets is seen
 * by the next. Calls that end the process run in a child, where the exit status or signal can be
 * examined.
 */
#include "Platform/PlatSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

class HeadlessBoxTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("OT_HEADLESS", "1", 1); }
};

TEST_F(HeadlessBoxTest, WritesToStandardErrorAndReturnsTheDefaultButton) {
    struct Case {
        uint32_t style;
        int expected;
    } cases[] = {
        {PLAT_MB_OK | PLAT_MB_ICONHAND | PLAT_MB_TASKMODAL | PLAT_MB_SETFOREGROUND, PLAT_IDOK},
        {PLAT_MB_YESNO, PLAT_IDYES},
        {PLAT_MB_YESNO | PLAT_MB_DEFBUTTON2, PLAT_IDNO},
        {PLAT_MB_OKCANCEL | PLAT_MB_DEFBUTTON2, PLAT_IDCANCEL},
    };
    // The first button is the default unless PLAT_MB_DEFBUTTON2 selects the second: a yes/no box
    // answers yes, and with the flag no.
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        int result = Plat_MessageBox("Out of memory.", "Zorvan Fatal", c.style);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.expected) << c.style;
        EXPECT_EQ(err, "Zorvan Fatal: Out of memory.\n");
    }
}

TEST_F(HeadlessBoxTest, NarrowTextIsShownAsUtf8) {
    ::testing::internal::CaptureStderr();
    // In code page 1252, E9 is U+00E9 and 80 is the euro sign U+20AC, so they grow to two and
    // three bytes of UTF-8.
    Plat_MessageBox("caf\xE9 \x80", "c", PLAT_MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "c: caf\xC3\xA9 \xE2\x82\xAC\n");
}

TEST(HeadlessDetectionTest, HeadlessWhenSetOrWithoutDisplay) {
    setenv("OT_HEADLESS", "1", 1);
    setenv("DISPLAY", ":0", 1);
    EXPECT_TRUE(Plat_IsHeadless());
    unsetenv("OT_HEADLESS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(Plat_IsHeadless());
    setenv("DISPLAY", ":0", 1);
    EXPECT_FALSE(Plat_IsHeadless());
    // DISPLAY stays set after this test, so the process is made headless again for whatever runs
    // next.
    setenv("OT_HEADLESS", "1", 1);
}

TEST(Cp1252Test, ConvertsEveryByteRange) {
    EXPECT_EQ(Plat_Cp1252ToUtf8("abc"), "abc");
    EXPECT_EQ(Plat_Cp1252ToUtf8("\x9F\xFF"), "\xC5\xB8\xC3\xBF");  // Y diaeresis, y diaeresis
    EXPECT_EQ(Plat_Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");           // no character there
    EXPECT_EQ(Plat_Cp1252ToUtf8(nullptr), "");
}

TEST(ProcessControlTest, ExitRunsTheNormalExitPath) {
    // The threadsafe style starts the test program anew for each death test instead of carrying on
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("handler ran", stderr); });
            Plat_ExitProcess(3);
        },
        ::testing::ExitedWithCode(3), "handler ran");
    // Terminating must skip the atexit handlers: the pattern ^$ demands that standard error stays
    // empty.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("handler ran", stderr); });
            Plat_TerminateProcess(4);
        },
        ::testing::ExitedWithCode(4), "^$");
}

TEST(ProcessControlTest, NoDebuggerAttachedAndTheTrapStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FALSE(Plat_IsDebuggerPresent());
    EXPECT_EXIT(Plat_DebugBreak(), ::testing::KilledBySignal(SIGTRAP), "");
}

}  // namespace

// Window message records: the SDL event mapping, the posted queue, the
// termination signal's close message, and the single-instance lock.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>

#include "Platform/PlatInput.h"
#include "Platform/PlatInstance.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatWindow.h"

namespace {

SDL_Event WindowEvent(uint8_t kind, int32_t a = 0, int32_t b = 0)
{
    // Zeroing the whole event keeps the fields that are not set here, such as the window id, at 0.
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

TEST(PlatMessageTest, WindowEventsBecomeTheirMessages)
{
    struct Case {
        SDL_Event event;
        uint32_t kind;
        int64_t param1;
    };
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    const Case cases[] = {
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), PLAT_MSG_ACTIVATEAPP, 1},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), PLAT_MSG_ACTIVATEAPP, 0},
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), PLAT_MSG_CLOSE, 0},
        {WindowEvent(SDL_WINDOWEVENT_EXPOSED), PLAT_MSG_PAINT, 0},
        {WindowEvent(SDL_WINDOWEVENT_MOVED, 10, 20), PLAT_MSG_MOVE, 10},
        {quit, PLAT_MSG_CLOSE, 0},
    };
    for (const Case& c : cases) {
        PlatMessage m;
        // The result tells whether a message was made: 1 means m was filled, 0 that the event has
        // no counterpart, as with SDL_WINDOWEVENT_ENTER below.
        ASSERT_EQ(PlatTranslateEvent(&c.event, &m), 1);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.param1, c.param1);
    }
    PlatMessage m;
    const SDL_Event ignored = WindowEvent(SDL_WINDOWEVENT_ENTER);
    EXPECT_EQ(PlatTranslateEvent(&ignored, &m), 0);
}

TEST(PlatMessageTest, TextInputGivesItsFirstCharacter)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    // The two bytes C3 A9 are one code point: (0x03 << 6) | 0x29 = 0xE9. Translating an event
    // directly gives one message, so the x is not seen here; empty text gives none.
    std::strcpy(e.text.text, "\xC3\xA9x");  // e acute, then x
    PlatMessage m;
    ASSERT_EQ(PlatTranslateEvent(&e, &m), 1);
    EXPECT_EQ(m.kind, static_cast<uint32_t>(PLAT_MSG_CHAR));
    EXPECT_EQ(m.param1, 0xE9);
    e.text.text[0] = 0;
    EXPECT_EQ(PlatTranslateEvent(&e, &m), 0);
}

TEST(PlatMessageTest, InjectedInputBecomesMessagesAndFeedsTheDevices)
{
    // Events that an earlier test's window left behind are not part of this
    // test: take them first.
    for (PlatMessage stale; PlatPeekMessage(&stale) != 0;) {
    }
    PlatClearMessages();
    // Device state outlives a single test, so it is reset here and again at the end.
    PlatInputReset();
    // The key buffer holds four events; the overflow check further down depends on this size.
    ASSERT_EQ(PlatKeyboardCreate(4), 1);
    ASSERT_EQ(PlatKeyboardAcquire(), PLAT_KB_OK);
    PlatInjectKey(SDL_SCANCODE_LSHIFT, 1);
    PlatInjectKey(SDL_SCANCODE_LSHIFT, 1, 1);  // SDL's own repeat: no message
    PlatInjectText("\xC3\xA9x");
    // The mask has one bit per button in SDL's layout, 1 for left and 4 for right, and must arrive
    // as the PLAT_MK_ flags.
    PlatInjectMouseMove(-5, 700, 1 | 4);
    // The button number goes into the low byte of param1 and the 2 into the byte above it: 3 | (2
    // << 8) = 515.
    PlatInjectMouseButton(3, 1, 2, 12, 34);
    PlatInjectMouseWheel(-60, 1, 2);
    struct Expect {
        uint32_t kind;
        int64_t param1;
        int64_t param2;
    };
    const Expect expected[] = {
        {PLAT_MSG_KEYDOWN, SDL_SCANCODE_LSHIFT, 0},
        {PLAT_MSG_CHAR, 0xE9, 0},
        {PLAT_MSG_CHAR, 'x', 0},
        {PLAT_MSG_MOUSEMOVE, PLAT_MK_LBUTTON | PLAT_MK_RBUTTON, PlatMakePointParam(-5, 700)},
        {PLAT_MSG_BUTTONDOWN, 3 | (2 << 8), PlatMakePointParam(12, 34)},
        {PLAT_MSG_MOUSEWHEEL, -60, PlatMakePointParam(1, 2)},
    };
    for (const Expect& e : expected) {
        PlatMessage m;
        ASSERT_EQ(PlatPeekMessage(&m), 1);
        EXPECT_EQ(m.kind, e.kind);
        EXPECT_EQ(m.param1, e.param1) << m.kind;
        // param2 is compared only for the pointer messages, where it holds the packed position;
        // the zeros in the key and character rows are not checked.
        if (e.kind != PLAT_MSG_KEYDOWN && e.kind != PLAT_MSG_CHAR) {
            EXPECT_EQ(m.param2, e.param2) << m.kind;
        }
    }
    PlatMessage m;
    EXPECT_EQ(PlatPeekMessage(&m), 0);
    // The sign must survive the packing: -5 has to come back as -5 and not as a large positive
    // number.
    EXPECT_EQ(PlatPointX(PlatMakePointParam(-5, 700)), -5);
    EXPECT_EQ(PlatPointY(PlatMakePointParam(-5, 700)), 700);

    // One buffered press; the pointer where the last event left it.
    PlatKeyboardData data[8];
    // Goes in as the capacity of data and comes back as the number of events copied.
    uint32_t count = 8;
    EXPECT_EQ(PlatKeyboardGetData(data, &count), PLAT_KB_OK);
    ASSERT_EQ(count, 1u);
    // The device reports the PC scan code of left Shift, 0x2A, and not SDL's own number for the
    // key. A press carries 0x80 in data, a release 0.
    EXPECT_EQ(data[0].key, 0x2Au);
    EXPECT_EQ(data[0].data, 0x80u);
    int32_t x = 0, y = 0;
    ASSERT_EQ(PlatGetCursorPos(nullptr, &x, &y), 1);
    // This is the position of the button event: the wheel event at (1, 2) came later but does not
    // move the pointer.
    EXPECT_EQ(x, 12);
    // Button 3 is the bit of value 4, which the mouse move had already set, so the press adds no
    // new bit.
    EXPECT_EQ(PlatGetMouseButtons(), 1u | 4u);

    // A full buffer keeps the oldest events and says so once; losing the
    // focus loses the device until it is acquired again.
    for (int i = 0; i < 6; ++i) {
        // Even i presses, odd i releases. Of the six events, i = 0 to 3 fill the four places and
        // the last two are dropped, so data[3] is the release from i = 3.
        PlatInjectKey(SDL_SCANCODE_A, i % 2 == 0);
        PlatPeekMessage(&m);
    }
    count = 8;
    EXPECT_EQ(PlatKeyboardGetData(data, &count), PLAT_KB_BUFFEROVERFLOW);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(data[3].data, 0u);
    PlatInjectFocus(0);
    PlatPeekMessage(&m);
    uint8_t state[256];
    EXPECT_EQ(PlatKeyboardGetState(state), PLAT_KB_INPUTLOST);
    EXPECT_EQ(PlatKeyboardAcquire(), PLAT_KB_OK);
    ASSERT_EQ(PlatKeyboardGetState(state), PLAT_KB_OK);
    // No release of Shift was ever injected, so a 0 here shows that held keys do not survive the
    // loss of the focus.
    EXPECT_EQ(state[0x2A], 0);
    PlatInputReset();
}

TEST(PlatMessageTest, PointerPositionsMapIntoAScaledDrawingArea)
{
    // An 800 x 600 frame presented full screen in 1920 x 1080: scale 1.8,
    // centred 240 pixels from the left.
    PlatWindow window;
    window.width = 1920;
    window.height = 1080;
    window.areaWidth = 800;
    window.areaHeight = 600;
    struct Case {
        int32_t cx, cy, ax, ay;
    };
    window.areaScaled = 1;
    // The drawn width is 800 * 1.8 = 1440, which leaves (1920 - 1440) / 2 = 240 on each side.
    // Client (1140, 540) gives (900 / 1.8, 540 / 1.8) = (500, 300). Client x = 100 lies in the
    // left bar: -140 / 1.8 = -77.8 must become -78, so results round down rather than toward zero,
    // and positions outside the area are not clamped.
    for (const Case c : {Case{240, 0, 0, 0}, Case{1140, 540, 500, 300}, Case{1679, 1079, 799, 599},
                         Case{100, 10, -78, 5}}) {
        int32_t x = c.cx, y = c.cy;
        PlatWindowClientToArea(&window, &x, &y);
        EXPECT_EQ(x, c.ax) << c.cx;
        EXPECT_EQ(y, c.ay) << c.cy;
    }
    int32_t x = 500, y = 300;
    PlatWindowAreaToClient(&window, &x, &y);
    EXPECT_EQ(x, 1140);
    EXPECT_EQ(y, 540);
    // Shown 1:1 (windowed), positions stay.
    window.areaScaled = 0;
    x = 1140;
    y = 540;
    PlatWindowClientToArea(&window, &x, &y);
    EXPECT_EQ(x, 1140);
    EXPECT_EQ(y, 540);
}

TEST(PlatMessageTest, PostedMessagesComeInOrderAndQuitEndsGet)
{
    PlatClearMessages();
    PlatPostMessage(nullptr, PLAT_MSG_USER, 1, 2);
    PlatPostQuitMessage(3);
    PlatMessage m;
    ASSERT_EQ(PlatPeekMessage(&m), 1);
    EXPECT_EQ(m.kind, static_cast<uint32_t>(PLAT_MSG_USER));
    EXPECT_EQ(m.param2, 2);
    // PlatGetMessage returns 0 for the quit message but still fills m, with the exit code in
    // param1. The quit is used up by this, so the queue is empty afterwards.
    EXPECT_EQ(PlatGetMessage(&m), 0);
    EXPECT_EQ(m.kind, static_cast<uint32_t>(PLAT_MSG_QUIT));
    EXPECT_EQ(m.param1, 3);
    EXPECT_EQ(PlatPeekMessage(&m), 0);
}

TEST(PlatMessageTest, TerminationSignalsBecomeOneCloseMessage)
{
    PlatClearMessages();
    ASSERT_EQ(PlatMessageInstallSignalHandlers(), 1);
    std::raise(SIGTERM);
    // raise returns only after the handler has run, so both signals have arrived before the first
    // message is read, and they must merge into a single close.
    std::raise(SIGINT);
    EXPECT_TRUE(PlatMessageSignalPending());
    PlatMessage m;
    ASSERT_EQ(PlatGetMessage(&m), 1);
    EXPECT_EQ(m.kind, static_cast<uint32_t>(PLAT_MSG_CLOSE));
    EXPECT_EQ(PlatPeekMessage(&m), 0);
    // Without this, a later SIGTERM or SIGINT would still go to these handlers instead of ending
    // the test program.
    PlatMessageRemoveSignalHandlers();
}

TEST(PlatInstanceTest, SecondHolderIsRefusedUntilRelease)
{
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/ot_lock_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    // The space, the slashes and the ".." must not carry the lock file out of the runtime folder
    // or into a subfolder.
    const char* name = "Test Lock/../x";
    const std::string path = PlatInstanceLockPath(name);
    EXPECT_EQ(path.rfind(pattern, 0), 0u) << path;
    // The + 1 steps over the slash between folder and file name; one more slash after it would
    // mean a subfolder.
    EXPECT_EQ(path.find('/', std::string(pattern).size() + 1), std::string::npos) << path;

    bool exists = true;
    ASSERT_EQ(PlatInstanceLockAcquire(name, &exists), 1);
    EXPECT_FALSE(exists);
    EXPECT_TRUE(PlatInstanceLockHeld());

    // Another open of the file (as another process would) cannot lock it.
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock ties a lock to the open file description, so a second open conflicts even within the
    // same process.
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    PlatInstanceLockRelease();
    EXPECT_FALSE(PlatInstanceLockHeld());
    // fd now owns the lock and keeps it until close(fd), which is what makes the next acquire
    // fail.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    // Now this process is the second comer.
    EXPECT_EQ(PlatInstanceLockAcquire(name, &exists), 0);
    EXPECT_TRUE(exists);
    close(fd);
    ASSERT_EQ(PlatInstanceLockAcquire(name, &exists), 1);
    PlatInstanceLockRelease();
    // The file has to go first, since rmdir removes only empty folders.
    unlink(path.c_str());
    rmdir(pattern);
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

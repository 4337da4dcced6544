// The introductory sequences on the fake clock: their lengths, skipping by
// Escape or the space bar (injected as the player's keys), a close request
// during a sequence and the third sequence's fade ramps.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Shell/SplashSequences.h"
#include "Shell/StartUp.h"

namespace {

struct Frame
{
    int32_t sequence;
    uint32_t elapsed;
};

// What the frames saw, and the key the test presses at a moment of a
// sequence (once).
struct SplashWatch
{
    std::vector<Frame> frames;
    int32_t pressIn = 0;
    uint32_t pressAt = 0;
    uint32_t scancode = SDL_SCANCODE_ESCAPE;
    bool closeInstead = false;
    bool pressed = false;
};
SplashWatch* sWatch = nullptr;

void Observe(int32_t sequence, uint32_t elapsed)
{
    sWatch->frames.push_back({sequence, elapsed});
    if (!sWatch->pressed && sequence == sWatch->pressIn && elapsed >= sWatch->pressAt) {
        sWatch->pressed = true;
        if (sWatch->closeInstead) {
            PlatPostMessage(nullptr, PLAT_MSG_CLOSE, 0, 0);
        } else {
            PlatInjectKey(sWatch->scancode, 1);
            PlatInjectKey(sWatch->scancode, 0);
        }
    }
}

class SplashSequencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(5000);
        PlatClearMessages();
        sWatch = &m_Watch;
        SetSplashFrameObserver(Observe);
    }
    void TearDown() override
    {
        SetSplashFrameObserver(nullptr);
        sWatch = nullptr;
        PlatClearMessages();
        PlatTime_RemoveFakeClock();
    }

    // The last frame's time of each sequence that ran (0 for none).
    std::vector<uint32_t> Lengths() const
    {
        std::vector<uint32_t> out(4, 0);
        for (const Frame& f : m_Watch.frames)
            out[f.sequence - 1] = f.elapsed;
        return out;
    }

    SplashWatch m_Watch;
};

}  // namespace

// Without a screen (no renderer here) each sequence keeps its own timing:
// the studio's card 6 s, the marks end with their (absent) animation, the
// title fades for half a second.
TEST_F(SplashSequencesTest, UnskippedSequencesRunTheirLengthOnTheGameClock)
{
    const uint32_t before = GetSplashSequencesPlayed();
    PlaySplashSequences();
    EXPECT_EQ(GetSplashSequencesPlayed() - before, 4u);
    const std::vector<uint32_t> lengths = Lengths();
    EXPECT_GE(lengths[0], 6000u);
    EXPECT_LT(lengths[0], 6016u + 1);
    EXPECT_EQ(lengths[1], 0u);
    EXPECT_EQ(lengths[2], 0u);
    EXPECT_GE(lengths[3], 500u);
    EXPECT_LT(lengths[3], 516u + 1);
}

// Escape or the space bar skips the running sequence and every later one.
// (Skipping the marks, whose length is their model's animation, is checked
// on the real executable with its screens.)
TEST_F(SplashSequencesTest, EscapeOrSpaceSkipsTheRunningSequenceAndTheRest)
{
    struct Case
    {
        int32_t in;
        uint32_t at;
        uint32_t scancode;
        uint32_t played;
        uint32_t lastFrameBelow;
    };
    for (const Case& c : {Case{1, 1000, SDL_SCANCODE_ESCAPE, 1, 1100}, Case{1, 3000, SDL_SCANCODE_SPACE, 1, 3100},
                          Case{4, 100, SDL_SCANCODE_ESCAPE, 4, 200}, Case{4, 200, SDL_SCANCODE_SPACE, 4, 300}}) {
        m_Watch = SplashWatch();
        m_Watch.pressIn = c.in;
        m_Watch.pressAt = c.at;
        m_Watch.scancode = c.scancode;
        const uint32_t before = GetSplashSequencesPlayed();
        PlaySplashSequences();
        EXPECT_EQ(GetSplashSequencesPlayed() - before, c.played) << c.in << " at " << c.at;
        ASSERT_FALSE(m_Watch.frames.empty());
        EXPECT_EQ(m_Watch.frames.back().sequence, c.in);
        EXPECT_LT(m_Watch.frames.back().elapsed, c.lastFrameBelow);
    }
}

// Another key does nothing; a close request ends the sequences and is left
// for the main loop.
TEST_F(SplashSequencesTest, OtherKeysPlayOnAndACloseRequestIsKeptForTheMainLoop)
{
    m_Watch.pressIn = 1;
    m_Watch.pressAt = 100;
    m_Watch.scancode = SDL_SCANCODE_RETURN;
    uint32_t before = GetSplashSequencesPlayed();
    PlaySplashSequences();
    EXPECT_EQ(GetSplashSequencesPlayed() - before, 4u);

    m_Watch = SplashWatch();
    m_Watch.pressIn = 1;
    m_Watch.pressAt = 2000;
    m_Watch.closeInstead = true;
    before = GetSplashSequencesPlayed();
    PlaySplashSequences();
    EXPECT_EQ(GetSplashSequencesPlayed() - before, 1u);
    PlatMessage message;
    ASSERT_EQ(PlatPeekMessage(&message), 1);
    EXPECT_EQ(message.kind, static_cast<uint32_t>(PLAT_MSG_CLOSE));
}

TEST(SplashChildOpacityTest, ThirdSequenceRampsByAnimationPosition)
{
    struct Case
    {
        uint32_t child;
        float p, opacity;
    };
    for (const Case& c :
         {Case{0, 0.0f, 0.0f}, Case{0, 0.03f, 0.0f}, Case{0, 0.055f, 0.5f}, Case{0, 0.3f, 1.0f}, Case{0, 0.64f, 0.5f},
          Case{0, 0.72f, 0.0f}, Case{0, 0.9f, 0.0f}, Case{1, 0.5f, 1.0f}, Case{2, 0.975f, 0.5f}, Case{6, 1.0f, 0.0f},
          Case{3, 0.5f, 0.0f}, Case{3, 0.67f, 0.5f}, Case{3, 0.9f, 1.0f}, Case{4, 0.0f, 0.0f}, Case{4, 0.015f, 0.5f},
          Case{4, 0.6f, 0.75f}, Case{5, 0.5f, 1.0f}}) {
        EXPECT_NEAR(SplashChildOpacity(c.child, c.p), c.opacity, 1e-4f) << c.child << " at " << c.p;
    }
}

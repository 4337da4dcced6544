// The introductory sequences, end to end: the real executable started
// without "-skipsplash" shows the studio's card and then the engine's mark;
// Escape during the mark skips it and every later sequence, and the main
// menu comes. Pictures of both sequences are kept in the build folder's
// test-artefacts/splash.
#include "support/GameProcessTest.h"

namespace {

class SplashProcessTest : public GameProcessTest
{
protected:
    SplashProcessTest() : GameProcessTest("splash") {}
};

TEST_F(SplashProcessTest, EscapeDuringASequenceSkipsItAndTheRestToTheMainMenu)
{
    Start(true);
    ASSERT_TRUE(WaitLog("Splash sequence 1 begins")) << Log();
    FindWindow();
    Shot("01-studio");
    ASSERT_TRUE(WaitLog("Splash sequence 2 begins")) << Log();
    Shot("02-engine");
    Key("Escape");
    ASSERT_TRUE(WaitLog(kMainMenuLive)) << Log();
    Shot("03-main-menu");
    const std::string log = Log();
    // The mark plays about three seconds: the key lands in it (or, on a
    // machine that stalled, in a later one); nothing plays after the skip.
    int skipped = 0;
    for (int n = 2; n <= 4 && skipped == 0; ++n)
        if (log.find("Splash sequence " + std::to_string(n) + " skipped") != std::string::npos)
            skipped = n;
    ASSERT_NE(skipped, 0) << log;
    for (int n = skipped + 1; n <= 4; ++n)
        EXPECT_EQ(log.find("Splash sequence " + std::to_string(n) + " begins"), std::string::npos) << log;
    EXPECT_EQ(log.find("Splash sequence 1 skipped"), std::string::npos) << log;
}

}  // namespace

// Music: playlists and shuffles, theme requests and their timing, the
// cross-fade position, theme volumes and mute.
#include "support/AudioTestData.h"

#include "Audio/MusicPlayer.h"
#include "Audio/SoundManager.h"
#include "sound/Z_Sound.h"

namespace {

using MusicPlayerTest = AudioTest;

TEST_F(MusicPlayerTest, ReshuffleDrawsPickByStep)
{
    MusicPlayer::ClearPlaylist();
    for (int32_t t : {0, 1, 2})
        MusicPlayer::AddTrack(t);
    struct { uint32_t draw; int32_t first; } cases[] = {{20, 0}, {33, 0}, {50, 1}, {90, 2}};
    for (const auto& c : cases) {
        const uint32_t draws[3] = {c.draw, 0, 0};
        MusicPlayer::Reshuffle(draws);
        EXPECT_EQ(MusicPlayer::GetPlaylistEntry(0), c.first) << c.draw;
        EXPECT_EQ(MusicPlayer::GetPlaylistPosition(), 0u);
    }
    // Every track once.
    const uint32_t draws[3] = {90, 90, 90};
    MusicPlayer::Reshuffle(draws);
    EXPECT_EQ(MusicPlayer::GetPlaylistEntry(0) + MusicPlayer::GetPlaylistEntry(1) + MusicPlayer::GetPlaylistEntry(2), 3);
    // Tracks for a clan key, in track order.
    MusicPlayer::AddTracksForKey(1);
    EXPECT_EQ(MusicPlayer::GetPlaylistCount(), 2u);
    EXPECT_EQ(MusicPlayer::GetPlaylistEntry(0), 0);
    EXPECT_EQ(MusicPlayer::GetPlaylistEntry(1), 2);
    EXPECT_EQ(MusicPlayer::IsTrackInPlaylist(1), 0);
}

TEST_F(MusicPlayerTest, PlaysThePlaylistWithTheQuietThemeTurnedDownInGames)
{
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(1);
    MusicPlayer::Update();
    MusicChannelRecord c = MusicPlayer::GetChannel(0);
    ASSERT_EQ(c.active, 1);
    EXPECT_EQ(c.track, 1);
    EXPECT_EQ(c.theme, 2);
    EXPECT_FLOAT_EQ(c.volumeFactor, 0.75f);
    MusicPlayer::StopAll(0.0f);
    EXPECT_EQ(MusicPlayer::GetChannel(0).active, 0);
    sFrontEnd = 1;
    MusicPlayer::Update();
    EXPECT_FLOAT_EQ(MusicPlayer::GetChannel(0).volumeFactor, 1.0f);
    // Muted: the track fades out over 1 s and keeps running silently; no
    // next track starts until unmuted.
    MusicPlayer::SetMute(1);
    Run(1200);
    int32_t att = 0, pan = 0;
    Z_Sound::GetBufferVolume(MusicPlayer::GetChannel(0).handle, &att, &pan);
    EXPECT_EQ(att, -10000);
    EXPECT_EQ(MusicPlayer::GetChannel(0).active, 1);
    Run(3200);
    MusicPlayer::Update();
    EXPECT_EQ(MusicPlayer::GetChannel(0).active, 0);
    EXPECT_EQ(MusicPlayer::GetChannel(1).active, 0);
    MusicPlayer::SetMute(0);
    MusicPlayer::Update();
    EXPECT_EQ(MusicPlayer::GetChannel(0).active, 1);
}

TEST_F(MusicPlayerTest, ThemeRequestsWaitTheirTurnAndCrossFade)
{
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(0);
    MusicPlayer::Update();
    ASSERT_EQ(MusicPlayer::GetChannel(0).active, 1);
    // A request for the current theme cancels a pending one.
    EXPECT_EQ(MusicPlayer::ChangeTheme(1, 0), 0);
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), 1);
    EXPECT_EQ(MusicPlayer::ChangeTheme(2, 0), 0);
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), -1);
    // The first timed change happens at once, after 1 s of the 4 s track:
    // the 8 s file of the new theme starts at 2 s.
    Run(1000);
    float before = 0.0f;
    ASSERT_EQ(Z_Sound::GetPosition(MusicPlayer::GetChannel(0).handle, &before), Z_SOUND_OK);
    EXPECT_NEAR(before, 1.0f, 0.05f);
    MusicPlayer::ChangeTheme(1, 0);
    MusicPlayer::Update();
    EXPECT_EQ(MusicPlayer::GetCurrentTheme(), 1);
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), -1);
    const MusicChannelRecord old = MusicPlayer::GetChannel(0);
    const MusicChannelRecord fresh = MusicPlayer::GetChannel(1);
    ASSERT_EQ(fresh.active, 1);
    EXPECT_EQ(fresh.theme, 1);
    EXPECT_TRUE(Z_Sound::IsFadingOut(old.handle));
    float position = 0.0f;
    EXPECT_EQ(Z_Sound::GetPosition(fresh.handle, &position), Z_SOUND_OK);
    EXPECT_NEAR(position, before / 4.0f * 8.0f, 0.001f);
    Run(2100);
    EXPECT_EQ(MusicPlayer::GetChannel(0).active, 0);
    // The next request waits for 10 s since the last timed change.
    MusicPlayer::ChangeTheme(0, 0);
    MusicPlayer::Update();
    EXPECT_EQ(MusicPlayer::GetCurrentTheme(), 1);
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), 0);
    PlatTime_FakeAdvance(8000);
    MusicPlayer::Update();
    EXPECT_EQ(MusicPlayer::GetCurrentTheme(), 0);
}

TEST_F(MusicPlayerTest, AutomaticThemeSwitchFollowsTheFighting)
{
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(0);
    sFighting = 2;
    SoundManager::UpdateAutoTheme();
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), -1);
    sFighting = 9;
    SoundManager::UpdateAutoTheme();
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), 0);
    sFighting = 0;
    SoundManager::UpdateAutoTheme();
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), -1);
    sLocalPlayer = -1;
    sFighting = 9;
    SoundManager::UpdateAutoTheme();
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), -1);
}

}  // namespace

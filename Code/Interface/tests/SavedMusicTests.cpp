// The music of a saved game through the interface's door: the music player's
// playlist and themes are what the music section writes, and what a load
// applies of it.
#include "SaveGame/SaveRestSections.h"

#include <gtest/gtest.h>

#include <vector>

#include "Audio/MusicPlayer.h"
#include "InterfaceDoor.h"
#include "SaveGame/SaveGameStream.h"
#include "ScriptHost/SaveMarkers.h"

namespace {

std::vector<uint8_t> WrittenMusicSection()
{
    ResetMarkerCounter();
    SaveGameWriter w;
    WriteMusicSection(w);
    w.Flush();
    EXPECT_TRUE(w.Ok());
    return w.Bytes();
}

// Reads the bytes as a file of version 10 would hold them; the whole of them
// must be taken.
bool ReadWholeMusicSection(const std::vector<uint8_t>& bytes, MusicSection& out)
{
    ResetMarkerCounter();
    SaveGameReader r(bytes.data(), static_cast<uint32_t>(bytes.size()), 10);
    return ReadMusicSection(r, out) && r.Ok() && r.AtEnd();
}

}  // namespace

TEST(SavedMusicTest, TheMusicPlayersShuffledPlaylistComesBackWithItsOrderAndPosition)
{
    InterfaceDoor door;
    MusicPlaylistState saved;
    saved.shuffle = 1;
    saved.currentTheme = 1;
    saved.pendingTheme = 0;
    saved.themeVolumes[2] = 0.5f;
    saved.playlistCount = 3;
    saved.playlistPosition = 2;
    const int32_t order[3] = {7, 2, 19};
    for (int32_t i = 0; i < 3; ++i) {
        saved.order[i] = order[i];
        saved.inPlaylist[order[i]] = 1;
    }
    MusicPlayer::RestorePlaylistState(saved);
    const std::vector<uint8_t> bytes = WrittenMusicSection();
    MusicPlayer::RestorePlaylistState(MusicPlaylistState());

    MusicSection staged;
    ASSERT_TRUE(ReadWholeMusicSection(bytes, staged));
    EXPECT_EQ(MusicPlayer::IsShuffle(), 0) << "reading changes nothing of the running game";
    ApplyMusicSection(staged);
    EXPECT_EQ(MusicPlayer::IsShuffle(), 1);
    EXPECT_EQ(MusicPlayer::GetPlaylistCount(), 3u);
    EXPECT_EQ(MusicPlayer::GetPlaylistPosition(), 2u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(MusicPlayer::GetPlaylistEntry(i), order[i]);
    EXPECT_EQ(MusicPlayer::GetCurrentTheme(), 1);
    EXPECT_EQ(MusicPlayer::GetPendingTheme(), 0);
    MusicPlayer::RestorePlaylistState(MusicPlaylistState());
}

/*
 * Round trips of single saved-game sections: a test sets a known state, writes the section to
 * bytes, usually changes or clears the live state, reads the bytes into a staged section, applies
 * that and looks at the game again. Reading must fill only the staged section; applying is what
 * changes the game. Records of older versions are built by hand, word by word, to show what the
 * fields they lack become. The tests work on state shared by the whole process, such as the fog
 * table, the turn clock and the peasant schedule, so a new test should put back what it changes.
 */
#include "SaveGame/SaveRestSections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/FeedbackRecorder.h"
#include "NetGame/TurnManager.h"
#include "SaveGame/SaveGameStream.h"
#include "SaveGameRestTestBytes.h"
#include "ScriptHost/SaveMarkers.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "World/FogOfWar.h"

namespace {

// The section type appears in no argument, so callers have to name it; it only says which section
// the bytes belong to.
template <class Section>
std::vector<uint8_t> WrittenSection(void (*write)(SaveGameWriter&))
{
    ResetMarkerCounter();
    SaveGameWriter w;
    write(w);
    w.Flush();
    // EXPECT and not ASSERT, because a fatal check can only stand in a function that returns
    // nothing.
    EXPECT_TRUE(w.Ok());
    return w.Bytes();
}

// Reads the bytes as a file of the version would hold them; the whole of
// them must be taken.
template <class Section>
bool ReadAll(const std::vector<uint8_t>& bytes, bool (*read)(SaveGameReader&, Section&), Section& out,
             uint32_t version = 10)
{
    // The bytes were written or built with markers counted from 0, so the count restarts here too.
    // The section is passed in and not created here, so a second read can add to what an earlier
    // one staged.
    ResetMarkerCounter();
    SaveGameReader r(bytes.data(), static_cast<uint32_t>(bytes.size()), version);
    return read(r, out) && r.Ok() && r.AtEnd();
}

}  // namespace

// With no window the game's door is a recorder that keeps the music a load
// applied: a shuffled playlist comes back with its order, position and
// themes, and only when the section is applied, not when it is read.
TEST(SaveGameRestSectionsTest, ShuffledPlaylistComesBackWithItsOrderAndPosition)
{
    // Declared before the scope object that points to it, so it is destroyed after it.
    FeedbackRecorder recorder;
    ScopedFeedback useRecorder(&recorder);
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
        // The order and the membership flags must tell the same story: tracks 7, 2 and 19 are
        // listed, and just these three are flagged.
        saved.inPlaylist[order[i]] = 1;
    }
    recorder.RestoreMusic(saved);
    const std::vector<uint8_t> bytes = WrittenSection<MusicSection>(WriteMusicSection);
    // Blanks the live music, so whatever is found after the apply can only have come from the
    // bytes.
    recorder.RestoreMusic(MusicPlaylistState());

    MusicSection staged;
    ASSERT_TRUE(ReadAll(bytes, ReadMusicSection, staged));
    MusicPlaylistState now;
    recorder.CaptureMusic(now);
    EXPECT_EQ(now.shuffle, 0) << "reading changes nothing of the running game";
    ApplyMusicSection(staged);
    recorder.CaptureMusic(now);
    EXPECT_EQ(now.shuffle, 1);
    EXPECT_EQ(now.playlistCount, 3u);
    EXPECT_EQ(now.playlistPosition, 2u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(now.order[i], order[i]);
    EXPECT_EQ(now.currentTheme, 1);
    EXPECT_EQ(now.pendingTheme, 0);
    EXPECT_EQ(now.themeVolumes[2], 0.5f);
}

// With no window the game's door is a recorder: what a load applied of the
// camera, the music and the interface is what the next save writes.
TEST(SaveGameRestSectionsTest, WithNoWindowWhatALoadAppliedIsWhatTheNextSaveWrites)
{
    FeedbackRecorder recorder;
    InstallFeedback(&recorder);

    CameraSection camera;
    camera.present = 1;
    camera.lookAtX = 120.5f;
    camera.lookAtY = 64.0f;
    camera.distance = 42.0f;
    camera.pitch = 0.75f;
    camera.viewWidth = 1.25f;
    ApplyCameraSection(camera);
    CameraSection cameraAgain;
    ASSERT_TRUE(ReadAll(WrittenSection<CameraSection>(WriteCameraSection), ReadCameraSection, cameraAgain));
    EXPECT_EQ(cameraAgain.lookAtX, 120.5f);
    EXPECT_EQ(cameraAgain.lookAtY, 64.0f);
    EXPECT_EQ(cameraAgain.distance, 42.0f);
    EXPECT_EQ(cameraAgain.pitch, 0.75f);
    EXPECT_EQ(cameraAgain.viewWidth, 1.25f);

    MusicSection music;
    music.present = 1;
    music.state.musicOn = 0;
    music.state.shuffle = 1;
    music.state.pendingTheme = 1;
    music.state.order[0] = 9;
    music.state.inPlaylist[9] = 1;
    music.state.playlistCount = 1;
    ApplyMusicSection(music);
    const std::vector<uint8_t> musicBytes = WrittenSection<MusicSection>(WriteMusicSection);
    MusicSection musicAgain;
    ASSERT_TRUE(ReadAll(musicBytes, ReadMusicSection, musicAgain));
    ApplyMusicSection(musicAgain);
    // Writing, reading, applying and writing again must give the same bytes. This also covers the
    // fields that are not checked one by one.
    EXPECT_EQ(WrittenSection<MusicSection>(WriteMusicSection), musicBytes);
    EXPECT_EQ(musicAgain.state.musicOn, 0);
    EXPECT_EQ(musicAgain.state.order[0], 9);

    // A version-102 record brings its buttons; an older one leaves them.
    InterfaceSection screens;
    screens.present = 1;
    screens.version = 102;
    screens.fadeMode = 0;
    screens.hidden = 1;
    screens.techniques.Create(40);
    // Technique 33 lies past the first 32 bits, so the set has to bring back more than its first
    // word.
    screens.techniques.Set(33);
    screens.demolish = 0;
    ApplyInterfaceSection(screens);
    InterfaceSection old = screens;
    old.version = 101;
    // The opposite of the value just applied: were a version-101 record to touch this field, the
    // check for 0 below would find 1.
    old.demolish = 1;
    ApplyInterfaceSection(old);
    InterfaceSection screensAgain;
    ASSERT_TRUE(ReadAll(WrittenSection<InterfaceSection>(WriteInterfaceSection), ReadInterfaceSection, screensAgain));
    EXPECT_EQ(screensAgain.hidden, 1);
    EXPECT_TRUE(screensAgain.techniques.IsSet(33));
    EXPECT_EQ(screensAgain.demolish, 0);
    // Both applies reach the recorder, the older record's too; only what they hand over differs.
    EXPECT_EQ(recorder.Count("RestoreInterface"), 2u);
    EXPECT_EQ(screensAgain.goal, -1);

    // The goal the panel shows is saved, and a load shows it again.
    recorder.ShowGoal(17);
    InterfaceSection withGoal;
    ASSERT_TRUE(ReadAll(WrittenSection<InterfaceSection>(WriteInterfaceSection), ReadInterfaceSection, withGoal));
    EXPECT_EQ(withGoal.goal, 17);
    // Takes the goal off the panel, so the 17 seen afterwards must come from the applied section.
    recorder.ClearGoal();
    ApplyInterfaceSection(withGoal);
    GameFeedback::SavedInterface shown;
    recorder.CaptureInterface(shown);
    EXPECT_EQ(shown.goal, 17);
    // One call is the test's own and one comes from applying withGoal. The two earlier applies,
    // which had no goal, added none.
    EXPECT_EQ(recorder.Count("ShowGoal"), 2u);

    // The recorder is a local of this test, so the game must let go of the pointer before it goes
    // out of scope.
    InstallFeedback(nullptr);
}

TEST(SaveGameRestSectionsTest, LineOfSightSharingIsSavedRowMajorAndComesBackExactly)
{
    // Cleared with RestoreVisionShare, which stores the word as given. SetVisionShare with 0 would
    // store 2, the mark of sharing that was turned off, and not the unset 0.
    for (int32_t a = 0; a < 10; ++a)
        for (int32_t b = 0; b < 10; ++b)
            FogOfWar::RestoreVisionShare(a, b, 0);
    FogOfWar::SetVisionShare(2, 5, 0);  // a script turned sharing off: 2
    FogOfWar::SetVisionShare(4, 1, 1);
    const std::vector<uint8_t> bytes = WrittenSection<FogSection>(WriteFogSection);
    // Twelve bytes come before the table of 10 * 10 words of 4 bytes.
    ASSERT_EQ(bytes.size(), 12u + 400u);
    int32_t word = 0;
    // Row 2, column 5 is word 25, at byte 12 + 100 = 112. With rows and columns swapped it would
    // be word 52.
    std::memcpy(&word, bytes.data() + 12 + 4 * (2 * 10 + 5), 4);
    EXPECT_EQ(word, 2);
    std::memcpy(&word, bytes.data() + 12 + 4 * (4 * 10 + 1), 4);
    EXPECT_EQ(word, 1);

    // Changes the live word to 1, so the apply has to bring back the 2.
    FogOfWar::SetVisionShare(2, 5, 1);
    FogSection staged;
    ASSERT_TRUE(ReadAll(bytes, ReadFogSection, staged));
    ApplyFogSection(staged);
    EXPECT_EQ(FogOfWar::GetVisionShare(2, 5), 2);
    EXPECT_EQ(FogOfWar::GetVisionShare(4, 1), 1);
    // The mirror of the pair 4, 1: sharing goes one way, and a swapped index would show up here.
    EXPECT_EQ(FogOfWar::GetVisionShare(1, 4), 0) << "a word no script set stays unset";

    // A version-100 record holds the switch only: the table stays as it is.
    std::vector<uint8_t> old;
    PutWords(old, {100, 0});
    FogSection staged100;
    ASSERT_TRUE(ReadAll(old, ReadFogSection, staged100));
    // Set after the read and before the apply, so that an apply writing an empty table over the
    // live one would be noticed.
    FogOfWar::SetVisionShare(2, 5, 1);
    ApplyFogSection(staged100);
    EXPECT_EQ(FogOfWar::GetVisionShare(2, 5), 1);
    FogOfWar::RestoreVisionShare(2, 5, 0);
    FogOfWar::RestoreVisionShare(4, 1, 0);
}

TEST(SaveGameRestSectionsTest, TurnCountersContinueAndTheNextTurnStartsAfresh)
{
    TurnClockSavedState before;
    GameTurnClock().CaptureSavedState(before);
    // Starts as a copy of the live state, so the fields this test does not name keep values the
    // clock itself gave.
    TurnClockSavedState saved = before;
    saved.gameTurn = 500;
    saved.speed = 3;
    saved.pendingSpeed = 3;
    // 500 turns of 100 each give the 50000 expected after the load.
    saved.gameTime = 500 * 100;
    GameTurnClock().RestoreSavedState(saved);
    const std::vector<uint8_t> bytes = WrittenSection<TurnsSection>(WriteTurnsSection);
    // Puts the clock back before the read, so turn 500 can only return through the section.
    GameTurnClock().RestoreSavedState(before);

    TurnsSection staged;
    ASSERT_TRUE(ReadAll(bytes, ReadTurnsSection, staged));
    ApplyTurnsSection(staged);
    EXPECT_EQ(GameTurnClock().GetGameTurn(), 500u);
    EXPECT_EQ(gTurnManager.GetSpeed(), 3u);
    EXPECT_EQ(gTurnManager.GetGameTime(), 50000u);
    // The time of the last turn starts from 0 after a load, unlike the counters, which continue.
    EXPECT_EQ(GameTurnClock().GetLastTurnTime(), 0u);
    GameTurnClock().RestoreSavedState(before);
}

TEST(SaveGameRestSectionsTest, PeasantScheduleIsExactWithTheExtensionOnly)
{
    PeasantSavedState before;
    PeasantManager::CaptureSavedState(before);
    PeasantSavedState saved;
    saved.due[1] = 12345;
    saved.enabled[1] = 1;
    saved.cap[1] = 40;
    saved.lastSpawn[1] = 10000;
    saved.stepTime = 11900;
    PeasantManager::RestoreSavedState(saved);
    const std::vector<uint8_t> record = WrittenSection<PeasantsSection>(WritePeasantsSection);
    // Eight bytes, then ten entries of five words each.
    EXPECT_EQ(record.size(), 8u + 10u * 20u);
    // Has to be written before the schedule is cleared on the next line, as it takes its values
    // from the live state.
    const std::vector<uint8_t> extension = WrittenSection<PeasantsSection>(WritePeasantsExtension);
    PeasantManager::RestoreSavedState(PeasantSavedState());

    // One staged section takes both reads, the record first and then the extension, and exact
    // turns from 0 to 1 only with the second.
    PeasantsSection staged;
    ASSERT_TRUE(ReadAll(record, ReadPeasantsSection, staged));
    EXPECT_EQ(staged.exact, 0);
    ASSERT_TRUE(ReadAll(extension, ReadPeasantsExtension, staged));
    EXPECT_EQ(staged.exact, 1);
    ApplyPeasantsSection(staged);
    EXPECT_EQ(PeasantManager::GetNextPeasantTime(1), 12345u);
    EXPECT_EQ(PeasantManager::GetLastSpawnTime(1), 10000u);
    EXPECT_EQ(PeasantManager::GetPeasantCap(1), 40u);
    EXPECT_EQ(PeasantManager::GetStepTime(), 11900u);
    PeasantManager::RestoreSavedState(before);
}

TEST(SaveGameRestSectionsTest, EmptyKeepCryptAndSerpentSlotsSaveMinusOneAndLoadAsNone)
{
    KeepManager::Reset();
    CrypManager::Reset();
    SerpentManager::Reset();
    const std::vector<uint8_t> keep = WrittenSection<KeepSection>(WriteKeepSection);
    int32_t word = 0;
    // Two words come before player 0's handle. An empty slot is -1 and not 0, since 0 is a
    // building's slot like the others.
    std::memcpy(&word, keep.data() + 8, 4);
    EXPECT_EQ(word, -1) << "player 0's keep";
    const std::vector<uint8_t> cryps = WrittenSection<CryptsSection>(WriteCryptsSection);
    const std::vector<uint8_t> serpents = WrittenSection<SerpentsSection>(WriteSerpentsSection);
    std::memcpy(&word, serpents.data() + 12, 4);
    EXPECT_EQ(word, -1) << "player 0's first bound slot";

    KeepSection k;
    CryptsSection c;
    SerpentsSection s;
    ASSERT_TRUE(ReadAll(keep, ReadKeepSection, k));
    ASSERT_TRUE(ReadAll(cryps, ReadCryptsSection, c));
    ASSERT_TRUE(ReadAll(serpents, ReadSerpentsSection, s));
    ApplyKeepSection(k);
    ApplyCryptsSection(c);
    ApplySerpentsSection(s);
    // The saved -1 has to come back as a null pointer for each of the ten players, never as a
    // look-up in a pool.
    for (int32_t p = 0; p < 10; ++p) {
        EXPECT_EQ(KeepManager::GetKeep(p), nullptr);
        EXPECT_EQ(CrypManager::GetCryp(p), nullptr);
        EXPECT_EQ(SerpentManager::GetRaiser(p), nullptr);
    }
    EXPECT_EQ(SerpentManager::GetRaisedCount(), 0u);
}

TEST(SaveGameRestSectionsTest, DockedUnitsOfOlderFilesHaveNoLabels)
{
    // One docked unit (count, building 0, then its words), in the 12-word
    // form of a version-6 file, then the 14-word form of version 7.
    for (uint32_t version : {6u, 7u}) {
        std::vector<uint8_t> b;
        // The words from the 12 on are the unit's own. The position stands there twice, as 100 and
        // 50 shifted up by 16 bits and then as plain numbers.
        PutWords(b, {1, 0, 12, 0x4003, 100 << 16, 50 << 16, 100, 50, -1, 3, 7000, 1, 2, 0});
        if (version >= 7)
            PutWords(b, {5, 6});
        // The marker follows the unit at once, so a reader that took 14 words from a version-6
        // file would run into it.
        PutMarker(b, 0);
        DockingSection staged;
        // The record has no version word of its own, so the file's version alone decides how many
        // words a unit has.
        ASSERT_TRUE(ReadAll(b, ReadDockingSection, staged, version)) << version;
        ASSERT_EQ(staged.entries.size(), 1u);
        EXPECT_EQ(staged.entries[0].words[0], 12);
        EXPECT_EQ(staged.entries[0].words[10], 2) << "dock slot";
        // Words 12 and 13 are the two that version 7 added; for an older file they read as -1,
        // which means no label.
        EXPECT_EQ(staged.entries[0].words[12], version >= 7 ? 5 : -1);
        EXPECT_EQ(staged.entries[0].words[13], version >= 7 ? 6 : -1);
    }
}

TEST(SaveGameRestSectionsTest, InterfaceRecordsOfEveryVersionRead)
{
    // The first word is the record's version, and it decides the length: three, four and eight
    // words here. ReadAll fails if a word is left over.
    std::vector<uint8_t> v100, v101, v102;
    PutWords(v100, {100, 1, 1});
    PutWords(v101, {101, 2, 0, 17});
    PutWords(v102, {102, 0, 1, -1, 1, 3, 0x4, 0});
    InterfaceSection s;
    ASSERT_TRUE(ReadAll(v100, ReadInterfaceSection, s));
    // A version-100 record ends before the goal, and the missing goal reads as -1, the value for
    // none.
    EXPECT_EQ(s.goal, -1);
    ASSERT_TRUE(ReadAll(v101, ReadInterfaceSection, s));
    EXPECT_EQ(s.goal, 17);
    ASSERT_TRUE(ReadAll(v102, ReadInterfaceSection, s));
    // The word 0x4 has just bit 2 set, which is technique 2.
    EXPECT_TRUE(s.techniques.IsSet(2));
    EXPECT_EQ(s.demolish, 0);
}

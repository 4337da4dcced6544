/*
 * Builds a complete audio environment for each test and removes it afterwards. SetUp compiles
 * table text into game data, synthesizes the waves and the dialogue archive in a scratch folder,
 * installs hooks that answer from static variables, and only then starts the sound manager. Tests
 * steer the engine by changing those variables and move time forward with Run, which keeps
 * rendered audio and the fake clock in step. TearDown stops the engine before it takes away what
 * the engine uses.
 */
#include "support/AudioTestData.h"

#include <cstdlib>
#include <fstream>
#include <map>

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "Audio/SpeechEventTable.h"
#include "Tools/ArchivePacker/ArchivePacker.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/TextTableCompiler/TextTableCompiler.h"
#include "Tools/WaveTools/WaveWriter.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_File.h"

// Static because the hooks read them without a fixture object. SetUp sets them all again, so one
// test's changes do not reach the next.
int32_t AudioTest::sLocalPlayer = 0;
int32_t AudioTest::sClan = 0;
int32_t AudioTest::sFighting = 0;
int32_t AudioTest::sVisible = 1;
uint32_t AudioTest::sGameTime = 0;
int32_t AudioTest::sFrontEnd = 0;
std::vector<std::u16string> AudioTest::sSubtitles;

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Mono(double seconds, double frequency)
{
    return WaveWriter_Pcm16(Synth_Sine(frequency, seconds, 44100, 0.3), 1, 44100);
}

std::vector<uint8_t> Stereo(double seconds, double frequency)
{
    return WaveWriter_Pcm16(Synth_Stereo(Synth_Sine(frequency, seconds, 44100, 0.3), 1.0, 1.0), 2, 44100);
}

// Pairs of table name and source text. In the event tables the variants are column pairs of row
// and weight, and the default line marks unused pairs with -1: event 6 is limit 2 (C4), sound 3
// (C5), weight 5 (C6). A music track's key may stand in C2 or C3, so key 1 finds tracks 0 and 2.
const char* kTables[][2] = {
    {"Data_Sounds",
     "row 1 C1=\"beep.wav\" C2=30 C4=0.8\nrow 2 C1=\"loop.wav\" C2=40 C4=1.0\nrow 3 C1=\"long.wav\" C2=50 C4=1.0\n"},
    {"Data_SoundEvents",
     "default C5=-1 C7=-1 C9=-1 C11=-1 C13=-1 C15=-1 C17=-1 C19=-1 C21=-1 C23=-1\n"
     "row 5 C4=4 C5=1 C6=1 C7=2 C8=1 C9=3 C10=1\n"
     "row 6 C4=2 C5=3 C6=5\n"
     "row 7 C3=1 C4=4 C5=2 C6=1\n"},
    {"Data_SpeechFX",
     "row 10 C1=\"yes.wav\" C2=20 C3=0.5 C4=0.5\nrow 11 C1=\"no.wav\" C2=20 C3=0.25 C4=0.75\n"},
    {"Data_SpeechFXEvents",
     "default C4=-1 C6=-1 C8=-1 C10=-1 C12=-1 C14=-1 C16=-1 C18=-1 C20=-1 C22=-1\n"
     "row 1 C2=100 C4=10 C5=1\n"
     "row 2 C1=1 C2=100 C4=10 C5=1 C6=11 C7=1\n"
     "row 3 C2=0 C4=10 C5=1\n"},
    {"Data_ClanSFX", "row 0 C16=5 C1=6\nrow 1 C16=6 C1=6\n"},
    {"Data_DialogueResources", "row 5 C1=\"Hero\" C2=\"Hero.KPX\" C3=1.0 C4=0.5 C5=0.25\n"},
    {"Data_Music",
     "row 0 C1=\"TrackA\" C2=1\nrow 1 C1=\"TrackB\" C2=2\nrow 2 C1=\"TrackC\" C3=1\n"},
    {"Data_Themes", "row 0 C1=\"Battle\"\nrow 1 C1=\"Calm\"\nrow 2 C1=\"Quiet\"\n"},
};

int32_t LocalPlayer() { return AudioTest::sLocalPlayer; }

}  // namespace

void AudioTest::SetUp()
{
    std::string templ = "/tmp/audiotest_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    m_Root = templ;
    Z_String old;
    Z_GetCurrentDirectory(old);
    // A null text is replaced first, since a string cannot be built from a null pointer.
    m_OldCwd = old.GetWide() != nullptr ? std::u16string(old.GetWide()) : std::u16string();
    Z_String root;
    Z_HostPathToText(m_Root, root);
    ASSERT_TRUE(Z_SetCurrentDirectory(root));
    Z_RefreshStartupDirectory();

    // Game data.
    std::map<std::string, std::string> sources;
    for (const auto& t : kTables)
        sources[t[0]] = t[1];
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
    ASSERT_EQ(m_Data.LoadMemory(image.data(), image.size()), 1);

    // Sounds.
    Write(m_Root + "/beep.wav", Mono(1.0, 800));
    Write(m_Root + "/loop.wav", Mono(0.5, 400));
    Write(m_Root + "/long.wav", Mono(3.0, 300));
    Write(m_Root + "/yes.wav", Mono(0.5, 600));
    Write(m_Root + "/no.wav", Mono(0.5, 500));
    // The folders must exist before the writes below, because ofstream does not create them.
    std::system(("mkdir -p '" + m_Root + "/Sound/Music' '" + m_Root + "/Sound/Dialogue'").c_str());
    for (const char* track : {"TrackA", "TrackB", "TrackC"})
        for (const char* theme : {"Battle", "Calm", "Quiet"})
            Write(m_Root + "/Sound/Music/" + track + "_" + theme + ".wav",
                  Stereo(std::string(theme) == "Calm" ? 8.0 : 4.0, 220));
    ArchivePacker::Packer packer;
    ASSERT_TRUE(packer.AddFile("", "Hero_0012.wav", Mono(3.25, 700), false, &error)) << error;
    ASSERT_TRUE(packer.AddFile("", "Hero_0013.wav", Mono(1.0, 700), false, &error)) << error;
    std::vector<uint8_t> table;
    ASSERT_TRUE(TextTableCompiler::Compile("12 Where is the river?\n", &table, &error)) << error;
    ASSERT_TRUE(packer.AddFile("", "Hero.zte", table, false, &error)) << error;
    ASSERT_TRUE(packer.Write(m_Root + "/Sound/Dialogue/Hero.KPX", &error)) << error;

    // The fake clock is in place before Init, so the engine's times start from it.
    m_Clock = new PlatFakeClockScope(100000);
    sLocalPlayer = 0;
    sClan = 0;
    sFighting = 0;
    sVisible = 1;
    sGameTime = 0;
    sFrontEnd = 0;
    sSubtitles.clear();
    m_Hooks = AudioGameHooks();
    m_Hooks.data = &m_Data;
    m_Hooks.getLocalPlayer = LocalPlayer;
    m_Hooks.getPlayerClan = [](int32_t) { return sClan; };
    // Capped at the caller's limit: with sFighting 9 and a limit of 5 the answer is 5.
    m_Hooks.countFightingUnits = [](int32_t, int32_t most) { return sFighting < most ? sFighting : most; };
    m_Hooks.isPointVisible = [](float, float) { return sVisible; };
    m_Hooks.getGameTime = [] { return sGameTime; };
    m_Hooks.isFrontEnd = [] { return sFrontEnd; };
    m_Hooks.showSubtitle = [](const Z_String& text, uint32_t, float, float, float) {
        sSubtitles.push_back(text.GetWide());
    };
    Audio_SetGameHooks(m_Hooks);

    Z_SoundDevice::SetBackEnd(Z_SOUND_BACKEND_MANUAL);
    SoundManager::SetEnabled(1);
    SoundManager::SetChannelCount(4);
    ASSERT_EQ(SoundManager::Init(), 0);
    SoundEventTable::Seed(1);
    SpeechEventTable::Seed(1);
    MusicPlayer::Seed(1);
}

// The manager stops while its hooks, game data and clock still exist. The old directory comes back
// before the scratch folder is deleted, so the process is not left inside a removed one.
void AudioTest::TearDown()
{
    SoundManager::Shutdown();
    Audio_SetGameHooks(AudioGameHooks());
    delete m_Clock;
    m_Clock = nullptr;
    Z_SetCurrentDirectory(Z_String(m_OldCwd.c_str()));
    Z_RefreshStartupDirectory();
    std::system(("rm -rf '" + m_Root + "'").c_str());
}

// Each step renders 1764 stereo frames, which is 40 ms at 44100 Hz. Times round up to whole steps:
// 2100 takes 53 steps and advances 2120 ms.
void AudioTest::Run(uint32_t milliseconds)
{
    std::vector<int16_t> out(2 * 1764);
    for (uint32_t done = 0; done < milliseconds; done += 40) {
        Z_Sound::RenderManual(out.data(), 1764);
        // The clock moves before the tick, so the mixer sees a time that matches the audio just
        // rendered.
        PlatTime_FakeAdvance(40);
        Z_Sound::MixerTick();
    }
}

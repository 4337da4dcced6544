// Sound-effect voices: positioned sounds that fall silent and come back,
// event limits, voice stealing and pausing.
#include "support/AudioTestData.h"

#include "Audio/SfxPlayer.h"
#include "sound/Z_Sound.h"

namespace {

class SfxPlayerTest : public AudioTest
{
protected:
    void Listener(float x, float y)
    {
        const float at[3] = {x, y, 0.0f};
        const float front[3] = {0.0f, 1.0f, 0.0f};
        const float top[3] = {0.0f, 0.0f, 1.0f};
        SfxPlayer::SetListenerPosition(at);
        SfxPlayer::SetListenerOrientation(front, top);
    }
    uint32_t PlayAt(int32_t row, int32_t event, float x, float y, int32_t loop = 0)
    {
        const float at[3] = {x, y, 0.0f};
        uint32_t id = 0;
        EXPECT_EQ(SfxPlayer::PlaySoundAt(row, event, &id, 0, 30, loop, 1.0f, at, 20.0f, 40.0f, 0.0f, 1), 0);
        Z_Sound::MixerTick();  // the mixer starts the channel with its volume
        return id;
    }
    void Frame(uint32_t milliseconds)
    {
        Run(milliseconds);
        SfxPlayer::Update();
    }
};

TEST_F(SfxPlayerTest, OutOfEarshotSoundKeepsItsTimeAndComesBack)
{
    Listener(0.0f, 0.0f);
    const uint32_t id = PlayAt(3, 6, 50.0f, 0.0f);  // 3 s, 50 units away
    ASSERT_NE(id, 0u);
    EXPECT_EQ(SfxPlayer::FindVoice(id)->state, VOICE_SILENT);
    SfxPlayer::Update();
    Frame(1000);
    EXPECT_EQ(SfxPlayer::FindVoice(id)->state, VOICE_SILENT);
    Listener(40.0f, 0.0f);
    SfxPlayer::Update();
    const SfxVoice* v = SfxPlayer::FindVoice(id);
    ASSERT_EQ(v->state, VOICE_PLAYING);
    EXPECT_FLOAT_EQ(v->fadeIn, 0.2f);
    float position = 0.0f;
    EXPECT_EQ(Z_Sound::GetPosition(v->handle, &position), Z_SOUND_OK);
    EXPECT_NEAR(position, 1.0f, 0.05f);
    // A second one far away is dropped once its length has passed.
    const uint32_t far = PlayAt(1, 6, 500.0f, 0.0f);  // 1 s
    EXPECT_EQ(SfxPlayer::FindVoice(far)->state, VOICE_SILENT);
    Frame(600);
    Frame(600);
    EXPECT_EQ(SfxPlayer::FindVoice(far), nullptr);
}

TEST_F(SfxPlayerTest, VolumeAndPanFromTheListener)
{
    Listener(0.0f, 0.0f);
    // Straight ahead at exactly the minimum distance: full volume, no pan.
    const uint32_t ahead = PlayAt(3, -1, 0.0f, 20.0f);
    const SfxVoice* v = SfxPlayer::FindVoice(ahead);
    ASSERT_EQ(v->state, VOICE_PLAYING);
    EXPECT_EQ(v->pan, 0.0f);
    int32_t att = 0, pan = 0;
    Z_Sound::GetBufferVolume(v->handle, &att, &pan);
    EXPECT_EQ(att, 0);
    // At exactly the maximum distance the level is 0: silent.
    EXPECT_EQ(SfxPlayer::FindVoice(PlayAt(3, -1, 0.0f, 40.0f))->state, VOICE_SILENT);
    // To the left, 30 away: half level, full left.
    const SfxVoice* left = SfxPlayer::FindVoice(PlayAt(3, -1, -30.0f, 0.0f));
    EXPECT_EQ(left->pan, -1.0f);
    Z_Sound::GetBufferVolume(left->handle, &att, &pan);
    EXPECT_EQ(att, Z_Sound::VolumeToAttenuation(0.5f));
    EXPECT_EQ(pan, -10000);
    // To the right, 10 to the side of the line ahead: half pan to the right.
    const SfxVoice* right = SfxPlayer::FindVoice(PlayAt(3, -1, 10.0f, 10.0f));
    EXPECT_FLOAT_EQ(right->pan, 0.5f);
    // Out of sight with the fog check: silent.
    sVisible = 0;
    EXPECT_EQ(SfxPlayer::FindVoice(PlayAt(3, -1, 0.0f, 5.0f))->state, VOICE_SILENT);
}

TEST_F(SfxPlayerTest, EventLimitSuppressesAndReleases)
{
    Listener(0.0f, 0.0f);
    const uint32_t first = PlayAt(3, 6, 0.0f, 5.0f);
    const uint32_t second = PlayAt(3, 6, 0.0f, 6.0f);
    EXPECT_EQ(SfxPlayer::FindVoice(first)->state, VOICE_PLAYING);
    EXPECT_EQ(SfxPlayer::FindVoice(second)->state, VOICE_SUPPRESSED);
    SfxPlayer::Update();
    Frame(480);
    // Both times advance alike: still within 0.2 s of each other.
    EXPECT_EQ(SfxPlayer::FindVoice(second)->state, VOICE_SUPPRESSED);
    EXPECT_EQ(SfxPlayer::Stop(first, 0.0f), 0);
    Frame(40);
    const SfxVoice* v = SfxPlayer::FindVoice(second);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->state, VOICE_PLAYING);
    EXPECT_NEAR(v->elapsed, 0.52f, 0.001f);
    EXPECT_EQ(SfxPlayer::FindVoice(first), nullptr);
}

TEST_F(SfxPlayerTest, StealsTheVoiceThatScoresHighest)
{
    ASSERT_EQ(SfxPlayer::Shutdown(0.0f), 0);
    ASSERT_EQ(SfxPlayer::Init(3), 0);
    uint32_t looping = 0, plain = 0, important = 0, request = 0;
    ASSERT_EQ(SfxPlayer::PlaySound(2, &looping, 0, 40, 1, 1.0f, 0.0f, 0.0f), 0);  // scores 20
    ASSERT_EQ(SfxPlayer::PlaySound(1, &plain, 0, 30, 0, 1.0f, 0.0f, 0.0f), 0);    // scores 30
    ASSERT_EQ(SfxPlayer::PlaySound(1, &important, 0, 15, 0, 1.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(SfxPlayer::PlaySound(3, &request, 0, 10, 0, 1.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(SfxPlayer::FindVoice(plain), nullptr);
    EXPECT_NE(SfxPlayer::FindVoice(looping), nullptr);
    EXPECT_NE(SfxPlayer::FindVoice(important), nullptr);
    EXPECT_NE(SfxPlayer::FindVoice(request), nullptr);
    // Nothing scores above 25: the request fails.
    uint32_t refused = 0;
    EXPECT_EQ(SfxPlayer::PlaySound(3, &refused, 0, 25, 0, 1.0f, 0.0f, 0.0f), 1);
    EXPECT_EQ(refused, 0u);
}

TEST_F(SfxPlayerTest, PausingSilentVoicesStaysInThePlayer)
{
    Listener(0.0f, 0.0f);
    const uint32_t silent = PlayAt(3, -1, 100.0f, 0.0f);
    const uint32_t playing = PlayAt(3, -1, 0.0f, 5.0f);
    EXPECT_EQ(SfxPlayer::PauseVoices(0.0f, 0), 0);
    EXPECT_EQ(SfxPlayer::FindVoice(silent)->state, VOICE_PAUSED_SILENT);
    EXPECT_EQ(SfxPlayer::FindVoice(playing)->state, VOICE_PAUSED_PLAYING);
    EXPECT_EQ(Z_Sound::GetChannelState(SfxPlayer::FindVoice(playing)->handle), CHANNEL_PAUSED);
    SfxPlayer::ResumeVoices(0.0f, 0);
    EXPECT_EQ(SfxPlayer::FindVoice(silent)->state, VOICE_SILENT);
    EXPECT_EQ(SfxPlayer::FindVoice(playing)->state, VOICE_PLAYING);
    EXPECT_EQ(SfxPlayer::Resume(silent, 0.0f), 1);
    // Stopping a silent voice frees it at once; unknown ids give 1.
    EXPECT_EQ(SfxPlayer::Stop(silent, 1.0f), 0);
    EXPECT_EQ(SfxPlayer::FindVoice(silent), nullptr);
    EXPECT_EQ(SfxPlayer::Stop(silent, 0.0f), 1);
    // The effect volume reaches playing voices; muting remembers it.
    SfxPlayer::SetVolume(0.5f);
    int32_t att = 0, pan = 0;
    Z_Sound::GetBufferVolume(SfxPlayer::FindVoice(playing)->handle, &att, &pan);
    EXPECT_EQ(att, -1200);
    EXPECT_EQ(SfxPlayer::SetMute(1), 0);
    EXPECT_EQ(SfxPlayer::SetMute(1), 1);
    float v = 1.0f;
    SfxPlayer::GetVolume(&v);
    EXPECT_EQ(v, 0.0f);
    SfxPlayer::SetMute(0);
    SfxPlayer::GetVolume(&v);
    EXPECT_EQ(v, 0.5f);
}

}  // namespace

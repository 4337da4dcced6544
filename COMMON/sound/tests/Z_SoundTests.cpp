// The sound module on the manual back end: curves, channel allocation,
// completion callbacks, fades, master volume, and the mixed output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/PlatTime.h"
#include "Tools/WaveTools/WaveWriter.h"
#include "sound/Z_Sound.h"

namespace {

// The user values in the order their callbacks ran, so a test can check both the order and that
// none ran twice.
std::vector<uint32_t> gCalls;
void Record(uint32_t user) { gCalls.push_back(user); }

// Runs the module without a real device or timer: sound advances only when a test renders, and
// time only when it moves the fake clock. Shutdown after each test keeps channels from reaching
// the next one.
class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        Z_SoundDevice::SetBackEnd(Z_SOUND_BACKEND_MANUAL);
        // The tests rely on this layout: the mono group has two channels and the 3D group has
        // none.
        ASSERT_EQ(Z_Sound::Init(nullptr, 40, 5, 2, 2, 0, 1), Z_SOUND_OK);
    }
    void TearDown() override { Z_Sound::Shutdown(); }

    // Plays frames in 40 ms steps, ticking the mixer after each step as the
    // timer would; returns the output.
    std::vector<int16_t> Run(uint32_t frames)
    {
        // The output is interleaved stereo, two values for each frame.
        std::vector<int16_t> out(2 * frames);
        for (uint32_t done = 0; done < frames;) {
            // 1764 frames are 40 ms at 44100 Hz, the same span the clock moves below. A shorter
            // last step still moves the clock by the full 40 ms: 8000 frames take four full steps
            // and one of 944, which makes 200 ms.
            const uint32_t n = frames - done < 1764 ? frames - done : 1764;
            Z_Sound::RenderManual(out.data() + 2 * done, n);
            done += n;
            PlatTime_FakeAdvance(40);
            Z_Sound::MixerTick();
        }
        return out;
    }

    // Expects the play to succeed, so tests of refused plays call Z_Sound::Play directly. The
    // callback reports the given user value, which lets a test tell its sounds apart.
    uint32_t Play(const std::vector<uint8_t>& image, int32_t group = Z_SOUND_GROUP_MONO, uint32_t user = 1,
                  int32_t loop = 0, float volume = 1.0f, float pan = 0.0f, uint32_t priority = 10)
    {
        uint32_t handle = 0;
        EXPECT_EQ(Z_Sound::Play(Z_String(), nullptr, image.data(), static_cast<uint32_t>(image.size()), Record, user,
                                group, &handle, priority, loop, volume, pan, 0.0f, 0.0f),
                  Z_SOUND_OK);
        return handle;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so Init and Shutdown also
    // run on the fake clock.
    PlatFakeClockScope m_Clock{1000};
};

TEST(SoundCurvesTest, VolumeAndPanCurves)
{
    // Attenuations are in hundredths of a decibel, and each halving of the volume takes off 1200:
    // 0.5 gives -1200 and 0.25 gives -2400. Zero, negative and tiny volumes stop at the floor of
    // -10000, and volumes above 1 count as 1.
    struct { float v; int32_t att; } volumes[] = {{0.0f, -10000}, {-0.5f, -10000}, {1.0f, 0}, {2.0f, 0},
                                                   {0.5f, -1200}, {0.25f, -2400}, {1e-9f, -10000}};
    for (const auto& c : volumes)
        EXPECT_EQ(Z_Sound::VolumeToAttenuation(c.v), c.att) << c.v;
    // Pan follows the same curve on both sides of the centre, with the sign giving the side.
    // Values beyond -1 are held at the end of the range.
    struct { float p; int32_t att; } pans[] = {{-1.0f, -10000}, {1.0f, 10000}, {0.0f, 0},
                                               {0.5f, 1200}, {-0.5f, -1200}, {-2.0f, -10000}};
    for (const auto& c : pans)
        EXPECT_EQ(Z_Sound::PanToAttenuation(c.p), c.att) << c.p;
    // This is the inverse of the volume curve and not an amplitude: -1200 goes back to volume 0.5,
    // although it scales the samples by about 0.25.
    EXPECT_NEAR(Z_Sound::AttenuationToVolume(-1200), 0.5f, 1e-4f);
    // An attenuation above 0 is held at full volume.
    EXPECT_EQ(Z_Sound::AttenuationToVolume(500), 1.0f);
}

TEST_F(SoundTest, OneKilohertzToneMixesWithinOneStep)
{
    const std::vector<int16_t> tone = Synth_Sine(1000.0, 0.5, 44100, 0.5);
    const std::vector<uint8_t> image = WaveWriter_Pcm16(tone, 1, 44100);
    Play(image);
    Z_Sound::MixerTick();
    const std::vector<int16_t> out = Run(8000);
    for (uint32_t i = 0; i < 8000; ++i) {
        // A centred mono sound reaches both sides at its full level, with one step of tolerance
        // for rounding.
        ASSERT_NEAR(out[2 * i], tone[i], 1) << i;
        ASSERT_NEAR(out[2 * i + 1], tone[i], 1) << i;
    }
}

TEST_F(SoundTest, VolumeAndPanReachTheMix)
{
    const std::vector<int16_t> tone = Synth_Sine(1000.0, 0.5, 44100, 0.6);
    const std::vector<uint8_t> image = WaveWriter_Pcm16(tone, 1, 44100);
    // Half volume is -12 dB on both sides; a full right pan silences the left.
    Play(image, Z_SOUND_GROUP_MONO, 1, 0, 0.5f, 0.0f);
    // Both sounds play the same tone at once, so the right side is the sum of the two. At a peak
    // of 0.6 that sum is about 0.6 * 0.25 + 0.6 = 0.75 of full scale, which does not clip.
    Play(image, Z_SOUND_GROUP_MONO, 2, 0, 1.0f, 1.0f);
    Z_Sound::MixerTick();
    const std::vector<int16_t> out = Run(4000);
    // The amplitude for -12 dB is 10^(-12 / 20), about 0.251.
    const double half = std::pow(10.0, -1200.0 / 2000.0);
    for (uint32_t i = 0; i < 4000; ++i) {
        ASSERT_NEAR(out[2 * i], tone[i] * half, 1.0) << i;
        ASSERT_NEAR(out[2 * i + 1], tone[i] * half + tone[i], 1.0) << i;
    }
}

TEST_F(SoundTest, StereoSoundOnTheStereoGroupKeepsItsSides)
{
    const std::vector<int16_t> mono = Synth_Sine(440.0, 0.2, 44100, 0.5);
    // The sides get different levels, so a swap or a mixdown to mono would show.
    const std::vector<int16_t> stereo = Synth_Stereo(mono, 1.0, 0.25);
    const std::vector<uint8_t> image = WaveWriter_Pcm16(stereo, 2, 44100);
    Play(image, Z_SOUND_GROUP_STEREO);
    Z_Sound::MixerTick();
    const std::vector<int16_t> out = Run(3000);
    for (uint32_t i = 0; i < 3000; ++i) {
        ASSERT_NEAR(out[2 * i], stereo[2 * i], 1);
        ASSERT_NEAR(out[2 * i + 1], stereo[2 * i + 1], 1);
    }
}

TEST_F(SoundTest, LoopingSoundJoinsWithoutGap)
{
    // A ramp of 1000 frames: any gap or repeat at the seam breaks the sequence.
    std::vector<int16_t> ramp(1000);
    // The values run from -10000 to 9980, which fits 16 bits, and no two frames are equal.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i * 20 - 10000);
    const std::vector<uint8_t> image = WaveWriter_Pcm16(ramp, 1, 44100);
    Play(image, Z_SOUND_GROUP_MONO, 1, 1);
    Z_Sound::MixerTick();
    const std::vector<int16_t> out = Run(44100);
    // The 44100 frames cross the seam 44 times, and the comparison is exact because nothing scales
    // the samples.
    for (uint32_t i = 0; i < 44100; ++i)
        ASSERT_EQ(out[2 * i], ramp[i % ramp.size()]) << i;
    // A looping sound does not reach an end by itself, so its callback must not have run.
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(Z_Sound::GetStatistics().underruns, 0u);
}

TEST_F(SoundTest, LoopingAdpcmDropsTheLastBlocksPadding)
{
    // 1300 frames in blocks of 500: the last block holds 200 padding frames.
    const std::vector<int16_t> tone = Synth_Sine(441.0, 1300.0 / 44100.0, 44100, 0.5);
    // The length comes from a floating-point duration, so the frame count on which the rest
    // depends is checked first.
    ASSERT_EQ(tone.size(), 1300u);
    const std::vector<uint8_t> image = WaveWriter_Adpcm(tone, 1, 44100, 256);
    // The first pass, played once, is the reference for every later pass.
    const uint32_t once = Play(image, Z_SOUND_GROUP_MONO, 1, 0);
    Z_Sound::MixerTick();
    std::vector<int16_t> first = Run(1300);
    // The first sound must be gone before the loop starts, or both would be added together in the
    // output.
    Z_Sound::Stop(once, 0.0f);
    Z_Sound::MixerTick();
    Play(image, Z_SOUND_GROUP_MONO, 2, 1);
    Z_Sound::MixerTick();
    // Ten passes of 1300 frames. If the padding were played, each pass would last 1500 frames and
    // the second would already be out of step.
    const std::vector<int16_t> out = Run(13000);
    for (uint32_t i = 0; i < 13000; ++i)
        ASSERT_EQ(out[2 * i], first[2 * (i % 1300)]) << i;
}

TEST_F(SoundTest, ShortSoundEndsOnceItsDataHasPlayed)
{
    const std::vector<int16_t> click = Synth_Sine(2000.0, 0.01, 44100, 0.5);  // 441 frames
    const std::vector<uint8_t> image = WaveWriter_Pcm16(click, 1, 44100);
    const uint32_t handle = Play(image, Z_SOUND_GROUP_MONO, 7);
    Z_Sound::MixerTick();
    int32_t playing = 0;
    EXPECT_EQ(Z_Sound::IsPlaying(handle, &playing), Z_SOUND_OK);
    EXPECT_EQ(playing, 1);
    const std::vector<int16_t> out = Run(1764);  // the step's tick sees the cursor past the end
    EXPECT_EQ(gCalls, std::vector<uint32_t>{7});
    // The click has 441 frames, and the rest of the step must be silence and not old buffer
    // contents.
    for (uint32_t i = 441; i < 1764; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
    // The finished channel keeps its handle until the next tick.
    EXPECT_EQ(Z_Sound::GetChannelState(handle), CHANNEL_FINISHED);
    EXPECT_EQ(Z_Sound::IsPlaying(handle, &playing), Z_SOUND_OK);
    EXPECT_EQ(playing, 0);
    // Stopping a finished channel still succeeds but must not run the callback a second time.
    EXPECT_EQ(Z_Sound::Stop(handle, 0.0f), Z_SOUND_OK);
    EXPECT_EQ(gCalls.size(), 1u);
    Z_Sound::MixerTick();
    // The tick has released the channel, so its handle is no longer known.
    EXPECT_EQ(Z_Sound::Stop(handle, 0.0f), Z_SOUND_UNKNOWN_HANDLE);
}

TEST_F(SoundTest, PriorityStealingAndEmptyGroups)
{
    // The sound lasts one second and nothing is rendered in this test, so no channel becomes free
    // by itself.
    const std::vector<uint8_t> image = WaveWriter_Pcm16(Synth_Sine(500.0, 1.0, 44100, 0.3), 1, 44100);
    uint32_t handle = 0;
    // The 3D group has no channels; a group number above 3 has none either.
    EXPECT_EQ(Z_Sound::Play(Z_String(), nullptr, image.data(), 0, Record, 30, Z_SOUND_GROUP_3D, &handle, 0, 0, 1, 0,
                            0, 0),
              Z_SOUND_NO_CHANNEL);
    // The image size is given as 0, yet the answer is about the channel: the group is checked
    // before the image is read.
    EXPECT_EQ(Z_Sound::Play(Z_String(), nullptr, image.data(), 0, Record, 31, 4, &handle, 0, 0, 1, 0, 0, 0),
              Z_SOUND_NO_CHANNEL);
    // A refused play also reports through its callback, and the handle stays 0.
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{30, 31}));
    EXPECT_EQ(handle, 0u);
    gCalls.clear();
    // A smaller number means a more important sound. These two, with 20 and 10, take both mono
    // channels.
    const uint32_t a = Play(image, Z_SOUND_GROUP_MONO, 1, 0, 1, 0, 20);
    const uint32_t b = Play(image, Z_SOUND_GROUP_MONO, 2, 0, 1, 0, 10);
    // Equal or less important: no channel, the callback runs once.
    EXPECT_EQ(Z_Sound::Play(Z_String(), nullptr, image.data(), 0, Record, 3, 0, &handle, 20, 0, 1, 0, 0, 0),
              Z_SOUND_NO_CHANNEL);
    // The new sound's 20 only equals the first channel's number, and a steal needs a strictly
    // greater one.
    EXPECT_EQ(gCalls, std::vector<uint32_t>{3});
    // More important: the first channel with a greater number is stopped.
    const uint32_t c = Play(image, Z_SOUND_GROUP_MONO, 4, 0, 1, 0, 15);
    // With priority 15 only the first sound, at 20, can be replaced. Its callback reports 1, while
    // the second, at 10, plays on.
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{3, 1}));
    EXPECT_NE(c, 0u);
    EXPECT_EQ(Z_Sound::Stop(a, 0.0f), Z_SOUND_UNKNOWN_HANDLE);
    int32_t playing = 0;
    EXPECT_EQ(Z_Sound::IsPlaying(b, &playing), Z_SOUND_OK);
    EXPECT_EQ(playing, 1);
}

TEST_F(SoundTest, EveryPlayEndsInExactlyOneCallback)
{
    const std::vector<uint8_t> image = WaveWriter_Pcm16(Synth_Sine(500.0, 0.3, 44100, 0.3), 1, 44100);
    const std::vector<uint8_t> low = WaveWriter_Pcm16(Synth_Sine(500.0, 0.3, 22050, 0.3), 1, 22050);
    uint32_t h = 0;
    // A missing file, a rate the group does not have, a broken image.
    EXPECT_EQ(Z_Sound::Play(Z_String("no such sound.wav"), nullptr, nullptr, 0, Record, 1, 0, &h, 0, 0, 1, 0, 0, 0),
              Z_SOUND_CANNOT_OPEN);
    // The image itself is valid; only its 22050 Hz rate does not suit the mono group.
    EXPECT_EQ(Z_Sound::Play(Z_String(), nullptr, low.data(), static_cast<uint32_t>(low.size()), Record, 2, 0, &h, 0,
                            0, 1, 0, 0, 0),
              Z_SOUND_BAD_FORMAT);
    // Cut to 20 bytes, the image still holds the RIFF header and the fmt chunk's header, but the
    // 16 bytes of the fmt body lie past the end.
    EXPECT_EQ(Z_Sound::Play(Z_String(), nullptr, image.data(), 20, Record, 3, 0, &h, 0, 0, 1, 0, 0, 0),
              Z_SOUND_BAD_CHUNK);
    // The low-rate group takes the 22050 Hz sound.
    const uint32_t lowRate = Play(low, Z_SOUND_GROUP_LOW_RATE, 4);
    const uint32_t fading = Play(image, Z_SOUND_GROUP_MONO, 5);
    const uint32_t paused = Play(image, Z_SOUND_GROUP_MONO, 6);
    Z_Sound::MixerTick();
    EXPECT_EQ(Z_Sound::Stop(fading, 0.2f), Z_SOUND_OK);
    EXPECT_TRUE(Z_Sound::IsFadingOut(fading));
    EXPECT_EQ(Z_Sound::Pause(paused, 0.0f), Z_SOUND_OK);
    // A fade-out stop on a paused channel stops at once.
    EXPECT_EQ(Z_Sound::Stop(paused, 1.0f), Z_SOUND_OK);
    // The paused sound has reported already, while the fading one has not, since its 0.2 s have
    // not passed.
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{1, 2, 3, 6}));
    Run(44100);
    // One second is rendered. The fade ends after 0.2 s and the low-rate sound after 0.3 s, so 5
    // comes before 4.
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{1, 2, 3, 6, 5, 4}));
    EXPECT_EQ(Z_Sound::Stop(lowRate, 0.0f), Z_SOUND_UNKNOWN_HANDLE);
}

TEST_F(SoundTest, FadesAndVolumeChanges)
{
    const std::vector<uint8_t> image = WaveWriter_Pcm16(Synth_Sine(500.0, 2.0, 44100, 0.3), 1, 44100);
    const uint32_t h = Play(image, Z_SOUND_GROUP_MONO, 1, 0, 0.5f);
    Z_Sound::MixerTick();
    int32_t att = 0, pan = 0;
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, -1200);
    // Louder over 0.4 s: halfway through, the factor is 0.75 of the new volume.
    EXPECT_EQ(Z_Sound::SetVolume(h, 1.0f, 0.4f), Z_SOUND_OK);
    PlatTime_FakeAdvance(200);
    Z_Sound::MixerTick();
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, Z_Sound::VolumeToAttenuation(0.75f));
    // A change without fade while a fade runs is ignored.
    EXPECT_EQ(Z_Sound::SetVolume(h, 0.1f, 0.0f), Z_SOUND_OK);
    // 200 + 300 ms is past the 400 ms of the fade, so it ends at its target of 1.0 and nothing of
    // the 0.1 remains.
    PlatTime_FakeAdvance(300);
    Z_Sound::MixerTick();
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, 0);
    // Handle 0 and unknown handles.
    EXPECT_EQ(Z_Sound::SetVolume(0, 1.0f, 0.0f), Z_SOUND_NOT_OPEN);
    EXPECT_EQ(Z_Sound::SetPan(0, 1.0f), Z_SOUND_NOT_OPEN);
    EXPECT_EQ(Z_Sound::SetVolume(h + 100, 1.0f, 0.0f), Z_SOUND_UNKNOWN_HANDLE);
    // Pausing freezes a fade-out; resuming continues it where it was.
    EXPECT_EQ(Z_Sound::Stop(h, 1.0f), Z_SOUND_OK);
    // Half of the one-second fade-out passes, which brings the volume from 1.0 to 0.5.
    PlatTime_FakeAdvance(500);
    Z_Sound::MixerTick();
    Z_Sound::Pause(h, 0.0f);
    // These five seconds would end the fade many times over if time spent paused were counted.
    PlatTime_FakeAdvance(5000);
    Z_Sound::Resume(h, 0.0f);
    Z_Sound::MixerTick();
    EXPECT_TRUE(gCalls.empty());
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, Z_Sound::VolumeToAttenuation(0.5f));
    // 500 ms before the pause and 600 ms now exceed the one-second fade, so the sound stops and
    // reports once.
    PlatTime_FakeAdvance(600);
    Z_Sound::MixerTick();
    EXPECT_EQ(gCalls, std::vector<uint32_t>{1});
}

TEST_F(SoundTest, MasterVolumeAndMute)
{
    const std::vector<uint8_t> image = WaveWriter_Pcm16(Synth_Sine(500.0, 2.0, 44100, 0.3), 1, 44100);
    const uint32_t h = Play(image);
    Z_Sound::MixerTick();
    float v = 0;
    EXPECT_EQ(Z_Sound::SetMasterVolume(0.5f, 0.0f), Z_SOUND_OK);
    int32_t att = 0, pan = 0;
    // The master volume reaches a playing channel at once, without a tick: 1.0 * 0.5 gives -1200.
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, -1200);
    Z_Sound::SetMute(1);
    // Muting twice must not store the muted 0 as the volume to come back to; the remembered 0.5 is
    // checked below.
    Z_Sound::SetMute(1);
    Z_Sound::GetMasterVolume(&v);
    EXPECT_EQ(v, 0.0f);
    Z_Sound::GetUnmutedMasterVolume(&v);
    EXPECT_EQ(v, 0.5f);
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, -10000);
    // While muted only the remembered volume changes.
    Z_Sound::SetMasterVolume(0.25f, 0.0f);
    Z_Sound::GetMasterVolume(&v);
    EXPECT_EQ(v, 0.0f);
    // Unmuting brings back the volume set while muted, 0.25, and not the 0.5 from before.
    Z_Sound::SetMute(0);
    Z_Sound::GetMasterVolume(&v);
    EXPECT_EQ(v, 0.25f);
    Z_Sound::GetBufferVolume(h, &att, &pan);
    EXPECT_EQ(att, -2400);
}

TEST_F(SoundTest, HandlesSkipZeroAndSeekSnapsToABlock)
{
    // The counter is put at its largest value so that the next handle wraps. It must skip 0, which
    // stands for no handle, and give 1.
    Z_Sound::SetHandleCounter(0xFFFFFFFFu);
    // 3 s of 22050 Hz MS ADPCM in 256-byte blocks of 500 frames.
    const std::vector<uint8_t> image = WaveWriter_Adpcm(Synth_Sine(300.0, 3.0, 22050, 0.4), 1, 22050, 256);
    uint32_t h = 0;
    ASSERT_EQ(Z_Sound::Play(Z_String(), nullptr, image.data(), static_cast<uint32_t>(image.size()), Record, 1,
                            Z_SOUND_GROUP_LOW_RATE, &h, 0, 0, 1, 0, 0, 2.5f),
              Z_SOUND_OK);
    EXPECT_EQ(h, 1u);
    float seconds = 0;
    EXPECT_EQ(Z_Sound::GetPosition(h, &seconds), Z_SOUND_OK);
    // The start at 2.5 s is frame 55125, which lies in block 110 (55125 / 500 = 110.25). Decoding
    // can only begin at a block, so the position is frame 55000.
    EXPECT_FLOAT_EQ(seconds, 110.0f * 500.0f / 22050.0f);
    EXPECT_EQ(Z_Sound::GetLength(h, &seconds), Z_SOUND_OK);
    // 66150 frames need 133 blocks, which could hold 66500. The length counts the real frames and
    // leaves out the padding of the last block.
    EXPECT_FLOAT_EQ(seconds, 66150.0f / 22050.0f);
    // The length can also be found from the image alone, without a channel or a handle.
    EXPECT_EQ(Z_Sound::GetDataLength(image.data(), static_cast<uint32_t>(image.size()), &seconds), Z_SOUND_OK);
    EXPECT_FLOAT_EQ(seconds, 3.0f);
}

}  // namespace

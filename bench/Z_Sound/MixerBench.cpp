// The sound module's hot paths: one 40 ms mixer step (mix + tick) with every
// channel busy on the manual back end, and a run of the SDL device (the dummy
// driver unless SDL_AUDIODRIVER says otherwise) with 16 effects and 2 music
// channels kept busy for OT_SOUND_RUN_SECONDS (60 by default), reporting
// underruns and the tick times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Tools/WaveTools/WaveWriter.h"
#include "sound/Z_Sound.h"

namespace {

// Synthesizes wave images in memory and keeps 18 sounds playing, 16 effects and 2 music channels,
// while the mixer is measured. GetImages builds the images once and both benchmarks share them;
// PlayAll starts all sounds and later restarts the ones that ended. One benchmark drives mixing by
// hand, step by step. The other lets the device run for a set time and reads the module's
// statistics before shutting it down.
struct Images
{
    std::vector<std::vector<uint8_t>> effects;
    std::vector<uint8_t> music;
};

// The static is filled on the first call, before any timed loop. It lasts until the program ends,
// so the data pointers passed to Play stay valid.
const Images& GetImages()
{
    static Images images = [] {
        Images i;
        // Even numbers become ADPCM and odd ones 16-bit PCM, so both decoders have work. The
        // durations grow from 0.5 to 2.75, so the effects don't all end together.
        for (int k = 0; k < 16; ++k) {
            std::vector<int16_t> s = Synth_Sweep(200.0 + 50.0 * k, 900.0, 0.5 + 0.15 * k, 44100, 0.3);
            Synth_Mix(s, Synth_Noise(0.5 + 0.15 * k, 44100, 0.05, k + 1), 1.0);
            i.effects.push_back(k % 2 == 0 ? WaveWriter_Adpcm(s, 1, 44100, 512) : WaveWriter_Pcm16(s, 1, 44100));
        }
        i.music = WaveWriter_Adpcm(Synth_Stereo(Synth_Sweep(110, 440, 20.0, 44100, 0.3), 1.0, 0.8), 2, 44100, 1024);
        return i;
    }();
    return images;
}

// Slots 0 to 15 are effects and the ones from 16 on are music, so handles needs 18 entries to fill
// the channels asked for in Init. Play writes the new handle into the slot.
void PlayAll(const Images& images, std::vector<uint32_t>& handles, bool restartOnly)
{
    for (size_t k = 0; k < handles.size(); ++k) {
        int32_t playing = 0;
        // A sound is left alone only when the query succeeds and says it is playing. A handle the
        // module no longer accepts therefore leads to a restart.
        if (restartOnly && Z_Sound::IsPlaying(handles[k], &playing) == Z_SOUND_OK && playing)
            continue;
        const bool music = k >= 16;
        const std::vector<uint8_t>& image = music ? images.music : images.effects[k];
        Z_Sound::Play(Z_String(), nullptr, image.data(), static_cast<uint32_t>(image.size()), nullptr, 0,
                      music ? Z_SOUND_GROUP_STEREO : Z_SOUND_GROUP_MONO, &handles[k], 10, music ? 1 : 0,
                      music ? 0.6f : 0.4f, music ? 0.0f : -0.9f + 0.12f * static_cast<float>(k), 0.1f, 0.0f);
    }
}

void BM_MixerStep(benchmark::State& state)
{
    const Images& images = GetImages();
    Z_SoundDevice::SetBackEnd(Z_SOUND_BACKEND_MANUAL);
    if (Z_Sound::Init(nullptr, 40, 5, 16, 2, 0, 0) != Z_SOUND_OK) {
        state.SkipWithError("no sound module");
        return;
    }
    std::vector<uint32_t> handles(18, 0);
    PlayAll(images, handles, false);
    // 40 ms at 44,100 Hz are 1764 frames, with two samples each for stereo. The frame count passed
    // to RenderManual must fit this buffer.
    std::vector<int16_t> out(2 * 1764);
    for (auto _ : state) {
        Z_Sound::RenderManual(out.data(), 1764);
        Z_Sound::MixerTick();
        // Restarting ended sounds keeps the load level from step to step; the pause keeps its cost
        // out of the figure.
        state.PauseTiming();
        PlayAll(images, handles, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(out.data());
    }
    Z_Sound::Shutdown();
}
BENCHMARK(BM_MixerStep)->Unit(benchmark::kMicrosecond);

void BM_DeviceRun(benchmark::State& state)
{
    const Images& images = GetImages();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* secondsText = std::getenv("OT_SOUND_RUN_SECONDS");
    // Text that isn't a number gives 0, and the run then ends at once.
    const int seconds = secondsText != nullptr ? std::atoi(secondsText) : 60;
    Z_SoundDevice::SetBackEnd(Z_SOUND_BACKEND_SDL);
    for (auto _ : state) {
        if (Z_Sound::Init(nullptr, 40, 5, 16, 2, 0, 0) != Z_SOUND_OK) {
            state.SkipWithError(Z_Sound::GetDeviceError());
            return;
        }
        std::vector<uint32_t> handles(18, 0);
        PlayAll(images, handles, false);
        // Reset after the sounds have started, so start-up doesn't count towards the underruns and
        // tick times.
        Z_Sound::ResetStatistics();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            PlayAll(images, handles, true);
        }
        const Z_SoundStatistics stats = Z_Sound::GetStatistics();
        uint32_t worst = 0, p99 = 0;
        Z_Sound::GetTickTimes(&worst, &p99);
        state.counters["underruns"] = stats.underruns;
        state.counters["ticks"] = stats.ticks;
        state.counters["skipped_ticks"] = stats.skippedTicks;
        state.counters["tick_p99_us"] = p99;
        state.counters["tick_worst_us"] = worst;
        Z_Sound::Shutdown();
    }
}
// One iteration already lasts the whole run, so the library must not repeat it to reach its
// minimum time. Real time is needed because this thread mostly sleeps.
BENCHMARK(BM_DeviceRun)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

/*
 * Converts option values between the form the game uses and the positions their controls show, and
 * passes sound settings to whichever of four audio owners a layer index selects. The class holds
 * no state: values are read from and written to gGameOptions and the audio classes. A snapshot
 * reads the mute flag and volume of each layer, and Restore writes them back in an order that
 * keeps a muted layer's volume. Setting a volume and storing it are separate calls, so a caller
 * that wants to keep changes must also call StoreLayerVolumes.
 */
#include "Interface/GameOptionsValues.h"

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "Game/GameOptions.h"
#include "sound/Z_Sound.h"

namespace {

// The slowest index, and also the span both speed conversions divide by or scale with.
constexpr uint32_t kSpeedIndexMax = 8;
constexpr float kFastScroll = 1.5f;
constexpr float kNormalScroll = 1.0f;
constexpr int32_t kSampleSound = 289;
constexpr int32_t kSampleSpeech = 518;

}  // namespace

uint32_t GameOptionsValues::PositionOf(float fraction)
{
    // Adding a half before the cast truncates rounds to the nearest step: 0.336 gives 34.1, so 34.
    // Fractions outside 0 to 1 end at 0 or 100.
    const float p = fraction * 100.0f + 0.5f;
    return p <= 0.0f ? 0u : (p >= 100.0f ? 100u : static_cast<uint32_t>(p));
}

bool GameOptionsValues::ApplyLayerSlider(uint32_t sliderId, float fraction)
{
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (sliderId != SOUND_LAYER_SLIDERS[layer])
            continue;
        // The volume is set before the sample starts, so the sample is heard with the new setting.
        // Layer 2 plays no sample.
        SetLayerVolume(layer, fraction);
        if (layer == 0)
            SoundManager::PlaySound(kSampleSound, 1.0f);
        else if (layer == 1)
            SoundManager::PlaySound(kSampleSound, fraction);
        else if (layer == 3)
            SoundManager::PlaySpeechSound(kSampleSpeech, fraction);
        return true;
    }
    return false;
}

void GameOptionsValues::StoreLayerVolumes()
{
    SoundManager::SaveMasterVolume();
    SfxPlayer::SaveVolume();
    MusicPlayer::SaveVolume();
    DialogueManager::SaveVolume();
}

// The right end of a speed slider is the fastest game: index 0, whose turns
// carry the most game time (150 ms against 110 at index 4) while the turns
// keep their real pace. Every speed control of the menus shows the index
// this way round (its state 8 - index with nine states).
uint32_t GameOptionsValues::SpeedToState(uint32_t speed, uint32_t states)
{
    if (states < 2)
        return 0;
    const uint32_t slower = speed > kSpeedIndexMax ? kSpeedIndexMax : speed;
    // Multiplying before dividing keeps the precision. With 101 states, index 1 gives 7 * 100 / 8
    // = 87.
    const uint32_t s = (kSpeedIndexMax - slower) * (states - 1) / kSpeedIndexMax;
    return s >= states ? states - 1 : s;
}

uint32_t GameOptionsValues::StateToSpeed(uint32_t state, uint32_t states)
{
    // With one state the division below would be by zero, so the middle index 4 is returned.
    if (states < 2)
        return kSpeedIndexMax / 2;
    const uint32_t s = state >= states ? states - 1 : state;
    // Adding half the divisor rounds to the nearest index, which undoes the truncation in
    // SpeedToState: state 87 of 101 gives 746 / 100 = 7, so index 1 again. With fewer than nine
    // states several indices share a state and the round trip can change the index.
    return kSpeedIndexMax - (s * kSpeedIndexMax + (states - 1) / 2) / (states - 1);
}

uint32_t GameOptionsValues::BrightnessToPosition(float brightness)
{
    // The inverse of PositionToBrightness: 0.5 maps to 0 and 2.0 to 1. Whole steps lose a little,
    // as 1.0 shows at 33 and reads back as 0.995.
    float f = brightness * 2.0f / 3.0f - 1.0f / 3.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return PositionOf(f);
}

float GameOptionsValues::PositionToBrightness(uint32_t position)
{
    return static_cast<float>(position) / 100.0f * 1.5f + 0.5f;
}

float GameOptionsValues::ScrollSpeedOf(uint32_t checked)
{
    return checked ? kFastScroll : kNormalScroll;
}

float GameOptionsValues::GetLayerVolume(uint32_t layer)
{
    float v = 0.0f;
    // A muted layer reports its kept volume, so a slider or snapshot doesn't take the muted level
    // for the player's setting. An unknown layer gives 0.
    const bool muted = IsLayerMuted(layer) != 0;
    switch (layer) {
    case 0:
        muted ? Z_Sound::GetUnmutedMasterVolume(&v) : Z_Sound::GetMasterVolume(&v);
        break;
    case 1:
        muted ? SfxPlayer::GetUnmutedVolume(&v) : SfxPlayer::GetVolume(&v);
        break;
    case 2:
        muted ? MusicPlayer::GetUnmutedVolume(&v) : MusicPlayer::GetVolume(&v);
        break;
    case 3:
        v = muted ? DialogueManager::GetUnmutedVolume() : DialogueManager::GetVolume();
        break;
    default:
        break;
    }
    return v;
}

int32_t GameOptionsValues::IsLayerMuted(uint32_t layer)
{
    switch (layer) {
    case 0:
        return Z_Sound::IsMuted() ? 1 : 0;
    case 1:
        return SfxPlayer::IsMuted() ? 1 : 0;
    case 2:
        return MusicPlayer::IsMuted() ? 1 : 0;
    case 3:
        return DialogueManager::IsMuted() ? 1 : 0;
    default:
        return 0;
    }
}

void GameOptionsValues::SetLayerVolume(uint32_t layer, float volume)
{
    switch (layer) {
    case 0:
        Z_Sound::SetMasterVolume(volume, 0.0f);
        break;
    case 1:
        SfxPlayer::SetVolume(volume);
        break;
    case 2:
        MusicPlayer::SetVolume(volume, 0.0f);
        break;
    case 3:
        DialogueManager::SetVolume(volume);
        break;
    default:
        break;
    }
}

void GameOptionsValues::SetLayerMute(uint32_t layer, int32_t on)
{
    switch (layer) {
    case 0:
        Z_Sound::SetMute(on);
        break;
    case 1:
        SfxPlayer::SetMute(on);
        break;
    case 2:
        MusicPlayer::SetMute(on);
        break;
    case 3:
        DialogueManager::SetMute(on);
        break;
    default:
        break;
    }
}

GameOptionsSnapshot GameOptionsValues::TakeSnapshot()
{
    GameOptionsSnapshot s;
    s.speed = gGameOptions.GetGameSpeed();
    s.scroll = gGameOptions.GetScrollSpeed();
    s.difficulty = gGameOptions.GetDifficulty();
    s.brightness = gGameOptions.GetBrightness();
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        s.muted[layer] = IsLayerMuted(layer);
        s.volume[layer] = GetLayerVolume(layer);
    }
    return s;
}

void GameOptionsValues::Restore(const GameOptionsSnapshot& s)
{
    gGameOptions.SetGameSpeed(s.speed);
    gGameOptions.SetScrollSpeed(s.scroll);
    gGameOptions.SetDifficulty(s.difficulty);
    gGameOptions.SetBrightness(s.brightness);
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        // The volume is set with the mute off, and the saved mute is applied last so that it holds
        // whatever the state was before.
        SetLayerMute(layer, 0);
        SetLayerVolume(layer, s.volume[layer]);
        SetLayerMute(layer, s.muted[layer]);
    }
}


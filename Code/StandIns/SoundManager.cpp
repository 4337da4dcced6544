/*
 * Keeps the audio settings and a started flag in file-level variables and plays nothing. The
 * setters adjust or filter what they are given, and the getters read the same variables back
 * whether or not Start has run. MusicPlayer takes its on/off answer from SoundManager's enabled
 * setting.
 */
#include "StandIns/SoundManager.h"

namespace {
bool sStarted = false;
int32_t sEnabled = 1;
int32_t sChannels = 16;
int32_t sPeriod = 40;
int32_t sResolution = 5;
}  // namespace

int32_t SoundManager::Start(PlatWindow*)
{
    sStarted = true;
    return SOUND_START_OK;
}

void SoundManager::Shutdown() { sStarted = false; }
bool SoundManager::IsStarted() { return sStarted; }

void SoundManager::SetEnabled(int32_t enabled) { sEnabled = enabled != 0 ? 1 : 0; }
void SoundManager::SetChannelCount(int32_t channels) { sChannels = channels; }

void SoundManager::SetTimerPeriod(int32_t milliseconds)
{
    // Out-of-range periods are clamped: 10 becomes 30 and 100 becomes 60.
    sPeriod = milliseconds < 30 ? 30 : (milliseconds > 60 ? 60 : milliseconds);
}

void SoundManager::SetTimerResolution(int32_t milliseconds)
{
    // Unlike the period, an out-of-range value is dropped: after 5, a call with 12 still leaves 5.
    if (milliseconds >= 1 && milliseconds <= 10)
        sResolution = milliseconds;
}

int32_t SoundManager::GetEnabled() { return sEnabled; }
int32_t SoundManager::GetChannelCount() { return sChannels; }
int32_t SoundManager::GetTimerPeriod() { return sPeriod; }
int32_t SoundManager::GetTimerResolution() { return sResolution; }
void SoundManager::ReapplyMute() {}
void SoundManager::WaitForAllSounds() {}
void SoundManager::Update() {}

bool MusicPlayer::IsMusicOn() { return sEnabled != 0; }
void MusicPlayer::ClearPlaylist() {}
void MusicPlayer::AddTrack(int32_t) {}
void MusicPlayer::StopAll(float) {}
void MusicPlayer::Update() {}
void MusicPlayer::SetCreditsPlaying(int32_t) {}

void SfxPlayer::StopAll(float) {}
void SfxPlayer::ResumeVoices() {}

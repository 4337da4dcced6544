// Script operations for the overmap, dialogue, music and sound effects, and
// the user-control switches.
#include <cmath>

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/CampaignOvermap.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceMouse.h"
#include "ScriptHost/BattleScriptImpl.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/CinematicCamera.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "Shell/GameApp.h"
#include "Game/GameClock.h"
#include "Units/Order.h"
#include "Units/Unit.h"

namespace {

constexpr int32_t kCinematicInputMode = 2;
constexpr int32_t kMenuInputMode = 1;

}  // namespace

// --- User control -----------------------------------------------------------------------

void BattleScriptInterface::DisableUserControl()
{
    if (InputBindings::GetMode() != kCinematicInputMode)
        InputBindings::PushMode(kCinematicInputMode);
    InterfaceMouse::Enable(0);
}

void BattleScriptInterface::EnableUserControl()
{
    if (InputBindings::GetMode() == kCinematicInputMode)
        InputBindings::PopMode();
    InterfaceMouse::Enable(1);
}

// --- Overmap -------------------------------------------------------------------------------

namespace {

// Owners of provinces and clan colours of the overmap: 0..4.
constexpr int32_t kOvermapOwners = 5;
// The menu input mode pushed by OvermapEnter, popped once by OvermapExit.
int32_t sOvermapInputPushed = 0;

bool ValidOvermapOwner(int32_t clan)
{
    return clan >= 0 && clan < kOvermapOwners;
}

}  // namespace

void BattleScriptInterface::OvermapEnter(int32_t variant)
{
    if (!sOvermapInputPushed) {
        InputBindings::PushMode(kMenuInputMode);
        sOvermapInputPushed = 1;
    }
    gOvermap.Show(variant);
}

void BattleScriptInterface::OvermapExit()
{
    if (sOvermapInputPushed && InputBindings::GetMode() == kMenuInputMode)
        InputBindings::PopMode();
    sOvermapInputPushed = 0;
    gOvermap.Exit();
}

void BattleScriptInterface::OvermapUpdateProvinces()
{
    gOvermap.UpdateProvinces();
}

void BattleScriptInterface::OvermapSetProvinceOwner(int32_t province, int32_t clan)
{
    gOvermap.SetProvinceOwner(province, clan);
}

int32_t BattleScriptInterface::OvermapGetProvinceOwner(int32_t province)
{
    return gOvermap.GetProvinceOwner(province);
}

void BattleScriptInterface::OvermapSetProvinceTooltip(int32_t province, int32_t textId)
{
    gOvermap.SetProvinceTooltip(province, textId);
}

int32_t BattleScriptInterface::OvermapGetProvinceTooltip(int32_t province)
{
    return gOvermap.GetProvinceTooltip(province);
}

void BattleScriptInterface::OvermapEnableProvince(int32_t province)
{
    gOvermap.EnableProvince(province);
}

void BattleScriptInterface::OvermapDisableProvince(int32_t province)
{
    gOvermap.DisableProvince(province);
}

int32_t BattleScriptInterface::OvermapIsProvinceEnabled(int32_t province)
{
    return gOvermap.IsProvinceEnabled(province);
}

void BattleScriptInterface::OvermapEnableAllProvinces()
{
    gOvermap.EnableAllProvinces();
}

void BattleScriptInterface::OvermapDisableAllProvinces()
{
    gOvermap.DisableAllProvinces();
}

void BattleScriptInterface::OvermapHighlightProvince(int32_t province)
{
    gOvermap.HighlightProvince(province);
}

void BattleScriptInterface::OvermapUnhighlightProvince(int32_t province)
{
    gOvermap.UnhighlightProvince(province);
}

void BattleScriptInterface::OvermapSetClanColor(int32_t clan, Z_Color& colour)
{
    gOvermap.SetClanColor(clan, colour);
}

void BattleScriptInterface::OvermapSetClanHighlightColor(int32_t clan, Z_Color& colour)
{
    gOvermap.SetClanHighlightColor(clan, colour);
}

void BattleScriptInterface::OvermapGetClanColor(int32_t clan, Z_Color& colour)
{
    if (ValidOvermapOwner(clan))
        colour = gOvermap.GetClanColor(clan);
}

void BattleScriptInterface::OvermapGetClanHighlightColor(int32_t clan, Z_Color& colour)
{
    if (ValidOvermapOwner(clan))
        colour = gOvermap.GetClanHighlightColor(clan);
}

void BattleScriptInterface::OvermapStartSelection(int32_t wait)
{
    if (!wait)
        return;
    // A pick of an earlier selection does not end this one.
    gOvermap.ClearPick();
    gOvermap.StartSelection();
    ScriptWaitOnRecord(BSE_OVERMAP_SELECTION);
}

int32_t BattleScriptInterface::OvermapGetSelection()
{
    return gOvermap.GetPickedProvince();
}

// --- Dialogue --------------------------------------------------------------------------------

void BattleScriptInterface::DialogueLoadActor(uint32_t actor)
{
    if (actor >= static_cast<uint32_t>(DIALOGUE_ACTOR_COUNT)) {
        ScriptLogIgnored("DialogueLoadActor", "actor", actor);
        return;
    }
    DialogueManager::LoadActor(static_cast<int32_t>(actor));
}

void BattleScriptInterface::DialogueUnloadActor(uint32_t actor)
{
    if (actor < static_cast<uint32_t>(DIALOGUE_ACTOR_COUNT))
        DialogueManager::UnloadActor(static_cast<int32_t>(actor));
}

void BattleScriptInterface::DialogueEnableSpeech()
{
    DialogueManager::EnableSpeech();
}

void BattleScriptInterface::DialogueDisableSpeech()
{
    DialogueManager::DisableSpeech();
}

void BattleScriptInterface::DialogueEnableSubtitles()
{
    DialogueManager::EnableSubtitles();
}

void BattleScriptInterface::DialogueDisableSubtitles()
{
    DialogueManager::DisableSubtitles();
}

uint32_t BattleScriptInterface::DialoguePlayLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs,
                                                 int32_t wait, int32_t animation, int32_t parameter)
{
    if (BattleScriptManager::IsSkipMode())
        return 0;
    return SpeakLine(actor, speaker, line, extraMs, wait, animation, parameter);
}

uint32_t BattleScriptInterface::DialoguePlayLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs,
                                                 uint32_t cameraUnit, float cameraSeconds, int32_t wait,
                                                 int32_t animation, int32_t parameter)
{
    // The camera looks at the unit that speaks, when the named camera unit
    // exists (the camera unit itself only gates the lock).
    if (ScriptFindUnit(cameraUnit) != nullptr) {
        gCinematicCamera.Lock(ScriptFindUnit(speaker), cameraSeconds);
    }
    return SpeakLine(actor, speaker, line, extraMs, wait, animation, parameter);
}

uint32_t BattleScriptInterface::SpeakLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs,
                                          int32_t wait, int32_t animation, int32_t parameter)
{
    Unit* u = ScriptFindUnit(speaker);
    if (u != nullptr && animation >= 0) {
        Order o;
        o.m_Kind = ORDER_NONE;
        o.m_bDirect = 1;
        u->AddOrder(o);
        AnimRequest r;
        r.m_Word0 = 1;
        r.State = animation;
        r.Variant = parameter;
        u->SetAnimation(r);
        RegisterAnimationComplete(speaker);
    }
    // The line lasts the voice plus the extra time; the subtitle shows until
    // the game-clock time at which it ends.
    // The log line is gone before the wait: a script still waiting when the
    // game ends is never unwound.
    uint32_t lineMs = 0;
    {
        Z_String logLine;
        logLine.Format(u"Script line: actor %u line %u", actor, line);
        ShellLog(logLine);
    }
    if (actor < static_cast<uint32_t>(DIALOGUE_ACTOR_COUNT)) {
        const uint32_t now = gGameClock.GetGameTime();
        uint32_t end = now;
        DialogueManager::PlayLine(static_cast<int32_t>(actor), static_cast<int32_t>(line), now + extraMs, &end);
        lineMs = end - now;
    } else {
        ScriptLogIgnored("DialoguePlayLine", "actor", actor);
    }
    if (wait)
        WaitSystemTime(static_cast<float>(lineMs) * 0.001f);
    return lineMs;
}

// --- Music -----------------------------------------------------------------------------------

void BattleScriptInterface::SetMusicPlayList(int32_t shuffle, uint32_t t1, uint32_t t2, uint32_t t3, uint32_t t4,
                                             uint32_t t5, uint32_t t6, uint32_t t7, uint32_t t8, uint32_t t9,
                                             uint32_t t10)
{
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(static_cast<int32_t>(t1));
    for (uint32_t t : {t2, t3, t4, t5, t6, t7, t8, t9, t10})
        if (t != 0xFFFFFFFFu)
            MusicPlayer::AddTrack(static_cast<int32_t>(t));  // each track once, at most 23
    MusicPlayer::SetShuffle(shuffle);
}

void BattleScriptInterface::MusicClearPlaylist()
{
    MusicPlayer::ClearPlaylist();
}

void BattleScriptInterface::MusicAddToPlaylist(int32_t track)
{
    MusicPlayer::AddTrack(track);
}

void BattleScriptInterface::MusicStartMusic()
{
    MusicPlayer::SetMusicOn(1);
}

void BattleScriptInterface::MusicStopMusic()
{
    MusicPlayer::StopAll(1.0f);
    MusicPlayer::SetMusicOn(0);
}

void BattleScriptInterface::MusicChangeTheme(int32_t theme, int32_t value)
{
    MusicPlayer::ChangeTheme(theme, value);
}

void BattleScriptInterface::MusicEnableAutoThemeSwitching()
{
    SoundManager::SetAutoThemeSwitching(1);
}

void BattleScriptInterface::MusicDisableAutoThemeSwitching()
{
    SoundManager::SetAutoThemeSwitching(0);
}

void BattleScriptInterface::MusicPauseMusic(float fade)
{
    if (MusicPlayer::IsMusicOn())
        MusicPlayer::PauseMusic(fade);
}

void BattleScriptInterface::MusicUnpauseMusic(float fade)
{
    if (MusicPlayer::IsMusicOn())
        MusicPlayer::ResumeMusic(fade);
}

void BattleScriptInterface::MusicSetVolume(float volume, float fade)
{
    MusicPlayer::SetChannelVolume(0, volume, fade);
}

void BattleScriptInterface::MusicSetThemeVolume(int32_t theme, float volume)
{
    if (!(volume == volume))
        volume = 0.0f;
    MusicPlayer::SetThemeVolume(theme, volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume));
}

void BattleScriptInterface::MusicPlayMusic(int32_t track, int32_t theme, float fadeIn, float fadeOut)
{
    MusicPlayer::ClearPlaylist();
    MusicPlayer::StopAll(fadeOut);
    uint32_t handle = 0;
    (void)fadeIn;  // the player fades every track in over its own second
    MusicPlayer::PlayTrack(track, theme, &handle, 1.0f, 0, 0.0f);
}

// --- Sound effects ----------------------------------------------------------------------------

uint32_t BattleScriptInterface::SoundPlaySound(int32_t event, float volume, float fadeIn)
{
    if (BattleScriptManager::IsSkipMode() && BattleScriptManager::IsSilent())
        return 0;
    return SoundEventTable::PlayEvent(event, volume, fadeIn);
}

void BattleScriptInterface::SoundStopSound(uint32_t voice, float fade)
{
    if (voice != 0)
        SoundEventTable::StopSound(voice, fade);
}

void BattleScriptInterface::SoundStopAllSounds(float fade)
{
    SfxPlayer::StopAll(fade);
}

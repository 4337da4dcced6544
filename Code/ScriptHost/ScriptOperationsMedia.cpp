// Script operations for the overmap, dialogue, music and sound effects, and
// the user-control switches.
#include <cmath>

#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/ProgramLog.h"
#include "ScriptHost/BattleScriptImpl.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/CinematicCamera.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"

namespace {

// OvermapEnter pushes this mode and OvermapExit compares the current mode with it, so both have to
// keep using the same value.
constexpr int32_t kMenuInputMode = 1;
// Exclusive upper bound for actor numbers. They arrive unsigned, so one comparison also rejects a
// negative script value, which reads as a huge number.
constexpr uint32_t kDialogueActors = GameFeedback::DIALOGUE_ACTORS;

}  // namespace

// --- User control -----------------------------------------------------------------------

void BattleScriptInterface::DisableUserControl()
{
    Feedback().UserControl(0);
}

void BattleScriptInterface::EnableUserControl()
{
    Feedback().UserControl(1);
}

// --- Overmap -------------------------------------------------------------------------------

namespace {

// Owners of provinces and clan colours of the overmap: 0..4.
constexpr int32_t kOvermapOwners = 5;
// The menu input mode pushed by OvermapEnter, popped once by OvermapExit.
int32_t sOvermapInputPushed = 0;

// Guards the two colour getters: 4 passes, 5 and -1 fail. The setters and the province calls hand
// their numbers to Feedback() without this test.
bool ValidOvermapOwner(int32_t clan)
{
    return clan >= 0 && clan < kOvermapOwners;
}

}  // namespace

// A script may call this again while the overmap is up, for instance with another variant. The
// input mode is pushed once, while OvermapShow runs on each call.
void BattleScriptInterface::OvermapEnter(int32_t variant)
{
    // Without the flag a second enter would stack a second menu mode, and the single pop in
    // OvermapExit would leave one behind.
    if (!sOvermapInputPushed) {
        Feedback().PushInputMode(kMenuInputMode);
        sOvermapInputPushed = 1;
    }
    Feedback().OvermapShow(variant);
}

// Pops the menu mode if OvermapEnter pushed it and it is still the current one. If another mode
// has been pushed since, a pop here would take that one off instead.
void BattleScriptInterface::OvermapExit()
{
    if (sOvermapInputPushed && Feedback().InputMode() == kMenuInputMode)
        Feedback().PopInputMode();
    // Cleared whether or not a pop took place, so a second exit in a row pops nothing.
    sOvermapInputPushed = 0;
    Feedback().OvermapExit();
}

void BattleScriptInterface::OvermapUpdateProvinces()
{
    Feedback().OvermapUpdateProvinces();
}

void BattleScriptInterface::OvermapSetProvinceOwner(int32_t province, int32_t clan)
{
    Feedback().OvermapSetProvinceOwner(province, clan);
}

int32_t BattleScriptInterface::OvermapGetProvinceOwner(int32_t province)
{
    return Feedback().OvermapProvinceOwner(province);
}

void BattleScriptInterface::OvermapSetProvinceTooltip(int32_t province, int32_t textId)
{
    Feedback().OvermapSetProvinceTooltip(province, textId);
}

int32_t BattleScriptInterface::OvermapGetProvinceTooltip(int32_t province)
{
    return Feedback().OvermapProvinceTooltip(province);
}

void BattleScriptInterface::OvermapEnableProvince(int32_t province)
{
    Feedback().OvermapProvinceEnabled(province, 1);
}

void BattleScriptInterface::OvermapDisableProvince(int32_t province)
{
    Feedback().OvermapProvinceEnabled(province, 0);
}

int32_t BattleScriptInterface::OvermapIsProvinceEnabled(int32_t province)
{
    return Feedback().OvermapIsProvinceEnabled(province);
}

void BattleScriptInterface::OvermapEnableAllProvinces()
{
    Feedback().OvermapAllProvincesEnabled(1);
}

void BattleScriptInterface::OvermapDisableAllProvinces()
{
    Feedback().OvermapAllProvincesEnabled(0);
}

void BattleScriptInterface::OvermapHighlightProvince(int32_t province)
{
    Feedback().OvermapHighlight(province, 1);
}

void BattleScriptInterface::OvermapUnhighlightProvince(int32_t province)
{
    Feedback().OvermapHighlight(province, 0);
}

// The second argument of OvermapSetClanColour picks the colour: 0 is the normal one, 1 the
// highlight. The getters below use the same numbering.
void BattleScriptInterface::OvermapSetClanColor(int32_t clan, Z_Color& colour)
{
    Feedback().OvermapSetClanColour(clan, 0, colour);
}

void BattleScriptInterface::OvermapSetClanHighlightColor(int32_t clan, Z_Color& colour)
{
    Feedback().OvermapSetClanColour(clan, 1, colour);
}

// For a clan outside 0..4 the caller's colour keeps its old value, so a script should fill it
// beforehand if it may pass such a number.
void BattleScriptInterface::OvermapGetClanColor(int32_t clan, Z_Color& colour)
{
    if (ValidOvermapOwner(clan))
        colour = Feedback().OvermapClanColour(clan, 0);
}

void BattleScriptInterface::OvermapGetClanHighlightColor(int32_t clan, Z_Color& colour)
{
    if (ValidOvermapOwner(clan))
        colour = Feedback().OvermapClanColour(clan, 1);
}

// With wait at zero this returns before the selection is opened. Otherwise it opens the selection,
// waits on its record, and the script can then read the result with OvermapGetSelection.
void BattleScriptInterface::OvermapStartSelection(int32_t wait)
{
    if (!wait)
        return;
    Feedback().OvermapStartSelection();
    ScriptWaitOnRecord(BSE_OVERMAP_SELECTION);
}

int32_t BattleScriptInterface::OvermapGetSelection()
{
    return Feedback().OvermapPickedProvince();
}

// --- Dialogue --------------------------------------------------------------------------------

void BattleScriptInterface::DialogueLoadActor(uint32_t actor)
{
    // An actor out of range is logged here, whereas DialogueUnloadActor drops it silently.
    if (actor >= kDialogueActors) {
        ScriptLogIgnored("DialogueLoadActor", "actor", actor);
        return;
    }
    Feedback().DialogueActor(static_cast<int32_t>(actor), 1);
}

void BattleScriptInterface::DialogueUnloadActor(uint32_t actor)
{
    if (actor < kDialogueActors)
        Feedback().DialogueActor(static_cast<int32_t>(actor), 0);
}

void BattleScriptInterface::DialogueEnableSpeech()
{
    Feedback().DialogueSpeech(1);
}

void BattleScriptInterface::DialogueDisableSpeech()
{
    Feedback().DialogueSpeech(0);
}

void BattleScriptInterface::DialogueEnableSubtitles()
{
    Feedback().DialogueSubtitles(1);
}

void BattleScriptInterface::DialogueDisableSubtitles()
{
    Feedback().DialogueSubtitles(0);
}

// In skip mode the line is passed over whole: no voice, no animation and no wait, and the returned
// length is 0.
uint32_t BattleScriptInterface::DialoguePlayLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs,
                                                 int32_t wait, int32_t animation, int32_t parameter)
{
    if (BattleScriptManager::IsSkipMode())
        return 0;
    return SpeakLine(actor, speaker, line, extraMs, wait, animation, parameter);
}

// The camera is locked before SpeakLine because SpeakLine may wait for the line to end. Locked
// afterwards, it would turn to the speaker when the speech is already over.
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

// Common part of both DialoguePlayLine overloads. Returns the length of the line in milliseconds,
// or 0 when the actor is out of range, and reports that length even if it has not waited.
uint32_t BattleScriptInterface::SpeakLine(uint32_t actor, uint32_t speaker, uint32_t line, uint32_t extraMs,
                                          int32_t wait, int32_t animation, int32_t parameter)
{
    Unit* u = ScriptFindUnit(speaker);
    // A negative animation means none. A speaker that can't be found skips just this block, and
    // the line is still spoken.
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
        // Registered by unit id rather than by pointer, after the request has been given to the
        // unit.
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
    if (actor < kDialogueActors) {
        const uint32_t now = gGameClock.GetGameTime();
        // DialogueLine reports the end time through this variable. Starting it at now makes the
        // length 0 if it is left untouched. With now at 10000 and an end of 12500, lineMs is 2500.
        uint32_t end = now;
        Feedback().DialogueLine(static_cast<int32_t>(actor), static_cast<int32_t>(line), now + extraMs, end);
        lineMs = end - now;
    } else {
        ScriptLogIgnored("DialoguePlayLine", "actor", actor);
    }
    // The wait takes seconds, so 2500 ms becomes 2.5. After a rejected actor lineMs is still 0 and
    // the wait is for no time.
    if (wait)
        WaitSystemTime(static_cast<float>(lineMs) * 0.001f);
    return lineMs;
}

// --- Music -----------------------------------------------------------------------------------

void BattleScriptInterface::SetMusicPlayList(int32_t shuffle, uint32_t t1, uint32_t t2, uint32_t t3, uint32_t t4,
                                             uint32_t t5, uint32_t t6, uint32_t t7, uint32_t t8, uint32_t t9,
                                             uint32_t t10)
{
    Feedback().MusicClearPlaylist();
    // The first track is added without the test for 0xFFFFFFFF, which marks an unused slot among
    // t2 to t10. Unused slots are skipped one by one and don't end the list: 5, unused, 7 adds 5
    // and 7.
    Feedback().MusicAddTrack(static_cast<int32_t>(t1));
    for (uint32_t t : {t2, t3, t4, t5, t6, t7, t8, t9, t10})
        if (t != 0xFFFFFFFFu)
            Feedback().MusicAddTrack(static_cast<int32_t>(t));  // each track once, at most 23
    // Set after the tracks, when the new list is complete.
    Feedback().MusicShuffle(shuffle);
}

void BattleScriptInterface::MusicClearPlaylist()
{
    Feedback().MusicClearPlaylist();
}

void BattleScriptInterface::MusicAddToPlaylist(int32_t track)
{
    Feedback().MusicAddTrack(track);
}

void BattleScriptInterface::MusicStartMusic()
{
    Feedback().MusicOn(1);
}

void BattleScriptInterface::MusicStopMusic()
{
    // What is playing is faded out with the same call MusicPlayMusic uses, before the music switch
    // goes off.
    Feedback().MusicStopAll(1.0f);
    Feedback().MusicOn(0);
}

void BattleScriptInterface::MusicChangeTheme(int32_t theme, int32_t value)
{
    Feedback().MusicTheme(theme, value);
}

void BattleScriptInterface::MusicEnableAutoThemeSwitching()
{
    Feedback().MusicAutoThemes(1);
}

void BattleScriptInterface::MusicDisableAutoThemeSwitching()
{
    Feedback().MusicAutoThemes(0);
}

void BattleScriptInterface::MusicPauseMusic(float fade)
{
    // Pausing, and unpausing below, is passed on just while music is switched on. Otherwise the
    // call has no effect.
    if (Feedback().IsMusicOn())
        Feedback().MusicPause(1, fade);
}

void BattleScriptInterface::MusicUnpauseMusic(float fade)
{
    if (Feedback().IsMusicOn())
        Feedback().MusicPause(0, fade);
}

void BattleScriptInterface::MusicSetVolume(float volume, float fade)
{
    Feedback().MusicVolume(volume, fade);
}

void BattleScriptInterface::MusicSetThemeVolume(int32_t theme, float volume)
{
    // Only a NaN differs from itself. Both comparisons of the clamp below are false for a NaN, so
    // it would get through unless it was turned into 0 first. Other values are clamped: 1.5
    // becomes 1 and -0.2 becomes 0.
    if (!(volume == volume))
        volume = 0.0f;
    Feedback().MusicThemeVolume(theme, volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume));
}

// The order matters: the old list is emptied and the playing music faded out before the new track
// starts. A stop after the start would catch the new track as well.
void BattleScriptInterface::MusicPlayMusic(int32_t track, int32_t theme, float fadeIn, float fadeOut)
{
    Feedback().MusicClearPlaylist();
    Feedback().MusicStopAll(fadeOut);
    Feedback().MusicPlayTrack(track, theme, fadeIn);
}

// --- Sound effects ----------------------------------------------------------------------------

uint32_t BattleScriptInterface::SoundPlaySound(int32_t event, float volume, float fadeIn)
{
    // Both conditions have to hold, so skip mode alone does not mute effects. The 0 returned is
    // the "no voice" value that SoundStopSound ignores, so a script can pass it on unchecked.
    if (BattleScriptManager::IsSkipMode() && BattleScriptManager::IsSilent())
        return 0;
    return Feedback().PlaySoundEvent(event, volume, fadeIn);
}

void BattleScriptInterface::SoundStopSound(uint32_t voice, float fade)
{
    if (voice != 0)
        Feedback().StopSound(voice, fade);
}

void BattleScriptInterface::SoundStopAllSounds(float fade)
{
    Feedback().StopAllSounds(fade);
}

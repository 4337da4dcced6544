// Script operations on the timed text lists (cinematic text, subtitles and
// titles) and on the goals panel.
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/CinematicText.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

namespace {

// Clamps to the range 0 to 1: -0.2 becomes 0, 0.4 stays and 1.7 becomes 1.
float ClampUnit(float v)
{
    // A NaN fails both tests and becomes 0.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Each channel is clamped by itself and nothing is rescaled, so a script must give fractions: 128
// for red simply becomes 1.
Z_Color ClampedColour(float red, float green, float blue, float alpha)
{
    return Z_Color(ClampUnit(red), ClampUnit(green), ClampUnit(blue), ClampUnit(alpha));
}

// These two constants are all that separates the cinematic text operations from the title
// operations, so a change to one group usually belongs in the other too.
constexpr GameFeedback::ScriptTextList kCinematic = GameFeedback::SCRIPT_TEXT_CINEMATIC;
constexpr GameFeedback::ScriptTextList kTitles = GameFeedback::SCRIPT_TEXT_TITLES;

}  // namespace

// --- Cinematic text -----------------------------------------------------------------------------

void BattleScriptInterface::CinematicTextClear()
{
    Feedback().ScriptTextClear(kCinematic);
}

void BattleScriptInterface::CinematicTextAddLine(const Z_String& text, uint32_t ms)
{
    Feedback().ScriptTextLine(kCinematic, text, ms);
}

void BattleScriptInterface::CinematicTextSetAutoClear(int32_t on)
{
    Feedback().ScriptTextAutoClear(kCinematic, on);
}

void BattleScriptInterface::CinematicTextSetColor(float red, float green, float blue, float alpha)
{
    Feedback().ScriptTextColour(kCinematic, ClampedColour(red, green, blue, alpha));
}

void BattleScriptInterface::CinematicTextSetFade(uint32_t fadeInMs, uint32_t fadeOutMs)
{
    Feedback().ScriptTextFade(kCinematic, fadeInMs, fadeOutMs);
}

// --- Titles ------------------------------------------------------------------------------------

void BattleScriptInterface::CinematicTitleClear()
{
    Feedback().ScriptTextClear(kTitles);
}

void BattleScriptInterface::CinematicTitleAddLine(const Z_String& text, uint32_t ms)
{
    Feedback().ScriptTextLine(kTitles, text, ms);
}

void BattleScriptInterface::CinematicTitleSetAutoClear(int32_t on)
{
    Feedback().ScriptTextAutoClear(kTitles, on);
}

void BattleScriptInterface::CinematicTitleSetColor(float red, float green, float blue, float alpha)
{
    Feedback().ScriptTextColour(kTitles, ClampedColour(red, green, blue, alpha));
}

void BattleScriptInterface::CinematicTitleSetFade(uint32_t fadeInMs, uint32_t fadeOutMs)
{
    Feedback().ScriptTextFade(kTitles, fadeInMs, fadeOutMs);
}

// --- Subtitles of spoken lines -----------------------------------------------------------------

void ShowCinematicSubtitle(const Z_String& text, uint32_t endGameTime, float red, float green, float blue)
{
    const uint32_t now = gGameClock.GetGameTime();
    // The difference is taken unsigned and tested as signed, so it stays right when the clock
    // wraps. End 5000 at time 4200 gives 800 ms; end 4000 at time 4200 gives -200 and so 0. End
    // 100 at time 0xFFFFFF9C gives 200. This holds while the end lies less than 2^31 ms from now.
    const uint32_t ms = static_cast<int32_t>(endGameTime - now) > 0 ? endGameTime - now : 0;
    // The caller gives no alpha, so subtitles are drawn with alpha 1.
    Feedback().Subtitle(text, ms, ClampedColour(red, green, blue, 1.0f));
}

// --- Goals ---------------------------------------------------------------------------------------

void BattleScriptInterface::ShowGoals()
{
    Feedback().ShowGoals();
}

void BattleScriptInterface::SetGoal(uint32_t textId)
{
    // An id above 0x7FFFFFFF has no positive signed value, so all of them are passed on as -1:
    // 0xFFFFFFFF gives -1, and so does 0x80000000.
    Feedback().ShowGoal(textId <= 0x7FFFFFFFu ? static_cast<int32_t>(textId) : -1);
}

void BattleScriptInterface::ClearGoal()
{
    Feedback().ClearGoal();
}

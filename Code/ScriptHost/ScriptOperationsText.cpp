// Script operations on the timed text lists (cinematic text, subtitles and
// titles) and on the goals panel.
#include "Interface/Console.h"
#include "Interface/GameMenu.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/TextMessageList.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/CinematicText.h"
#include "Game/GameClock.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

namespace {

float ClampUnit(float v)
{
    // A NaN fails both tests and becomes 0.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

Z_Color ClampedColour(float red, float green, float blue, float alpha)
{
    return Z_Color(ClampUnit(red), ClampUnit(green), ClampUnit(blue), ClampUnit(alpha));
}

// The cinematic text list first, then the console's subtitle list.
template <typename F>
void ForEachCinematicList(F&& f)
{
    f(BoxedSubtitleMessages);
    f(SubtitleMessages);
}

TextMessageList& TitleList()
{
    return TopScriptMessages;
}

}  // namespace

// --- Cinematic text -----------------------------------------------------------------------------

void BattleScriptInterface::CinematicTextClear()
{
    ForEachCinematicList([](TextMessageList& l) { l.Clear(); });
}

void BattleScriptInterface::CinematicTextAddLine(const Z_String& text, uint32_t ms)
{
    ForEachCinematicList([&](TextMessageList& l) { l.AddTimedMessage(text, ms); });
}

void BattleScriptInterface::CinematicTextSetAutoClear(int32_t on)
{
    ForEachCinematicList([on](TextMessageList& l) { l.SetReplaceMode(on); });
}

void BattleScriptInterface::CinematicTextSetColor(float red, float green, float blue, float alpha)
{
    const Z_Color c = ClampedColour(red, green, blue, alpha);
    ForEachCinematicList([&c](TextMessageList& l) { l.SetDefaultColour(c); });
}

void BattleScriptInterface::CinematicTextSetFade(uint32_t fadeInMs, uint32_t fadeOutMs)
{
    ForEachCinematicList([=](TextMessageList& l) { l.SetFadeTimes(fadeInMs, fadeOutMs); });
}

// --- Titles ------------------------------------------------------------------------------------

void BattleScriptInterface::CinematicTitleClear()
{
    TitleList().Clear();
}

void BattleScriptInterface::CinematicTitleAddLine(const Z_String& text, uint32_t ms)
{
    TitleList().AddTimedMessage(text, ms);
}

void BattleScriptInterface::CinematicTitleSetAutoClear(int32_t on)
{
    TitleList().SetReplaceMode(on);
}

void BattleScriptInterface::CinematicTitleSetColor(float red, float green, float blue, float alpha)
{
    TitleList().SetDefaultColour(ClampedColour(red, green, blue, alpha));
}

void BattleScriptInterface::CinematicTitleSetFade(uint32_t fadeInMs, uint32_t fadeOutMs)
{
    TitleList().SetFadeTimes(fadeInMs, fadeOutMs);
}

// --- Subtitles of spoken lines -----------------------------------------------------------------

void ShowCinematicSubtitle(const Z_String& text, uint32_t endGameTime, float red, float green, float blue)
{
    const uint32_t now = gGameClock.GetGameTime();
    const uint32_t ms = static_cast<int32_t>(endGameTime - now) > 0 ? endGameTime - now : 0;
    const Z_Color c = ClampedColour(red, green, blue, 1.0f);
    ForEachCinematicList([&](TextMessageList& l) { l.AddTimedColouredMessage(text, ms, c); });
}

// --- Goals ---------------------------------------------------------------------------------------

void BattleScriptInterface::ShowGoals()
{
    if (ConsolePanels* p = GetConsolePanels())
        p->goals.SetOpenedByScript(1);
    Console::OpenPanel(CONSOLE_PANEL_GOALS, 1);
    InterfaceMouse::CancelDrags();
}

void BattleScriptInterface::SetGoal(uint32_t textId)
{
    if (ConsolePanels* p = GetConsolePanels())
        p->goals.ShowGoal(textId <= 0x7FFFFFFFu ? static_cast<int32_t>(textId) : -1);
}

void BattleScriptInterface::ClearGoal()
{
    if (ConsolePanels* p = GetConsolePanels())
        p->goals.ClearGoal();
}

// The tutorial bot: plays a drill (started with HeadlessOptions::tutorial) to
// its end as its player would. After every game turn it reads what the
// drill's script waits for (its registered events) and answers each goal
// with the inputs a player gives: clicks that select units and buildings,
// right-clicks that send them to the ground, into a building, at an enemy or
// a horse, building placements, gathering, a technique's button, and the view
// moved over the map. It answers only while the script waits for the player
// (no call parked), as the player can act only once control is given back;
// a goal still open after a while is answered again. A goal that watches a
// unit near a waypoint is answered only when nothing else is open: the
// drills use those to walk back units that stray.
//
// Every input goes through the harness's records (the world actions of
// HeadlessTutorialActions.cpp and the area tables), so both runs of a test
// give the same inputs at the same game turns. The bot reports each step the
// drill reaches and each input it gives as a line for the run's output.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class HeadlessGame;
class BattleScriptInterface;

// The script global in which a drill keeps the last step it reached, and the
// one that counts its end-of-tutorial menus.
constexpr uint32_t TUTORIAL_STEP_GLOBAL = 255;
constexpr uint32_t TUTORIAL_COMPLETE_GLOBAL = 254;

class HeadlessTutorialBot
{
public:
    // tutorial: the drill 1..4 (its building sites).
    explicit HeadlessTutorialBot(uint32_t tutorial);

    // After a game turn: appends to lines the step reached (when it changed)
    // and the inputs given for the goals that are open.
    void AfterTurn(HeadlessGame& game, std::vector<std::string>* lines);
    // On a game loaded from a save made while the bot was quiet: takes up
    // the drill's step and open goals as this bot had them.
    void Resume();
    // The drill opened its end-of-tutorial menu and holds no call.
    bool IsComplete() const { return m_Complete; }
    uint32_t GetStep() const { return m_Step; }
    // After the last turn: no script call waits and the bot's last input is
    // some turns old, so a save now is continued alike after a reload.
    bool IsQuiet() const { return m_Quiet; }

private:
    void Answer(BattleScriptInterface* script, uint32_t code, const std::vector<uint32_t>& words,
                std::vector<std::string>* inputs);
    // The registered events the bot answers, each as its code and words.
    static std::vector<std::vector<uint32_t>> OpenGoals(BattleScriptInterface* script);

    uint32_t m_Tutorial;
    uint32_t m_Step = 0;
    bool m_Complete = false;
    bool m_Quiet = false;
    uint32_t m_LastInputTurn = 0;
    // The goals (code and words) open at the bot's last look.
    std::set<std::vector<uint32_t>> m_Answered;
};

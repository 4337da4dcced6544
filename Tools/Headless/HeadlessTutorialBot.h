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
#include <map>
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
    // The drill opened its end-of-tutorial menu and holds no call.
    bool IsComplete() const { return m_Complete; }
    uint32_t GetStep() const { return m_Step; }

private:
    void Answer(BattleScriptInterface* script, uint32_t code, const std::vector<uint32_t>& words,
                std::vector<std::string>* inputs);

    uint32_t m_Tutorial;
    uint32_t m_Step = 0;
    bool m_Complete = false;
    uint32_t m_SitesUsed = 0;
    // When each open goal (code and words) was last answered.
    std::map<std::vector<uint32_t>, uint32_t> m_Answered;
};

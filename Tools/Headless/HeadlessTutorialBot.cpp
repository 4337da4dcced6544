#include "Tools/Headless/HeadlessTutorialBot.h"

#include <cstdio>
#include <cstring>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/TurnManager.h"
#include "ScriptHost/BSEvent.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "ScriptHost/ScriptEventRecord.h"
#include "ScriptHost/ScriptLookups.h"
#include "Game/GlobalObjects.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/WorldObject.h"

namespace {

// An open goal is answered again at every multiple of this many game turns.
constexpr uint32_t kAnswerAgainTurns = 600;
// Game turns after the bot's last input before the game may be saved: its
// clicks have gone out as commands and been carried out by then.
constexpr uint32_t kQuietTurns = 10;
constexpr int32_t kPlayer = 0;
constexpr int32_t kPeasantKind = 5;

struct TutorialSite
{
    uint32_t tutorial;
    uint32_t kind;
    float x, y;
};

// Where the bot places the buildings a drill asks for: open ground near the
// drill's village. The player's first building of a kind goes on the first
// site of that kind, the second on the next, and so on round.
const TutorialSite kSites[] = {
    {1, 6, 22.0f, 86.0f}, {1, 2, 34.0f, 86.0f},   {1, 6, 30.0f, 92.0f},
    {1, 2, 30.0f, 78.0f}, {3, 13, 74.0f, 100.0f}, {3, 13, 70.0f, 108.0f},
};

std::string Slot(const GameObject* o)
{
    return std::to_string(o->GetPoolIndex());
}

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

float WordFloat(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

bool Usable(Unit* u)
{
    return u != nullptr && !u->IsDead() && !u->m_InBuilding;
}

std::vector<Unit*> UnitsOfKind(int32_t player, int32_t kind)
{
    std::vector<Unit*> units;
    for (Unit* u : HeadlessPlayerUnits(player))
        if (Usable(u) && (kind < 0 || u->GetKindId() == kind))
            units.push_back(u);
    return units;
}

Building* FirstBuildingOfKind(int32_t player, int32_t kind)
{
    for (Building* b = BuildingManager::GetFirstOfKind(player, kind); b != nullptr; b = b->GetNextOfKind())
        if (!b->IsDead())
            return b;
    return nullptr;
}

// Up to `count` units of the player of kind `from` (-1: any), each sent into
// a building of the player that trains now and turns it into kind `to` (-1:
// any kind).
void SendToTraining(int32_t from, int32_t to, uint32_t count, std::vector<std::string>* inputs)
{
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(kPlayer);
    for (Unit* u : UnitsOfKind(kPlayer, from)) {
        if (count == 0)
            return;
        for (uint32_t i = 0; i < n; ++i) {
            Building* b = BuildingManager::GetPlayerBuilding(kPlayer, i);
            if (b != nullptr && !b->IsDead() && b->IsComplete() && BuildingManager::CanKindTrain(b->GetKind()) &&
                b->GetTrainingResult(u->GetKindId()) != -1 &&
                (to == -1 || b->GetTrainingResult(u->GetKindId()) == to)) {
                inputs->push_back("click_unit " + Slot(u));
                inputs->push_back("right_click_building " + Slot(b));
                --count;
                break;
            }
        }
    }
}

// A site of the player still being built (its peasants stay at it).
bool AnySite()
{
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(kPlayer);
    for (uint32_t i = 0; i < n; ++i)
        if (Building* b = BuildingManager::GetPlayerBuilding(kPlayer, i);
            b != nullptr && !b->IsDead() && b->IsUnderConstruction())
            return true;
    return false;
}

// The nearest wild horse to a point.
Unit* NearestWildHorse(float x, float y)
{
    Unit* best = nullptr;
    float bestDistance = 0.0f;
    for (uint32_t slot = 0; slot < UNIT_POOL_CAPACITY; ++slot) {
        Unit* u = HeadlessUnitInSlot(static_cast<float>(slot));
        if (!Usable(u) || u->GetKindId() != KIND_WILD_HORSE)
            continue;
        const float dx = u->m_Position.x - x, dy = u->m_Position.y - y;
        const float d = dx * dx + dy * dy;
        if (best == nullptr || d < bestDistance)
            best = u, bestDistance = d;
    }
    return best;
}

std::string PeasantSlots()
{
    std::string slots;
    for (Unit* u : UnitsOfKind(kPlayer, kPeasantKind))
        slots += " " + Slot(u);
    return slots;
}

// Every usable unit of the player sent at a target by right-clicks.
void AllAt(const std::vector<Unit*>& units, const std::string& rightClick, std::vector<std::string>* inputs)
{
    if (units.empty())
        return;
    std::string select = "click_units";
    for (Unit* u : units)
        select += " " + Slot(u);
    inputs->push_back(select);
    inputs->push_back(rightClick);
}

}  // namespace

HeadlessTutorialBot::HeadlessTutorialBot(uint32_t tutorial) : m_Tutorial(tutorial)
{}

void HeadlessTutorialBot::Answer(BattleScriptInterface* script, uint32_t code, const std::vector<uint32_t>& w,
                                 std::vector<std::string>* inputs)
{
    auto word = [&](size_t i) { return i < w.size() ? w[i] : 0u; };
    switch (code) {
    case BSE_UNIT_SELECTED:
        if (Unit* u = ScriptFindUnit(word(0)))
            inputs->push_back("click_unit " + Slot(u));
        break;
    case BSE_UNIT_TYPE_SELECTED: {
        const std::vector<Unit*> units = UnitsOfKind(kPlayer, static_cast<int32_t>(word(0)));
        if (!units.empty())
            inputs->push_back("click_unit " + Slot(units.front()));
        break;
    }
    case BSE_BUILDING_TYPE_SELECTED:
        if (Building* b = FirstBuildingOfKind(kPlayer, static_cast<int32_t>(word(0))))
            inputs->push_back("click_building " + Slot(b));
        break;
    case BSE_UNIT_NEAR_WAYPOINT:
    case BSE_PLAYER_NEAR_WAYPOINT: {
        float x = 0.0f, y = 0.0f;
        script->GetWaypoint(word(1), x, y);
        std::vector<Unit*> units;
        if (code == BSE_UNIT_NEAR_WAYPOINT) {
            if (Unit* u = ScriptFindUnit(word(0)); Usable(u))
                units.push_back(u);
        } else {
            units = UnitsOfKind(kPlayer, -1);
        }
        AllAt(units, "right_click_ground " + Number(x) + " " + Number(y), inputs);
        break;
    }
    case BSE_LOCATION_ON_SCREEN:
        inputs->push_back("look_at " + Number(WordFloat(word(0))) + " " + Number(WordFloat(word(1))));
        break;
    case BSE_BUILDING_TYPE_IS_CONSTRUCTING: {
        const uint32_t kind = word(1);
        uint32_t sites = 0, built = 0, seen = 0;
        for (const TutorialSite& site : kSites)
            sites += site.tutorial == m_Tutorial && site.kind == kind ? 1u : 0u;
        for (Building* b = BuildingManager::GetFirstOfKind(kPlayer, static_cast<int32_t>(kind)); b != nullptr;
             b = b->GetNextOfKind())
            built += b->IsDead() ? 0u : 1u;
        for (const TutorialSite& site : kSites)
            if (site.tutorial == m_Tutorial && site.kind == kind && seen++ == built % sites) {
                inputs->push_back("order_build 0 " + std::to_string(kind) + " " + Number(site.x) + " " +
                                  Number(site.y) + PeasantSlots());
                break;
            }
        break;
    }
    case BSE_NUM_BUILDINGS_BUILT: {
        // The peasants finish the site of that kind.
        const int32_t kind = static_cast<int32_t>(word(2));
        for (Building* b = BuildingManager::GetFirstOfKind(kPlayer, kind); b != nullptr; b = b->GetNextOfKind())
            if (b->IsUnderConstruction()) {
                AllAt(UnitsOfKind(kPlayer, kPeasantKind), "right_click_building " + Slot(b), inputs);
                break;
            }
        break;
    }
    case BSE_RICE_COLLECTED:
    case BSE_WATER_COLLECTED:
    case BSE_RICE_WATERED: {
        const std::string slots = PeasantSlots();
        if (!slots.empty())
            inputs->push_back(std::string("order_gather 0 ") +
                              (code == BSE_RICE_COLLECTED    ? "0"
                               : code == BSE_WATER_COLLECTED ? "1"
                                                             : "2") +
                              slots);
        break;
    }
    case BSE_NUM_UNITS_ON_SIDE: {
        const uint32_t count = word(1);
        const int32_t kind = static_cast<int32_t>(word(3));
        const uint32_t op = word(4);
        const uint32_t have = UnitManager::CountUnitsOfKind(kPlayer, kind);
        if (kind == kPeasantKind && count == 0 && op == BSE_EQUAL) {
            // Every peasant goes to be trained, once no site needs them.
            if (!AnySite())
                SendToTraining(kPeasantKind, -1, have, inputs);
        } else if (kind != kPeasantKind && have < count + (op == BSE_GREATER ? 1u : 0u)) {
            // Units of the player are trained into the kind.
            SendToTraining(-1, kind, count + (op == BSE_GREATER ? 1u : 0u) - have, inputs);
        }
        // Peasants the drill waits for come from the huts by themselves.
        break;
    }
    case BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE: {
        // Only into a building that trains now (a player does not walk a
        // unit into one that turns it away).
        const std::vector<Unit*> units = UnitsOfKind(kPlayer, static_cast<int32_t>(word(1)));
        Building* b = FirstBuildingOfKind(kPlayer, static_cast<int32_t>(word(2)));
        if (!units.empty() && b != nullptr && BuildingManager::CanKindTrain(b->GetKind())) {
            inputs->push_back("click_unit " + Slot(units.front()));
            inputs->push_back("right_click_building " + Slot(b));
        }
        break;
    }
    case BSE_UNIT_TYPE_ENTERED_WATCH_TOWER: {
        const std::vector<Unit*> units = UnitsOfKind(kPlayer, static_cast<int32_t>(word(1)));
        Building* b = FirstBuildingOfKind(kPlayer, 13);
        if (!units.empty() && b != nullptr && b->IsComplete()) {
            inputs->push_back("click_unit " + Slot(units.front()));
            inputs->push_back("right_click_building " + Slot(b));
        }
        break;
    }
    case BSE_BUILDING_FIRE_BELOW_VALUE:
    case BSE_BUILDING_HEALTH_ABOVE:
        // Peasants put the fire out and mend the building.
        if (Building* b = ScriptFindBuilding(word(0)); b != nullptr && !b->IsDead())
            AllAt(UnitsOfKind(kPlayer, kPeasantKind), "right_click_building " + Slot(b), inputs);
        break;
    case BSE_ALL_UNITS_DEAD: {
        // The player's fighters attack the player's units one by one.
        const int32_t enemy = static_cast<int32_t>(word(0));
        if (enemy == kPlayer)
            break;
        const std::vector<Unit*> targets = UnitsOfKind(enemy, -1);
        if (!targets.empty())
            inputs->push_back("order_attack 0 " + Slot(targets.front()));
        break;
    }
    case BSE_ALL_BUILDINGS_DEAD: {
        const int32_t enemy = static_cast<int32_t>(word(0));
        if (enemy == kPlayer)
            break;  // the drill's lost ending: a player does not seek it
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(enemy);
        for (uint32_t i = 0; i < n; ++i)
            if (Building* b = BuildingManager::GetPlayerBuilding(enemy, i); b != nullptr && !b->IsDead()) {
                std::vector<Unit*> fighters;
                for (Unit* u : UnitsOfKind(kPlayer, -1))
                    if (u->GetKindId() != kPeasantKind)
                        fighters.push_back(u);
                AllAt(fighters, "right_click_building " + Slot(b), inputs);
                break;
            }
        break;
    }
    case BSE_BOULDER_ROLLED:
        if (WorldObject* o = ScriptFindWorldObject(word(0)))
            inputs->push_back("push " + Number(o->m_Position.x) + " " + Number(o->m_Position.y) + " 3 0");
        break;
    case BSE_HORSE_BEFRIENDED:
    case BSE_NUM_HORSES_CAPTURED: {
        const std::vector<Unit*> peasants = UnitsOfKind(kPlayer, kPeasantKind);
        // A peasant still at a horse keeps at it (a new order would start
        // the taming afresh).
        if (peasants.empty() || peasants.front()->GetCurrentOrderKind() == ORDER_CATCH_HORSE)
            break;
        if (Unit* horse = NearestWildHorse(peasants.front()->m_Position.x, peasants.front()->m_Position.y))
            AllAt({peasants.front()}, "right_click_unit " + Slot(horse), inputs);
        break;
    }
    case BSE_UNIT_MOUNTED: {
        // The rider is sent at a warhorse of the player, or at the stable
        // that keeps one.
        Unit* rider = ScriptFindUnit(word(0));
        if (!Usable(rider))
            break;
        const std::vector<Unit*> horses = UnitsOfKind(kPlayer, KIND_WARHORSE);
        if (!horses.empty()) {
            AllAt({rider}, "right_click_unit " + Slot(horses.front()), inputs);
            break;
        }
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(kPlayer);
        for (uint32_t i = 0; i < n; ++i)
            if (Building* b = BuildingManager::GetPlayerBuilding(kPlayer, i);
                b != nullptr && !b->IsDead() && b->IsStable(1) && !b->IsStableEmpty()) {
                AllAt({rider}, "right_click_building " + Slot(b), inputs);
                break;
            }
        break;
    }
    case BSE_BATTLE_GEAR_USED:
        for (Unit* u : UnitsOfKind(kPlayer, -1))
            if (u->GetBattleGear() != nullptr) {
                inputs->push_back("press_gear " + Slot(u));
                break;
            }
        break;
    case BSE_TECHNIQUE_STARTED: {
        // At an idle building of the kind that researches it.
        const DatTechniquesRow* t = BuildingData::FindTechnique(static_cast<int32_t>(word(1)));
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(kPlayer);
        for (uint32_t i = 0; i < n && t != nullptr; ++i)
            if (Building* b = BuildingManager::GetPlayerBuilding(kPlayer, i);
                b != nullptr && b->IsComplete() && b->GetKind() == static_cast<int32_t>(t->c11) &&
                !b->IsResearching()) {
                inputs->push_back("start_technique " + std::to_string(word(1)) + " " + Slot(b));
                break;
            }
        break;
    }
    default:
        break;  // timers, learning a technique: time does it
    }
}

std::vector<std::vector<uint32_t>> HeadlessTutorialBot::OpenGoals(BattleScriptInterface* script)
{
    // The open goals, near-waypoint watches last.
    std::vector<std::vector<uint32_t>> goals, watches;
    bool mending = false;
    for (uint32_t i = 0; i < script->GetEventCount(); ++i) {
        const ScriptEventRecord* r = script->GetEventRecord(i);
        if (r == nullptr)
            continue;
        std::vector<uint32_t> goal{r->m_Code};
        for (uint32_t at = 0; at + 4 <= r->m_ParamSize; at += 4) {
            uint32_t v;
            std::memcpy(&v, r->m_pParams + at, sizeof v);
            goal.push_back(v);
        }
        mending = mending || r->m_Code == BSE_BUILDING_HEALTH_ABOVE;
        (r->m_Code == BSE_UNIT_NEAR_WAYPOINT ? watches : goals).push_back(goal);
    }
    if (goals.empty())
        goals = watches;
    // A building to mend or a unit to send into a building: the same goal
    // reached two ways (a saved building). A player takes one of them, the
    // mending.
    if (mending)
        std::erase_if(goals,
                      [](const std::vector<uint32_t>& g) { return g[0] == BSE_UNIT_TYPE_ENTERED_BUILDING_TYPE; });
    return goals;
}

void HeadlessTutorialBot::Resume()
{
    BattleScriptInterface* script = nullptr;
    BattleScriptManager::GetInterfaceByIndex(0, script);
    if (script == nullptr)
        return;
    m_Step = script->GetScriptGlobal(TUTORIAL_STEP_GLOBAL);
    const std::vector<std::vector<uint32_t>> goals = OpenGoals(script);
    m_Answered = std::set<std::vector<uint32_t>>(goals.begin(), goals.end());
    m_LastInputTurn = gTurnManager.GetGameTurn() - kQuietTurns;
}

void HeadlessTutorialBot::AfterTurn(HeadlessGame& game, std::vector<std::string>* lines)
{
    m_Quiet = false;
    BattleScriptInterface* script = nullptr;
    BattleScriptManager::GetInterfaceByIndex(0, script);
    if (script == nullptr)
        return;
    const uint32_t turn = gTurnManager.GetGameTurn();
    const uint32_t step = script->GetScriptGlobal(TUTORIAL_STEP_GLOBAL);
    if (step != m_Step) {
        m_Step = step;
        lines->push_back("turn " + std::to_string(turn) + ": step " + std::to_string(step));
    }
    const bool idle = BattleScriptScheduler::GetParkedCount() == 0 && BattleScriptScheduler::GetPendingCount() == 0;
    if (!idle)
        return;
    if (script->GetScriptGlobal(TUTORIAL_COMPLETE_GLOBAL) != 0) {
        m_Complete = true;
        return;
    }

    // A goal is answered when it opens and again at each multiple of
    // kAnswerAgainTurns while it stays open. What the bot remembers (the
    // goals open at its last look) is what the drill's own event list holds,
    // so a bot resumed on a saved game goes on as this one does.
    const std::vector<std::vector<uint32_t>> goals = OpenGoals(script);
    std::set<std::vector<uint32_t>> open(goals.begin(), goals.end());
    std::vector<std::string> inputs;
    for (const std::vector<uint32_t>& goal : goals)
        if (!m_Answered.contains(goal) || turn % kAnswerAgainTurns == 0)
            Answer(script, goal[0], std::vector<uint32_t>(goal.begin() + 1, goal.end()), &inputs);
    m_Answered = std::move(open);
    if (!inputs.empty())
        m_LastInputTurn = turn;
    m_Quiet = turn - m_LastInputTurn >= kQuietTurns;
    if (inputs.empty())
        return;
    std::string text;
    for (const std::string& input : inputs) {
        lines->push_back("turn " + std::to_string(turn) + ": " + input);
        text += "0 " + input + "\n";
    }
    std::vector<HeadlessRecord> records;
    std::string error;
    if (!ParseHeadlessRecords(text, &records, &error)) {
        lines->push_back("turn " + std::to_string(turn) + ": bot input refused: " + error);
        return;
    }
    game.AddRecords(records);
}

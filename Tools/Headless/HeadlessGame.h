// The headless game harness: runs the real lockstep and game turn without a
// window, renderer or sound, so that simulation code can be tested and timed
// from the command line and from tests.
//
// A game is started from the game set-up record (single player through the
// local session, sync checks armed) on the fake clock, which the harness
// drives itself: it never waits on real time. By default time jumps straight
// to the next moment something is due (the next net turn, or the next game
// turn when credit is there), which runs the game as fast as the machine can;
// with a frame step the clock advances by that many milliseconds per frame,
// like a real frame loop. Both give the same game turns: the simulation
// depends only on the records and the seed.
//
// Scripted lockstep records come from a text file, one record per line:
//
//     <game turn> <command> [arguments...]     # comments run to the line end
//
// A record is written into the command buffer once that many game turns
// have run (0: before the first), in file order, and reaches the simulation
// like a player's action: through the next turn packet and its executor.
// Commands and their arguments (keys and handles are integers, positions
// decimal numbers):
//
//     select_unit H | deselect_unit H | deselect_all | select_building H
//     deselect_building | stop | stop_and_scan | hold | buy_point | keep_unit
//     move KEYS X Y | attack_position KEYS X Y | guard_position KEYS X Y
//     target_unit KEYS H X Y | set_group N | add_to_group N | select_group N
//     dismount QUEUE | toggle_ability H | summon_crypt_unit KIND
//     look_here X Y | fight_here X Y
//     raw BYTE...        one whole record in hex bytes, id word first
//
// World actions act on the simulation directly at the start of that game
// turn, the way a mission script does, in every run alike:
//
//     ignite X Y AMOUNT  sets the static object at X Y on fire (AMOUNT times its
//                        burn rate)
//     push X Y VX VY     pushes the boulder at X Y with the velocity (VX, VY, 0)
//     drop KIND X Y      a world object of the kind at X Y on the ground
//     create_unit KIND PLAYER X Y
//                        a unit of the kind for the player at X Y
//     damage SLOT POINTS TYPE ATTACKER
//                        the unit in pool slot SLOT takes POINTS (0..10000)
//                        of health damage of TYPE (0..5) from the unit in
//                        slot ATTACKER (-1: nobody); an empty slot is passed
//                        over
//     order_move PLAYER X Y
//                        sends every unit of the player to X Y, as a player's
//                        move command does (pathing groups, then each unit's
//                        move order)
//     order_move_units X Y SLOT...
//                        the same for the units in those pool slots
//     fire TYPE SLOT X Y Z
//                        the unit in the slot shoots a projectile of the
//                        Projectiles row TYPE at the point
//     fire_at TYPE SLOT TARGET
//                        the same at the unit in slot TARGET
//     volley TYPE PLAYER ENEMY
//                        every living unit of the player shoots at the
//                        enemy's living unit of the same rank (wrapping)
//     create_building KIND PLAYER X Y
//                        a complete building of the kind for the player
//     place_building KIND PLAYER X Y BUILT
//                        a building of the kind for the player at X Y,
//                        complete (BUILT 1) or a construction site (0); a
//                        kind outside the player's clan is ignored and
//                        reported on standard error
//     train PLAYER SLOT  the player's first unit that the building in pool
//                        slot SLOT trains walks in (paying its price); a
//                        building of another player is ignored and reported
//     set_fire SLOT LEVEL
//                        sets the fire of the building in SLOT to LEVEL (0..1)
//
// The game's areas add world actions of their own through the action table
// (HeadlessActions.h); each is described in its area's table file.
//
// The players outside a team are enemies from the first turn, as in the
// game; asked to (keepTruce), they keep the truce they start in, so that the
// records decide who fights (`fight PLAYER PLAYER`); computer players still
// attack whoever is not their ally.
//
// Each game turn reports its number, a checksum of the sync checksum it
// queued, the world objects' sync checksum, the static objects' state and the
// projectiles' and the buildings' sync records, the
// draw counts of the thirteen random streams (gInitRand, gAIRand,
// gBuildingRand, gMiscRand, gHorseRand, gObjectRand, gProjectileRand,
// gUnitRand, gWeatherRand, gMagicRand, gModelRand, gModelRand2, gRand),
// then the weather's humidity after the turn (its float bits in hex) and,
// when a mission script was started, a checksum of the script state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t HEADLESS_STREAM_COUNT = 13;

class GameFeedback;

struct HeadlessOptions {
    std::string levelPath;     // level file to load (its player count bounds the
                               // players of a net turn); empty: none
    uint32_t seed = 1;         // seed of every random stream
    uint32_t speed = 4;        // game speed index
    uint32_t frameStepMs = 0;  // 0: jump to the next due moment
    // Drawing side of each frame (it must never change the game): with a
    // view, a camera looks straight down on the square of half-size viewHalf
    // around (viewX, viewY) and the grid tree collects the objects in view;
    // the unit manager's frame passes run at the object detail level.
    uint32_t detail = 0;
    int32_t hasView = 0;
    float viewX = 0.0f, viewY = 0.0f, viewHalf = 0.0f;
    // With a level: a skirmish started through the level start. Slot 0 is
    // the local human player, slots 1 .. players-1 computer players.
    std::string dataPath;          // game-data file; empty: none loaded
    uint32_t players = 2;
    // The slots played by computer players, one bit each (bit s: slot s);
    // 0 keeps the default of every slot but 0.
    uint32_t computerSlots = 0;
    // The clan (0, 2, 3 or 5) of slots 0, 1, ...; missing entries: clan 0.
    std::vector<uint16_t> clans;
    // The computer-player profile of slots 0, 1, ...: a list index ("0" is
    // the default profile) or the file name of a profile in the AIProfiles
    // folder; missing or empty entries: the default profile.
    std::vector<std::string> profiles;
    // Whether the players keep the truce a skirmish starts them in (so that
    // records decide who fights: `fight PLAYER PLAYER`); by default whoever
    // is outside a team is an enemy from the first turn, as in the game.
    bool keepTruce = false;
    uint32_t startMode = 0;
    uint16_t startResources = 2;
    uint16_t armyLevel = 1;
    uint16_t timeLimit = 0;
    // The horse setting 0..3 (the share of the wild horses a level's horse
    // markers place: none, half, all, half again); 2 is the game's default.
    uint16_t horseSetting = 2;
    uint32_t teamStarts = 0;
    std::vector<uint16_t> teams;   // per slot; missing entries: team 0
    std::string savedGamePath;     // a saved game restored by the level start; empty: a new game
    // A mission script started with the level (its plug-in is looked up in
    // the Scripts folder of the start-up folder); empty: none.
    std::string scriptName;
    // With a level: a tutorial started as the tutorial menu starts one (the
    // level's own players, units and buildings, tutorial mode); the script
    // name gives its plug-in.
    bool tutorial = false;
    // Where what the game tells the player goes (a view test gives the
    // interface's door); null: the harness's own recorder.
    GameFeedback* feedback = nullptr;
    // Whether the harness checks its turns as a multiplayer game would, so
    // that each turn's report carries the checksums; a caller that reads
    // none (a benchmark of the game's own pace) spares the game their cost,
    // as a game on one machine does. Without them a report's checksum is 0.
    bool checksums = true;
};

struct HeadlessRecord {
    uint32_t gameTurn;             // written once this many game turns ran
    uint32_t line;                 // line of the records file
    std::vector<uint8_t> bytes;    // the whole record, id word first
    std::string action;            // a world action instead of a record
    std::vector<float> values;     // its arguments
};

struct HeadlessTurnReport {
    uint32_t gameTurn;
    uint32_t checksum;
    uint32_t draws[HEADLESS_STREAM_COUNT];
    float humidity;
    // With a mission script: a checksum of the script state (the loaded
    // scripts' globals and status, the campaign globals).
    bool hasScript;
    uint32_t scriptChecksum;
};

// Parses a records file's text. False with a message naming the line for an
// unknown command, a bad number, a wrong argument count or a record whose
// id or size the lockstep would refuse; the records come out sorted by game
// turn (file order kept within one turn).
bool ParseHeadlessRecords(const std::string& text, std::vector<HeadlessRecord>* records, std::string* error);

// Reads and parses a records file: a regular file of at most
// HEADLESS_RECORDS_MAX_BYTES (a device, a folder or a larger file is
// refused before anything is read). False with a message naming the file.
bool ReadHeadlessRecordsFile(const std::string& path, std::vector<HeadlessRecord>* records, std::string* error);

// Checks a world action against the started game: the players, points and
// kinds it names must be there. False with the reason (without the line).
bool HeadlessCheckWorldAction(const HeadlessRecord& record, std::string* why);

// Formats a report as otheadless prints it: the turn number, the checksum as
// eight hex digits, the thirteen draw counts and the humidity bits, separated
// by spaces; with a mission script then "s" and its checksum in hex.
std::string FormatHeadlessReport(const HeadlessTurnReport& report);

// The checksum of the static objects in play: handle, kind, hit points and
// fire of each, in list order.
uint32_t HeadlessStaticObjectChecksum();

class HeadlessGame
{
public:
    HeadlessGame();
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Loads the level, installs the fake clock, fills the game set-up, seeds
    // the random streams, opens and starts the local session. False with a
    // message when the level does not load or the session does not start.
    bool Start(const HeadlessOptions& options, const std::vector<HeadlessRecord>& records, std::string* error);
    // Runs frames until one more game turn has run and reports it. False
    // when the game ended or no game turn can come (the lockstep stalled).
    bool RunTurn(HeadlessTurnReport* report);
    // Leaves and closes the session and removes the fake clock.
    void Stop();

    bool IsRunning() const { return m_Running; }
    // The game came to its end (RunTurn then returns false): a victory, the
    // time limit or every player defeated. False while it runs and when the
    // lockstep stalled.
    bool HasEnded() const { return m_Ended; }
    // One line naming how the game ended and after how many game turns:
    // "game over after N turns: victory of team T (player P)", "...: victory
    // of player P", "...: the time limit ran out", "...: every player was
    // defeated" or "...: the game was ended".
    std::string DescribeEnd() const;
    // Records given while the game runs (the tutorial bot's inputs): written
    // from the next frame on, before the records of later game turns.
    void AddRecords(const std::vector<HeadlessRecord>& records);
    // Moves the square the view looks down on (a run with a view).
    void LookAt(float x, float y);
    float GetViewX() const { return m_Options.viewX; }
    float GetViewY() const { return m_Options.viewY; }
    // The fake clock's real milliseconds since the start.
    uint32_t GetNow() const { return m_Now; }
    uint32_t GetFrames() const { return m_Frames; }
    // Frames in which the grid tree found units in view.
    uint32_t GetFramesWithUnitsInView() const { return m_FramesWithUnitsInView; }
    // Frames that drew building visuals, and projectiles drawn in all.
    uint32_t GetFramesWithBuildingsDrawn() const { return m_FramesWithBuildingsDrawn; }
    uint32_t GetProjectilesDrawn() const { return m_ProjectilesDrawn; }

private:
    void IssueDueRecords();
    // Stops the model system when this game started it.
    void StopModels();
    void ApplyWorldAction(const HeadlessRecord& record);
    void Frame();
    void DrawFrame();
    uint32_t NextDueTime() const;

    bool m_Running;
    bool m_Ended = false;
    uint32_t m_EndTurn = 0;
    int32_t m_EndReason = 0;
    int32_t m_EndWinner = -1;
    uint32_t m_EndTeam = 0;
    bool m_HasScript = false;
    bool m_Checksums = true;
    bool m_Started;  // a level was started and not yet ended
    bool m_InstalledClock;
    bool m_StartedModels = false;
    uint32_t m_FrameStep;
    uint32_t m_Now;
    uint32_t m_Frames;
    uint32_t m_FramesWithUnitsInView = 0;
    uint32_t m_FramesWithBuildingsDrawn = 0;
    uint32_t m_ProjectilesDrawn = 0;
    HeadlessOptions m_Options;
    std::vector<HeadlessRecord> m_Records;
    size_t m_NextRecord;
};

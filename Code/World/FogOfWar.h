// Fog of war: what each of the ten players currently sees of the map.
//
// Sight lives on the terrain's vertex grid: fog cell (i, j) is vertex (i, j)
// at world (2i, 2j), numbered i + j * (W + 1). Every building, unit and magic
// object of a player reveals the vertices within its sight radius that no
// higher ground or sight-blocking vertex (the terrain's static-object marks)
// hides, with one pass over a table of offsets sorted by distance in which
// each offset carries the largest slope seen on its way from the centre.
//
// Per player four bitmaps are kept: what its buildings see and what its
// standing units (cached sight) see, both recomputed only when marked dirty;
// its own sight (those two plus everything revealed afresh: moving units,
// magic objects, script viewers, exposed enemies); and its visible map (own
// sight plus what others share with it), which every query reads.
//
// Update runs first in every game turn and recomputes two players in
// rotating order (one player twice when alone). The drawn fog of the local
// player is a smoothed byte per vertex, updated once per drawn frame.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Color.h"

class GameObject;
class SightedObject;
class Terrain;

// The offsets of every vertex within 20 cells of a centre, sorted by
// distance, with their two parents toward the centre; rebuilt for each
// level's map stride.
class SightOffsetTable
{
public:
    static constexpr int32_t kMaxRadius = 20;
    static constexpr int32_t kSide = 2 * kMaxRadius + 1;  // 41
    static constexpr int32_t kEntries = kSide * kSide - 1;

    struct Entry {
        float m_X, m_Y;      // world offset: 2 x column and row offset
        int32_t m_Grid;      // (row + 20) * 41 + (column + 20)
        int32_t m_Parent1;   // grid indices of the parents
        int32_t m_Parent2;
        int32_t m_MapOffset; // column + row * stride
        int32_t m_Row;       // row + 20: the row of the reveal's window
        int32_t m_Column;    // column + 20: the bit in that row
    };

    // Builds the entries for a map of the given vertex stride and rows.
    void Build(uint32_t stride, uint32_t rows);
    void Free();
    int32_t IsBuilt() const { return m_Built; }
    uint32_t GetStride() const { return m_Stride; }
    uint32_t GetRows() const { return m_Rows; }
    const Entry* GetEntries() const { return m_Entries.data(); }
    // The number of leading entries that lie within r cells (r = 0..20).
    uint32_t GetRingEnd(int32_t r) const { return r <= 0 ? 0u : m_RingEnds[r > kMaxRadius ? kMaxRadius : r]; }
    // Scratch slopes of the reveal, by grid index.
    float* GetSlopes() { return m_Slopes; }

private:
    std::vector<Entry> m_Entries;
    uint32_t m_RingEnds[kMaxRadius + 1] = {};
    float m_Slopes[kSide * kSide] = {};
    int32_t m_Built = 0;
    uint32_t m_Stride = 0, m_Rows = 0;
};

extern SightOffsetTable gSightOffsetTable;

class FogOfWar
{
public:
    static constexpr int32_t kPlayers = 10;
    // Entries of the vision-sharing matrix.
    static constexpr int32_t kShareByAlliance = 0;
    static constexpr int32_t kShareAlways = 1;
    static constexpr int32_t kShareNever = 2;

    // --- Set-up and state -------------------------------------------------
    // For the loaded level's terrain: frees any previous maps, clears the
    // dirty flags, allocates zeroed maps for all ten players (a player that
    // joins later simply sees nothing until recomputed) and both fog byte
    // maps, builds the table when it is not built for this map, black fog,
    // brightness 0.3 + 0.7 v, rotation from player 0, fog enabled, no
    // viewers. 0 without a terrain.
    static int32_t Init(SightOffsetTable* table);
    static void Free();
    // Enabling clears the drawn fog and updates three times; disabling makes
    // every query answer "visible" (unless locked).
    static void SetEnabled(int32_t flag);
    static int32_t IsEnabled() { return s.m_Enabled; }
    // Locked: the simulation goes on, the drawn fog is frozen.
    static void SetLocked(int32_t flag) { s.m_Locked = flag; }
    static int32_t IsLocked() { return s.m_Locked; }

    static void MarkBuildingSightDirty(int32_t player);
    static void MarkAllBuildingSightDirty();
    static void MarkUnitSightDirty(int32_t player);
    static void MarkAllUnitSightDirty();

    // Units that reveal for every player (mission scripts).
    static void AddViewer(SightedObject* unit);
    static void RemoveViewer(SightedObject* unit);
    static uint32_t GetViewerCount() { return static_cast<uint32_t>(s.m_Viewers.size()); }
    // sharing [giver][receiver] = 1 (flag set) or 2.
    static void SetVisionShare(int32_t giver, int32_t receiver, int32_t flag);
    static int32_t GetVisionShare(int32_t giver, int32_t receiver);
    // A saved game's sharing word as it stands (0 not set, 1, 2).
    static void RestoreVisionShare(int32_t giver, int32_t receiver, int32_t word);

    // --- Per turn and per frame ---------------------------------------------
    // The game turn's first step (the game time is not read).
    static void Update(uint32_t gameTime = 0);
    // Per drawn frame: the smoothed fog of the local player at the given
    // vertices (the terrain's drawn patches), stored for the next frame, and
    // each vertex's drawing alpha (brightness; 1 on the map's border) into
    // alphaOut when given. The frame rate is clamped to 1..254.
    static void UpdateDisplay(const uint32_t* vertices, uint32_t count, int32_t frameRate, float* alphaOut);
    static void GetFogColour(Z_Color& out);
    // The player's visible map (bit i of word i / 32 = cell i), or null.
    static const uint32_t* GetVisibleMap(int32_t player);
    static const uint32_t* GetOwnSightMap(int32_t player);

    // --- Queries ---------------------------------------------------------------
    // All answer 1 when the fog is neither enabled nor locked.
    // 0 outside [0, 2W) x [0, 2H); else 1 when any corner vertex of the
    // terrain cell holding the point is visible to the player.
    static int32_t IsPointVisible(int32_t player, float x, float y);
    static int32_t IsCellVisible(int32_t player, int32_t column, int32_t row);
    // The player's own units, and every unit of an exposed player, are
    // visible; otherwise the point test at the unit.
    static int32_t IsUnitVisible(int32_t player, SightedObject* unit);
    static int32_t IsBuildingVisible(int32_t player, SightedObject* building);
    static int32_t IsPositionVisible(int32_t player, const GameObject* object);
    // For the local player: an object the local player owns is visible,
    // otherwise the point test at its position.
    static int32_t IsVisibleToLocalPlayer(int32_t owner, const GameObject* object);
    static int32_t IsPointVisibleToLocal(const GameObject* object);
    // Drawn fog (0..1) and brightness (0.3..1) at a point, from the stored
    // bytes; the "Now" forms smooth the corners afresh for this frame rate.
    static float GetVisibility(float x, float y);
    static float GetBrightness(float x, float y) { return GetVisibility(x, y) * s.m_Range + s.m_MinBrightness; }
    static float GetVisibilityNow(float x, float y, int32_t frameRate);
    static float GetBrightnessNow(float x, float y, int32_t frameRate)
    {
        return GetVisibilityNow(x, y, frameRate) * s.m_Range + s.m_MinBrightness;
    }

    // --- Steps, public for tests and tools -------------------------------------
    // Reveals around one viewer into a bitmap; forced: radius 3 cells.
    static void Reveal(SightedObject* viewer, uint32_t* bitmap, int32_t forced);
    // The 3 x 3 count around the cell (outside the grid counts as set) x 254 / 9.
    static int32_t FogByte(uint32_t cell, const uint32_t* map);
    static int32_t SmoothedFogByte(uint32_t cell, int32_t player, int32_t rate);
    // The next stored fog byte from a stored byte (0 = not drawn) and a target.
    static int32_t SmoothStep(int32_t stored, int32_t target, int32_t rate);
    // Every player's visible map from the own-sight maps (the end of Update).
    static void ShareVision();
    // Works out every sight map that is still to be worked out (see
    // Update); the terrain asks for it before its marks change, when they
    // are the marks of the fog's terrain.
    static void Settle();
    static void SettleFor(const Terrain* terrain);
    static int32_t GetNextPlayer() { return s.m_NextPlayer; }
    // How often each player's own sight was recomputed since Init.
    static uint32_t GetRecomputeCount(int32_t player);
    static uint32_t GetCellsAcross() { return s.m_CellsAcross; }
    static uint32_t GetCellsDown() { return s.m_CellsDown; }
    static const uint8_t* GetFogBytes() { return s.m_Current.empty() ? nullptr : s.m_Current.data(); }

    // --- Saved games ---------------------------------------------------------------
    // What the fog's next turns go on from: the player whose sight is made
    // next, the lock, the dirty flags, every player's sight maps (cached and
    // made) and the viewers, in their order.
    struct TurnState {
        int32_t nextPlayer = 0, locked = 0;
        int32_t buildingDirty[kPlayers] = {}, unitDirty[kPlayers] = {};
        std::vector<uint32_t> buildingSight[kPlayers], unitSight[kPlayers], ownSight[kPlayers], visible[kPlayers];
        std::vector<SightedObject*> viewers;
    };
    static void CaptureTurnState(TurnState& out);
    // Gives the fog that state; refused (false, nothing changed) when a map
    // is not of this level's size or a viewer is missing.
    static bool RestoreTurnState(const TurnState& in);
    static uint32_t GetMapWords() { return s.m_Words; }

private:
    // What a reveal reads of its viewer, taken when the reveal is asked for.
    struct SightInputs {
        float px = 0.0f, py = 0.0f, radius = 0.0f, scale = 1.0f;
        int32_t cells = 0;
        uint32_t classId = 0, handle = 0;
        bool ignores = false, forced = false;
    };
    static SightInputs TakeSight(SightedObject* viewer, int32_t forced);
    static void RevealFrom(const SightInputs& in, uint32_t* bitmap);
    static void AskReveal(SightedObject* viewer, int32_t forced, std::vector<SightInputs>& into);
    // A player's maps as their last making left them: the building and unit
    // sight, the own sight (with them) and the visible map (with the own
    // sight of every player it takes).
    // A map made whole from its kept reveals, if its making is still pending.
    static void SettleMap(bool& pending, std::vector<uint32_t>& map, const std::vector<SightInputs>& reveals);
    static void SettleBuildingSight(int32_t player);
    static void SettleUnitSight(int32_t player);
    static void SettleOwnSight(int32_t player);
    static void SettleVisible(int32_t player);
    static void DropPending();
    static void RecomputeBuildingSight(int32_t player);
    static void RecomputeUnitSight(int32_t player);
    static void RecomputePlayer(int32_t player);
    static int32_t CornerVisible(const uint32_t* map, uint32_t c, uint32_t r);

    // A viewer's last reveal: everything its sweep read (the vertex, the
    // point, the squared radius, the reach, the eye height, whether marked
    // vertices stand higher and then the mark words around it) and, once it
    // revealed twice from the same values, the bits it set, one row of the
    // reach's window a word. A reveal from the same values sets the same
    // bits without sweeping again; a moving viewer keeps only its values.
    struct RevealMemo {
        bool known = false;      // the values
        bool rowsKnown = false;  // the rows and the marks, for those values
        bool raiseMarked = false;
        uint32_t vertex = 0, end = 0, markBits = 0;
        int32_t reach = 0;
        uint32_t px = 0, py = 0, r2 = 0, eye = 0;  // the floats' bits
        uint64_t rows[SightOffsetTable::kSide] = {};
        uint32_t marks[SightOffsetTable::kSide * 3] = {};
    };
    static constexpr uint32_t kRevealMemos = 1024;
    static constexpr uint32_t kHeightLevels = 6;  // squares up to 32 across
    // The lowest and highest vertex of the square of the reach around
    // vertex (i, j), which lies on the map; false without the squares.
    static bool HeightsAround(uint32_t i, uint32_t j, int32_t reach, float* low, float* high);
    static float Bilinear(float x, float y, const float corners[4], float fx, float fy);

    struct State {
        int32_t m_Enabled = 0;
        int32_t m_Locked = 0;
        int32_t m_NextPlayer = 0;
        uint32_t m_CellsAcross = 0, m_CellsDown = 0, m_CellCount = 0, m_Words = 0;
        float m_Colour[3] = {0, 0, 0};
        float m_MinBrightness = 0.3f;
        float m_Range = 0.7f;
        int32_t m_BuildingDirty[kPlayers] = {};
        int32_t m_UnitDirty[kPlayers] = {};
        std::vector<uint32_t> m_BuildingSight[kPlayers];
        std::vector<uint32_t> m_UnitSight[kPlayers];
        std::vector<uint32_t> m_OwnSight[kPlayers];
        std::vector<uint32_t> m_Visible[kPlayers];
        std::vector<uint8_t> m_Current, m_Work;
        int32_t m_Sharing[kPlayers][kPlayers] = {};
        SightOffsetTable* m_pTable = nullptr;
        const Terrain* m_pTerrain = nullptr;
        std::vector<float> m_Heights;  // vertex heights (they never change in a game)
        // The lowest and highest vertex of every square of the grid with a
        // side of 2^k vertices from its vertex (i, j) at i + j * across +
        // k * cells, for k below kHeightLevels; empty when a height is no
        // finite number.
        std::vector<float> m_LowSquares, m_HighSquares;
        struct Viewer {
            SightedObject* m_pUnit;
            uint16_t m_Handle;
        };
        std::vector<Viewer> m_Viewers;
        uint32_t m_Recomputed[kPlayers] = {};
        // Last reveals, by a hash of the viewer's class, handle and force.
        std::vector<RevealMemo> m_RevealMemos;
        // The maps made by a turn are worked out when they are read: each
        // making keeps the reveals it asks for, with what they read of their
        // viewers, and the players whose own sight a visible map takes. A
        // map is made whole each time, so only its last making is kept. The
        // terrain's marks and heights they read do not change meanwhile (the
        // terrain settles the fog before a mark changes).
        std::vector<SightInputs> m_BuildingReveals[kPlayers], m_UnitReveals[kPlayers], m_OwnReveals[kPlayers];
        bool m_BuildingPending[kPlayers] = {}, m_UnitPending[kPlayers] = {}, m_OwnPending[kPlayers] = {},
             m_VisiblePending[kPlayers] = {};
        uint32_t m_SharedFrom[kPlayers] = {};
    };
    static State s;
};

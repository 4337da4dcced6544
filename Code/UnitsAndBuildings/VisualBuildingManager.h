// The visual building manager: a pool of 500 visual buildings (the drawn
// sides of buildings and the remembered images of buildings gone under the
// fog of war), their per-frame update and the world pass's drawing passes.
#pragma once

#include <cstdint>

class Building;
class Model;
class VisualBuilding;
class Z_Random;
struct Z_Quaternion;
struct Z_Vector;

constexpr uint32_t VISUAL_BUILDING_POOL = 500;

class VisualBuildingManager
{
public:
    // Allocates the pool once; 1 on success.
    static int32_t Init();
    // Frees the pool; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it (applied to the
    // models' variants).
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Level end: every visual destroyed, the pool back to empty.
    static void Reset();
    static int32_t IsRunning();

    // A visual for the building: null when the pool is empty or not running.
    static VisualBuilding* CreateVisualBuilding(Building* building);
    // The visual of a building planned in the fog (a placing peasant's
    // ghost, shown to its owner): the building's own visual, or a new one,
    // flagged as a ghost. It stays as an image when the planned building goes.
    static VisualBuilding* CreateVisualBuilding(Building* building, int32_t ghost);
    // A visual without a building, taken from the pool alone (null when it
    // is empty or not running): a planned building's ghost (ghost 1) or a
    // remembered image. No building is made for it.
    static VisualBuilding* CreateFreeVisualBuilding(int32_t kind, int32_t owner, const Z_Vector& position,
                                                    const Z_Quaternion& orientation, int32_t ghost);
    // The ghosts standing now.
    static uint32_t GetGhostCount();
    static void DestroyVisualBuilding(VisualBuilding* visual);
    static VisualBuilding* GetVisualBuilding(uint32_t index);
    static uint32_t GetActiveCount();
    static VisualBuilding* GetActive(uint32_t i);

    // Every active visual's update at the time (each frame, each turn).
    static void UpdateAll(uint32_t time);
    static void UpdateFrame(uint32_t now) { UpdateAll(now); }

    // The drawing passes over the visuals in view.
    static void RenderOpaque();
    static void RenderDeferred();
    static void RenderDecals();
    static void RenderOverlays();
    // The world pass's three passes (1 solid, 2 blended ground layer, 3 late
    // blended) and the selection feedback of the interface pass.
    static void DrawPass(int32_t pass);
    static void DrawInterface() { RenderOverlays(); }

    // The model of a unit kind drawn at buildings (a stable's horses, a
    // dock's units): loaded on first use from the kind's Models row and kept
    // until Shutdown; null when the kind has none or models are not
    // available.
    static Model* GetUnitKindModel(int32_t kind);
    // The shared model of the units docked in a building of the kind: kind
    // 3 the Models row 26, kind 31 the row 80, in the loop of its state 10;
    // loaded on first use, kept until Shutdown. Null for other kinds or
    // when it does not load (the units are then drawn with their own model).
    static Model* GetDockModel(int32_t buildingKind);
    // Draws the fading horses and docked units of every visual in view
    // (the blended pass).
    static void RenderFadingOccupants();

    static void Highlight(VisualBuilding* visual);
    static void Unhighlight(VisualBuilding* visual);
    static uint32_t GetHighlightCount();
    // Visuals the local player does not see now count as never seen.
    static void ForgetUnseen();

    // The in-view set, filled by the object grid tree's view walk.
    static void ClearInViewSet();
    static void MarkInView(VisualBuilding* visual);
    static int32_t IsInView(const VisualBuilding* visual);
    // The first visual in view that was seen and whose pick boxes the ray
    // from origin along direction meets (standing buildings ignore boxes
    // that lie more than 0.5 below the ground); null when none.
    static VisualBuilding* PickAt(const Z_Vector& origin, const Z_Vector& direction);
    // The gather-flag model of a clan (clans 2, 3 and 5 their own, every
    // other clan clan 0's), loaded on first use; null when it does not load.
    static Model* GetGatherFlagModel(int32_t clan);
    // The visual in view that was seen and stands exactly at the point.
    static VisualBuilding* FindAt(float x, float y, float z);

    // The drawing time of the frame being drawn (the passes' clock).
    static uint32_t GetFrameTime();
    // The stream from which the visuals' models and the flag, unit and dock
    // models drawn with them choose their random animation entries: this
    // machine's own, never one of the simulation's.
    static Z_Random* GetEntryRandom();
    // What the last passes drew: opaque and deferred visuals.
    static uint32_t GetDrawnOpaque();
    static uint32_t GetDrawnDeferred();
};

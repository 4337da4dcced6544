// A level of the game folder started through the headless harness and drawn
// through the game's own world pass, from a camera orbiting a point: what the
// world demo and the world frame benchmark draw. The rasterizer must run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrontEnd/PresentationFeedback.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/Headless/HeadlessGame.h"

struct PlatWindow;

struct WorldSceneOptions
{
    std::string gameDir;  // the built game folder
    std::string level;    // a level name of its Levels folder, without ".kdk"
    uint32_t players = 2;
    uint32_t seed = 7;
    uint32_t turns = 12;      // game turns run before drawing (the fog of war follows)
    uint32_t extraUnits = 0;  // units added around the look-at point
    int32_t globalLOD = 2;
    // The slots computer players play (0: every slot but the first), the
    // clans of the slots, and the harness's records (HeadlessGame.h) run
    // with the game.
    uint32_t computerSlots = 0;
    std::vector<uint16_t> clans;
    std::string records;
    // Buildings the records make get their visuals and are drawn, as in
    // the game.
    bool drawBuildings = false;
};

class WorldScene
{
public:
    bool Start(const WorldSceneOptions& options, std::string* error);
    void Stop();
    // The camera: the point it looks at and its orbit around it (distance,
    // angle from the vertical, heading; radians).
    void LookAt(float x, float y, float distance, float pitch, float heading);
    // One world frame; `capture` gets the finished frame before it is shown.
    void DrawFrame(void (*capture)(void*), void* user);
    // The last frame drawn again at its own time (nothing moves): to compare
    // it with and without something.
    void DrawFrameAgain(void (*capture)(void*), void* user);
    // Every unit highlighted, so that the world pass draws its meters.
    void HighlightUnits();
    uint32_t GetTerrainTriangles() const;
    uint32_t GetWaterVertices() const;
    HeadlessGame& Game() { return m_Game; }

private:
    PresentationFeedback m_InterfaceDoor;
    HeadlessGame m_Game;
    uint32_t m_Frame = 0;
};

// A frame of the scene read back from the device once it is drawn: give the
// image its size, then pass WorldSceneGrab and the capture to DrawFrame.
struct WorldSceneCapture
{
    DemoImage::Image image;
    bool ok = false;
};
void WorldSceneGrab(void* capture);

// The start the drawing demos share after their command line: a hidden
// window of the size (made a display mode's) with the renderer on it.
// Returns -1 to go on, or the exit code: 77 without a display, 1 when the
// renderer does not start (the reason on stderr).
int WorldSceneOpenRenderer(const char* name, uint32_t& width, uint32_t& height, PlatWindow*& window);

// The effects, their textures and particles, started as the game's start-up
// starts them (false when they do not, the reason on stderr under the
// demo's name), and shut down again.
bool WorldSceneStartEffects(const char* name);
void WorldSceneStopEffects();

// The game's beams and trails: the beam manager's 22 kinds filled from the
// game data, the beams the game starts (projectile trails), their fade with
// the fog of war, and the manager's place in start-up, level end, the game
// turn and the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "models/BeamManager.h"

constexpr uint32_t GAME_BEAM_KINDS = 22;

class GameBeams
{
public:
    // The 22 kinds from the Beams table handed to the manager (start-up).
    static int32_t Init();
    static void Shutdown();
    // Level end: every beam released, the kinds built again.
    static void Reset();
    // The game turn's step: the beams age, then each takes its fog alpha.
    static void Update(uint32_t gameTime);
    // The frame: the fog alpha again at the drawing time, then the beams in
    // view drawn.
    static void Render();
    // A beam of a kind starting at the point (projectiles pass their handle
    // as user value); none when no beam is free or the kind does not exist.
    static BeamSegment* Spawn(uint32_t kind, const Z_Vector& start, BeamEndCallback follow, uint32_t userValue,
                              uint32_t callerValue, float lifeSeconds);
    // The kind built from a stored 148-byte row of the table.
    static BeamKind KindFromRow(const struct DatBeamsRow& row);
    static BeamManager& GetManager();
    static uint32_t GetUpdateCount();
    static uint32_t GetStepTime();
};

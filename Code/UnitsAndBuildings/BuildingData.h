// What buildings read of the game data: the Buildings row's training pairs
// and armour factors by damage type, the clan and technique rows, and the
// check of the Buildings rows when the building manager starts.
#pragma once

#include <cstdint>
#include <string>

#include "Data/DatLoader.h"

constexpr int32_t BUILDING_TRAINING_PAIRS = 6;
// The clan whose buildings wear four team-coloured layers.
constexpr int32_t BUILDING_LAYERED_CLAN = 5;

namespace BuildingData {

// The kind's row, or null for a kind outside the table.
const DatBuildingsRow* FindRow(int32_t kind);
// 1 when units and computer players may pick a building of the row as a
// target by themselves (a kind without a row may be picked); 0 when only a
// player's order attacks it.
int32_t IsAttackable(const DatBuildingsRow* row);
int32_t TrainingInput(const DatBuildingsRow* row, int32_t pair);
int32_t TrainingOutput(const DatBuildingsRow* row, int32_t pair);
float TrainingTime(const DatBuildingsRow* row, int32_t pair);
// The armour factor of damage types 0..5 (1.0 for any other type).
float ArmourFactor(const DatBuildingsRow* row, int32_t damageType);
// A hit on a building of the row before the owner's slot factor: halved
// when it acts over time, then for damage types 0..5 scaled by the type's
// armour factor, a type-3 hit first weakened by rain (wetness 0..1, more
// counts as 1). Other types pass unscaled.
int32_t ScaleHit(const DatBuildingsRow* row, int32_t amount, int32_t type, float wetness, int32_t overTime);
// The fire a hit carries, halved in full rain.
float WetFireAmount(float fire, float wetness);
const DatClansRow* FindClan(int32_t clan);
const DatTechniquesRow* FindTechnique(int32_t id);
const DatBattleGearRow* FindBattleGear(int32_t id);
const DatUnitsRow* FindUnit(int32_t kind);
const DatWorldVariablesRow* WorldVariables();
// 1 when a building of the kind takes the units that a building of the
// trainer kind trains: some training output k of the trainer (not -1) is
// one of the kind's training inputs, or one of k's three battle gears is of
// the gear type fitted at the kind.
int32_t TakesUnitsTrainedBy(int32_t kind, int32_t trainerKind);
// Team textures lie beside a building model's skin: the paths below are
// in the folder, when one is given. A kind's own texture 0 is the one its
// row names (the shared "bld_team.tga" when it names none), its texture 1
// the second one its row names (empty when none).
Z_String TeamTexturePath(const DatBuildingsRow* row, int32_t slot, const Z_String& folder);
// The layered clan's layer 0..3 as its clan row names it (the shared
// texture for an unnamed layer; empty without the clan row).
Z_String LayerTexturePath(int32_t layer, const Z_String& folder);
// Checks every Buildings row: known unit kinds in the training pairs, the
// batch output and the dock kind, a known model, no negative hit points,
// times or prices. 1, or 0 with "Data_Buildings row R column C: ..." in
// the error.
int32_t CheckRows(std::string* error);

}  // namespace BuildingData

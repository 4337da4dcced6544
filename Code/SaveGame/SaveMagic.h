// The saved-game sections of the battle gear carried by units (23), the
// magic abilities in use (24) and the magic objects (25). Read checks into
// the staged records below; apply (in file order) empties the three pools
// and puts every saved item, ability and object back into the pool slot it
// had, so handles and pointers between them stay valid.
#pragma once

#include <cstdint>
#include <vector>

#include "SaveGame/BaseObjectRecord.h"
#include "z_standard/Z_Vector.h"

class SaveGameReader;
class SaveGameWriter;

constexpr int32_t SAVE_BATTLE_GEAR_LIST_VERSION = 100;
constexpr int32_t SAVE_BATTLE_GEAR_ITEM_VERSION = 101;
constexpr int32_t SAVE_MAGIC_MANAGER_VERSION = 101;
constexpr int32_t SAVE_MAGIC_ABILITY_VERSION = 102;
constexpr int32_t SAVE_MAGIC_OBJECT_LIST_VERSION = 100;
constexpr int32_t SAVE_MAGIC_OBJECT_VERSION = 100;

// --- Section 23: battle gear ---------------------------------------------------------------

struct SavedGearItem
{
    int32_t kind = -1;
    uint16_t owner = 0xFFFF;    // the owner's handle, none 0xFFFF
    int32_t ownerWord = 0xFFFF;  // the stored owner-handle word
    int32_t active = 0;          // the fourth word
    int32_t ability = -1;        // magic-ability pool index, -1 none
};
struct BattleGearSection
{
    std::vector<SavedGearItem> items;
    // Extension: each item's pool slot and the free list's order.
    int32_t exact = 0;
    std::vector<int32_t> slots;
    std::vector<int32_t> freeOrder;
};
void WriteBattleGearSection(SaveGameWriter& out);
bool ReadBattleGearSection(SaveGameReader& in, BattleGearSection& out);
void WriteBattleGearExtension(SaveGameWriter& out);
bool ReadBattleGearExtension(SaveGameReader& in, BattleGearSection& out);
void ApplyBattleGearSection(const BattleGearSection& in);

// --- Section 24: magic abilities -----------------------------------------------------------

struct SavedAbility
{
    uint16_t handle = 0;
    BaseObjectRecord base;
    int32_t kind = -1, spare = 0, active = 0;
    uint16_t caster = 0xFFFF;  // unit handle, none 0xFFFF
    int32_t casterWord = 0;
    int32_t host = -1;  // magic-object pool index, -1 none
    int32_t words[6] = {};  // owner, charges, start time, cleared, free word, maintained
    std::vector<uint16_t> lists[4];  // targets, world targets, static targets, new targets
    std::vector<uint16_t> objects;   // magic objects it made
    std::vector<uint16_t> units;     // units it made
    // Extension.
    int32_t projectileInFlight = 0;
    Z_Vector targetPoint;
    uint32_t serial = 0, fireCount = 0;
    uint16_t lastFireTarget = 0xFFFF;
};
struct SavedUnitAbilities
{
    uint16_t unit = 0;
    std::vector<int32_t> own, affecting;  // ability pool indices in list order
};
struct MagicAbilitiesSection
{
    std::vector<SavedAbility> abilities;
    // Extension: the pool's counters and free order, the units the
    // abilities made per player, and each unit's two ability lists.
    int32_t exact = 0;
    uint32_t serial = 0, stepTime = 0;
    std::vector<int32_t> freeOrder;
    std::vector<uint16_t> playerUnits[10];
    std::vector<SavedUnitAbilities> unitLists;
    // Extension version 2: the abilities of casters that were dying (not in
    // the section), with each caster's pool slot + 1 (0 none).
    std::vector<SavedAbility> held;
    std::vector<uint32_t> heldCasters;
};
void WriteMagicAbilitiesSection(SaveGameWriter& out);
bool ReadMagicAbilitiesSection(SaveGameReader& in, MagicAbilitiesSection& out);
void WriteMagicAbilitiesExtension(SaveGameWriter& out);
bool ReadMagicAbilitiesExtension(SaveGameReader& in, MagicAbilitiesSection& out);
void ApplyMagicAbilitiesSection(const MagicAbilitiesSection& in);

// --- Section 25: magic objects -------------------------------------------------------------

struct SavedMagicObject
{
    uint16_t handle = 0;
    BaseObjectRecord base;
    int32_t kind = 0;
    int32_t words[5] = {};  // free word, owner, real and game creation times, fade (float bits)
    int32_t tail[3] = {};   // spare word, alive, hit points
    int32_t abilities[2] = {-1, -1};  // magic-ability pool indices, -1 none
};
struct MagicObjectsSection
{
    std::vector<SavedMagicObject> objects;
    // Extension: the free list's order and the step time.
    int32_t exact = 0;
    std::vector<int32_t> freeOrder;
    uint32_t stepTime = 0;
};
void WriteMagicObjectsSection(SaveGameWriter& out);
bool ReadMagicObjectsSection(SaveGameReader& in, MagicObjectsSection& out);
void WriteMagicObjectsExtension(SaveGameWriter& out);
bool ReadMagicObjectsExtension(SaveGameReader& in, MagicObjectsSection& out);
void ApplyMagicObjectsSection(const MagicObjectsSection& in);

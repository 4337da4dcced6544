// The unit record of a saved game (version 102: fifteen blocks, each led by
// two markers) and the units section around it.
#pragma once

#include <cstdint>
#include <vector>

#include "UnitsAndBuildings/Order.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class OrderHandler;
class SaveGameReader;
class SaveGameWriter;
class Unit;

class UnitRecord
{
public:
    // What the reader keeps of a record.
    struct StagedUnitFields
    {
        int32_t kind = 0, owner = 0, health = 0, stamina = 0;
        Z_Vector position;
        Z_Quaternion rotation;
        int32_t invincible = 0;
        // The attachment: mode, bone, offset and the anchor's handle. Every
        // handle of the record is 0xFFFF for none.
        int32_t attachMode = 0, attachBone = 0;
        Z_Vector attachOffset;
        uint32_t attachAnchor = 0xFFFF;
        // The order stack from its base up, move callbacks restored.
        std::vector<Order> orders;
        // Block 5: the inside-a-building flag, the sight position and the
        // unit's state words.
        int32_t inBuilding = 0;
        Z_Vector sightPosition;
        int32_t warParty = -1, group = -1, group2 = -1, riding = 0, melee = 0, ranged = 0;
        uint32_t engageHandle = 0xFFFF;
        int32_t engageClass = -1, useRanged = 0;
        int32_t leashHandle = 0xFFFF, leashClass = -1, leashValid = 0, watchAfterMove = 0;
        Z_Quaternion drawOrient, prevOrient;
        // Block 8: unit links.
        uint32_t pairedWith = 0xFFFF, partner = 0xFFFF, mount = 0xFFFF, rider = 0xFFFF, claimedHorse = 0xFFFF,
                 herdLeader = 0xFFFF, pairedBy = 0xFFFF;
        Z_Vector anchorPos;
        // Block 9: the building worked at, the one the unit is in, its slot
        // and the world object it holds; the techniques.
        uint32_t slotBuilding = 0xFFFF, insideBuilding = 0xFFFF, worldObject = 0xFFFF;
        int32_t buildingSlot = -1;
        Z_BitArray techniques;
        // Block 10.
        uint32_t targetBuilding = 0xFFFF;
        int32_t acquireCountdown = 0;
        uint32_t water = 0, rice = 0;
        Z_Vector leashPos, engagePos;
        uint32_t region = 0xFFFF;
        // Block 15 (version 102).
        int32_t animation = -1, animationVariant = -1;
        float animationTime = 0.0f;
    };
    static void Write(SaveGameWriter& out, Unit& unit);
    // Reads and checks one record (versions 100 to 102).
    static bool Read(SaveGameReader& in, StagedUnitFields& out);
    // The order-handler record: the stack from its base up, move orders
    // carrying their callback's index.
    static void WriteOrders(SaveGameWriter& out, const OrderHandler& orders);
    static bool ReadOrders(SaveGameReader& in, std::vector<Order>* orders = nullptr);
    static void SetHealth(Unit& unit, int32_t health, int32_t stamina);
};

bool WriteUnitsSection(SaveGameWriter& out);
bool ReadUnitsSection(SaveGameReader& in);
bool WriteUnitsRecord(SaveGameWriter& out);
bool ReadUnitsRecord(SaveGameReader& in);
// Without the unit manager's own record the units come back from their
// records: in their slots, with their orders, state and links to one
// another; their links to buildings and world objects follow in
// RelinkUnitsToObjects.
bool ApplyUnitsSection();
void DiscardUnitsSection();
// After the buildings and world objects of the file are back: the units
// loaded from their manager's record find the ones they stand in or hold.
void RelinkUnitsToObjects();

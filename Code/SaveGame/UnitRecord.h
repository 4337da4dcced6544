// The unit record of a saved game (version 102: fifteen blocks, each led by
// two markers) and the units section around it.
#pragma once

#include <cstdint>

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
    };
    static void Write(SaveGameWriter& out, Unit& unit);
    // Reads and checks one record (versions 100 to 102).
    static bool Read(SaveGameReader& in, StagedUnitFields& out);
    // The order-handler record: the stack from its base up, move orders
    // carrying their callback's index.
    static void WriteOrders(SaveGameWriter& out, const OrderHandler& orders);
    static bool ReadOrders(SaveGameReader& in);
    static void SetHealth(Unit& unit, int32_t health, int32_t stamina);
};

bool WriteUnitsSection(SaveGameWriter& out);
bool ReadUnitsSection(SaveGameReader& in);
bool WriteUnitsRecord(SaveGameWriter& out);
bool ReadUnitsRecord(SaveGameReader& in);
bool ApplyUnitsSection();
void DiscardUnitsSection();

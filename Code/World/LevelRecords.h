// The fixed-size records of a level file's sections, laid out byte for byte as
// the file stores them (little-endian; the reader copies them unchanged).
// Bytes named m_Unread* belong to the record and are kept, but nothing in the
// game interprets them.
#pragma once

#include <cstdint>

#include "z_standard/Z_Quaternion.h"

// An orientation is four floats w, x, y, z; a position three floats x, y, z.

struct LevelPlayerSlot  // section S1, 72 bytes
{
    uint8_t m_Unread0[12];
    int32_t m_Player;  // 0..9
    int32_t m_Clan;    // row of the clan table
    int32_t m_Team;
    int32_t m_Computer;       // non-zero: computer-controlled
    int32_t m_Relations[10];  // 0 allied, 2 cease-fire only, other hostile
    uint8_t m_Unread68[4];
};

struct UnitPlacement  // section S2, 56 bytes
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;  // row of the unit table; -1 = nothing
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    int32_t m_Owner;
    uint8_t m_Unread48[8];
};

struct BuildingPlacement  // section S3, 56 bytes
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    int32_t m_Owner;
    uint32_t m_FirePercent;      // above 100 counts as 100
    uint32_t m_HitPointPercent;  // above 100 counts as 100
};

struct ObjectPlacement  // section S4, 56 bytes (64 in files before 0.67)
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;  // world-object kind; -1 = nothing
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    float m_Scale[3];
};

struct StaticPlacement  // section S5, 56 bytes (64 in files before 0.67)
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;  // static kind; above 70 = nothing
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    int32_t m_Values[3];
};

struct EffectPlacement  // section S6, 56 bytes
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    float m_ParticleFactor;  // above 0 replaces the particle system's factor
    uint8_t m_Unread48[8];
};

struct SoundEmitterPlacement  // section S7, 56 bytes
{
    uint8_t m_Unread0[16];
    float m_Position[3];
    int32_t m_SoundEvent;
    uint8_t m_Unread32[12];
    float m_Volume;  // negative: the event's own volume
    float m_Parameter1;
    float m_Parameter2;
};

struct WideStaticPlacement  // section S8, 64 bytes (72 in files before 0.67)
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    uint8_t m_Unread44[20];
};

struct ObjectPairPlacement  // section S9, 60 bytes (68 in files before 0.67)
{
    float m_Orientation[4];
    float m_Position[3];
    int32_t m_Kind;
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    float m_SecondPosition[3];
    uint8_t m_Unread56[4];
};

struct MapWaypointRecord  // section S10, 20 bytes
{
    int32_t m_NameIndex;
    float m_X;
    float m_Y;
    uint8_t m_Unread12[4];
    float m_Value;
};

struct AIMarkerRecord  // section S11, 24 bytes
{
    int32_t m_NameIndex;
    float m_Position[3];
    uint8_t m_Weight;
    uint8_t m_Unread17[3];
    float m_Value;
};

struct HorseMarkerRecord  // section S12, 40 bytes (28 or 32 in older files)
{
    int32_t m_MarkerType;
    uint8_t m_Unread4[4];
    int32_t m_NameIndex;
    float m_Position[3];
    float m_Value;
    int32_t m_HorseCount;
    int32_t m_Unread32[2];  // -1, -1 in records converted from older files
};

struct StartPosition  // section S14, 20 bytes
{
    float m_Position[3];
    uint8_t m_Unread12[8];
};

struct WaterPointRecord  // section S15, 20 bytes
{
    int32_t m_NameIndex;
    float m_Position[3];
    uint8_t m_Unread16[4];
};

struct LevelValuePair  // section S16, 8 bytes
{
    uint32_t m_Values[2];
};

struct LevelLightRecord  // section S17, 72 bytes
{
    uint32_t m_Diffuse;  // packed colours
    uint32_t m_Specular;
    uint32_t m_Ambient;
    float m_Position[3];
    float m_Direction[3];
    float m_Range;  // ambient light: its intensity
    float m_Attenuation[3];
    float m_Cone[2];
    int32_t m_Type;  // 1 point, 2 spot, 3 directional, 4 ambient
    int32_t m_LightSet;
    int32_t m_NameIndex;
};

struct ForestAlertPlacement  // section S18, 56 bytes
{
    uint8_t m_Unread0[16];
    float m_Position[3];
    int32_t m_Kind;
    uint8_t m_Unread32[8];
    int32_t m_NameIndex;
    int32_t m_Value;
    int32_t m_AlertRow;  // row of the forest-alert table
    uint8_t m_Unread52[4];
};

struct CameraWaypointRecord  // section S19, 28 bytes
{
    int32_t m_NameIndex;
    float m_Eye[3];
    float m_Target[3];
};

static_assert(sizeof(LevelPlayerSlot) == 72);
static_assert(sizeof(UnitPlacement) == 56);
static_assert(sizeof(BuildingPlacement) == 56);
static_assert(sizeof(ObjectPlacement) == 56);
static_assert(sizeof(StaticPlacement) == 56);
static_assert(sizeof(EffectPlacement) == 56);
static_assert(sizeof(SoundEmitterPlacement) == 56);
static_assert(sizeof(WideStaticPlacement) == 64);
static_assert(sizeof(ObjectPairPlacement) == 60);
static_assert(sizeof(MapWaypointRecord) == 20);
static_assert(sizeof(AIMarkerRecord) == 24);
static_assert(sizeof(HorseMarkerRecord) == 40);
static_assert(sizeof(StartPosition) == 20);
static_assert(sizeof(WaterPointRecord) == 20);
static_assert(sizeof(LevelValuePair) == 8);
static_assert(sizeof(LevelLightRecord) == 72);
static_assert(sizeof(ForestAlertPlacement) == 56);
static_assert(sizeof(CameraWaypointRecord) == 28);

// A placement record's orientation (w, x, y, z); one of no length (or not a
// number) faces along x.
inline Z_Quaternion PlacementOrientation(const float wxyz[4])
{
    Z_Quaternion q = Z_Quaternion::FromWXYZ(wxyz[0], wxyz[1], wxyz[2], wxyz[3]);
    const float length = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(length > 0.0f) || length != length)
        q.SetIdentity();
    return q;
}

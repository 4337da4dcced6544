// The model writer's binary side: descriptions of every model file kind and
// the functions that turn them into the bytes the readers of COMMON/models
// accept, for every version those readers know.
//
// Descriptions are plain values; anything a version does not carry is simply
// not written. Writers never validate beyond what they need to produce a file:
// tests use them to build damaged files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

// --- Animation data ------------------------------------------------------------

struct AnimTrackDesc
{
    std::vector<float> times;
    std::vector<Z_Vector> positions;      // empty or one per time
    std::vector<Z_Quaternion> rotations;  // empty or one per time
};

struct AnimClipDesc
{
    std::string name;
    float duration = 1.0f;
    std::vector<AnimTrackDesc> tracks;  // one per bone; missing ones are written empty
};

struct AnimBoneDesc
{
    std::string name;
    uint32_t flags = 0;
    int32_t parent = -1;
    uint32_t markerWord = 0;
    uint32_t reserved = 0;
    Z_Vector basePosition;
    Z_Vector baseVector;
    Z_Quaternion orientation;
};

struct AnimDataDesc
{
    uint32_t version = 101;
    uint32_t rootBone = 0;
    std::vector<uint32_t> ids;
    std::vector<AnimBoneDesc> bones;
    std::vector<AnimClipDesc> clips;
    // Names in the 8-bit string record form instead of the 16-bit one.
    bool narrowStrings = false;
};

std::vector<uint8_t> WriteAnimationData(const AnimDataDesc& d);
// The bone's rest position in model space: its base position plus those of
// its parents (rest poses carry no rotation).
Z_Vector AnimRestPosition(const AnimDataDesc& d, uint32_t bone);

// --- Mesh -----------------------------------------------------------------------

struct MeshFrameDesc
{
    std::vector<Z_Vector> positions;   // animatedPositionCount entries when flag bit 0
    std::vector<Z_Vector> normals;     // bit 1
    std::vector<Z_Color> colors;       // bit 2
    std::vector<Z_Vector2> texCoords;  // bit 3
};

struct MeshAnimDesc
{
    std::string name;
    uint32_t flags = 0;
    float duration = 1.0f;
    std::vector<float> keyTimes;        // one per frame
    std::vector<MeshFrameDesc> frames;  // frame 0 first
};

struct MeshDesc
{
    uint32_t version = 1;
    std::string name;
    std::string material;
    uint32_t vertexCount = 0;
    std::vector<Z_Vector> positions;
    std::vector<Z_Vector> normals;
    std::vector<Z_Color> colors;
    std::vector<Z_Vector2> texCoords;
    uint32_t animatedPositionCount = 0;
    uint32_t animatedNormalCount = 0;
    uint32_t animatedColorCount = 0;
    uint32_t animatedTexCoordCount = 0;
    std::vector<uint16_t> indices;  // three per triangle
    // Per vertex, the index into each table that exists.
    std::vector<uint32_t> positionIndex;
    std::vector<uint32_t> normalIndex;
    std::vector<uint32_t> colorIndex;
    std::vector<uint32_t> texCoordIndex;
    std::vector<MeshAnimDesc> animations;
};

// The groups (vertices per distinct value, listed value by value) are
// derived from the per-vertex indices.
std::vector<uint8_t> WriteMesh(const MeshDesc& d);

// --- Auxiliary (skin) data ---------------------------------------------------

struct AuxBindingDesc
{
    uint32_t firstInfluence = 0;
    uint32_t influenceCount = 0;
};

struct AuxInfluenceDesc
{
    uint32_t bone = 0;
    float weight = 1.0f;
};

struct AuxDesc
{
    uint32_t version = 1;
    std::vector<AuxBindingDesc> bindings;
    std::vector<AuxInfluenceDesc> influences;
    std::vector<Z_Vector> pivots;
};

std::vector<uint8_t> WriteAux(const AuxDesc& d);

// --- Model descriptor ------------------------------------------------------------

struct BitSetDesc
{
    bool present = false;
    uint32_t bitCount = 0;
    std::vector<uint32_t> bits;
};

struct EntryDesc
{
    uint32_t version = 100;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t skeletonClip = 0xFFFFFFFFu;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t meshAnimation = 0xFFFFFFFFu;
    uint32_t weight = 1;
    std::vector<uint32_t> events;
    std::vector<uint32_t> markers;
    BitSetDesc children;
    BitSetDesc effects;
    BitSetDesc reservedSet1;
    BitSetDesc reservedSet2;
};

struct StateDesc
{
    uint32_t version = 100;
    uint32_t value1 = 0xFFFFFFFFu;
    uint32_t value2 = 0xFFFFFFFFu;
    uint32_t totalWeight = 0;  // written as the sum of the entry weights when 0
    uint32_t flags = 0;        // bit 0 loop, bit 1 random entry
    std::vector<EntryDesc> entries;
};

struct EventDesc
{
    uint32_t version = 101;
    uint32_t reserved[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float time = 0.0f;
    // The command record (u32 command index, argument bytes); the descriptor
    // writer places it in the command block and fills size and offset.
    std::vector<uint8_t> command;
    uint32_t reportFlag = 1;  // version 101
    // Set to write size and offset as given instead of placing the command.
    bool rawPlacement = false;
    uint32_t size = 0;
    uint32_t offset = 0;
};

struct MarkerDesc
{
    uint32_t version = 100;
    uint32_t reserved[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::string name;
    uint32_t id = 0;
    float time = 0.0f;
};

struct ChildDesc
{
    uint32_t version = 103;
    std::string model;
    // reserved, parent kind, parent bone, reserved, child kind, child bone,
    // initial state, reserved.
    uint32_t binding[8] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t reserved = 0;
    uint32_t independent = 0;   // 102, 103
    uint32_t randomStream = 0;  // 103
    BitSetDesc variants;
    BitSetDesc groups;                  // 101 on
    std::vector<uint32_t> groupValues;  // 101 on
};

struct EffectDesc
{
    uint32_t version = 100;
    std::string file;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t kind = 0;  // 0 model transform, 1 bone
    uint32_t bone = 0xFFFFFFFFu;
    uint32_t reserved2 = 0;
    BitSetDesc variants;
    BitSetDesc groups;
    std::vector<uint32_t> values;
};

struct PointDesc
{
    uint32_t version = 100;
    uint32_t kind = 0xFFFFFFFFu;  // 1 follows a bone
    uint32_t bone = 0xFFFFFFFFu;
    uint32_t reserved = 0xFFFFFFFFu;
    uint32_t follow = 0;
    Z_Vector halfExtents;
    Z_Vector centre;
    Z_Quaternion rotation;
};

struct TextureSetDesc
{
    uint32_t version = 100;
    std::vector<uint32_t> ids;
    std::vector<std::string> names;
};

struct VariantDesc
{
    std::string mesh;
    std::string aux;
};

struct DescriptorDesc
{
    uint32_t version = 302;
    uint32_t animationGroup = 0xFFFFFFFFu;
    std::string name;
    // Raw bytes of the optional string table (empty: size 0), and the id list.
    std::vector<uint8_t> stringTable;
    std::vector<uint32_t> idList;
    std::vector<std::string> animationData;
    std::vector<VariantDesc> variants;
    std::vector<StateDesc> states;
    std::vector<ChildDesc> children;
    std::vector<EffectDesc> effects;  // written only by version 302
    uint32_t reservedWord1 = 0;
    uint32_t reservedWord2 = 0;
    uint32_t childGroupCount = 0;  // 301, 302
    // Attachment points by group; the table is written with this many groups.
    std::vector<std::vector<PointDesc>> pointGroups;
    uint32_t pointTableVersion = 100;
    std::vector<int32_t> variantMap;
    std::vector<MarkerDesc> markers;
    std::vector<EventDesc> events;
    // Extra bytes appended to the command block after the placed commands.
    std::vector<uint8_t> extraCommandBytes;
    // Overrides of header words (for damaged files): effect count and
    // command-block size as written when set.
    bool forceEffectCount = false;
    uint32_t effectCountWord = 0;
    bool forceCommandSize = false;
    uint32_t commandSizeWord = 0;
    std::vector<TextureSetDesc> textureSets;
};

std::vector<uint8_t> WriteDescriptor(const DescriptorDesc& d);

// A command record: u32 command index followed by the argument words.
std::vector<uint8_t> MakeCommandRecord(uint32_t command, const std::vector<uint32_t>& argumentWords);

// Writes bytes to a host path; false when it cannot be written.
bool WriteBytesToFile(const std::vector<uint8_t>& bytes, const std::string& hostPath);

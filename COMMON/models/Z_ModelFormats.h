// The constants of the model file formats: versions, record sizes and the
// fixed maxima the readers enforce. The readers in this module and the model
// writer in Tools/ both include this header, so the two cannot drift apart.
//
// Every format is little-endian and begins with a u32 version word. A
// "string" is the engine's string record (u8 narrow flag, u32 length counting
// the terminator, the characters).
#pragma once

#include <cstdint>

namespace ModelFormat {

// --- Common record sizes (bytes) ----------------------------------------------
constexpr uint32_t kVectorBytes = 12;      // x, y, z f32
constexpr uint32_t kQuaternionBytes = 16;  // w, x, y, z f32
constexpr uint32_t kColorBytes = 20;       // r, g, b, a f32, packed 0xAARRGGBB
constexpr uint32_t kTexCoordBytes = 8;     // u, v f32
constexpr uint32_t kMinStringBytes = 5;    // flag and length of an empty string

// The largest model file of any kind the readers take. A file that does not
// fit the caller's buffer is read whole into memory, so this also bounds what
// opening one costs.
constexpr uint32_t kModelFileMaxBytes = 16u * 1024u * 1024u;

// --- Animation data file ----------------------------------------------------------
constexpr uint32_t kAnimationDataVersion = 101;
// Clips one file may hold: each clip's record costs far more memory than the
// nine bytes an empty clip takes in the file.
constexpr uint32_t kAnimationMaxClips = 1024;
constexpr uint32_t kAnimationRootBone = 0;
// version, bone count, id count, clip count, root bone.
constexpr uint32_t kAnimationHeaderBytes = 20;
// Per bone: base position, base vector, orientation.
constexpr uint32_t kAnimationBoneArrayBytes = kVectorBytes * 2 + kQuaternionBytes;
// Per bone record: string name, flags, parent, marker word, reserved.
constexpr uint32_t kAnimationBoneRecordMinBytes = kMinStringBytes + 16;
// Per track: key count, has positions, has rotations.
constexpr uint32_t kAnimationTrackHeaderBytes = 12;
// Per clip: string name and duration, before its tracks.
constexpr uint32_t kAnimationClipMinBytes = kMinStringBytes + 4;

// --- Mesh file ----------------------------------------------------------------------
constexpr uint32_t kMeshVersion = 1;
// Indices are 16-bit, so no triangle can reach a vertex beyond this count.
constexpr uint32_t kMeshMaxVertices = 65536;
// Mesh animation flag bits: component c (0 positions, 1 normals, 2 colours,
// 3 texture coordinates) is animated (bit c), interpolated (bit 8 + c), or
// uses the animation's frame-0 array in place of the mesh table (bit 16 + c).
constexpr uint32_t kMeshComponentCount = 4;
constexpr uint32_t kMeshAnimatedBit = 0;
constexpr uint32_t kMeshInterpolatedBit = 8;
constexpr uint32_t kMeshFrameZeroBit = 16;
constexpr uint32_t kMeshFlagAnimatePositions = 1u << 0;
constexpr uint32_t kMeshFlagAnimateNormals = 1u << 1;
constexpr uint32_t kMeshFlagAnimateColors = 1u << 2;
constexpr uint32_t kMeshFlagAnimateTexCoords = 1u << 3;
constexpr uint32_t kMeshFlagInterpolateTexCoords = 1u << 11;
// Per animation: string name, frame count, flags, duration.
constexpr uint32_t kMeshAnimationMinBytes = kMinStringBytes + 12;
// Animations one mesh may hold (each record is larger in memory than its
// seventeen-byte minimum in the file).
constexpr uint32_t kMeshMaxAnimations = 1024;

// --- Auxiliary (skin) data file -------------------------------------------------
constexpr uint32_t kAuxVersion = 1;
constexpr uint32_t kAuxBindingBytes = 8;    // u32 first influence, u32 influence count
constexpr uint32_t kAuxInfluenceBytes = 8;  // u32 bone, f32 weight
constexpr uint32_t kAuxPivotBytes = kVectorBytes;

// --- Model descriptor file ------------------------------------------------------
constexpr uint32_t kDescriptorVersion300 = 300;
constexpr uint32_t kDescriptorVersion301 = 301;
constexpr uint32_t kDescriptorVersion302 = 302;
constexpr uint32_t kDescriptorHeaderWords300 = 12;
constexpr uint32_t kDescriptorHeaderWords301 = 13;
// The scratch buffer of the descriptor cache: files up to this size are
// parsed from memory.
constexpr uint32_t kDescriptorScratchBytes = 61440;
// Animation-data names, variants and texture sets one descriptor may list:
// each is a handful in any model, and each costs several times its smallest
// form in the file.
constexpr uint32_t kDescriptorMaxListLength = 1024;
constexpr uint32_t kTextureSetVersion = 100;
constexpr uint32_t kTextureSetMinBytes = 12;
constexpr uint32_t kVariantMinBytes = kMinStringBytes * 2;

// Animation states, entries, events and markers.
constexpr uint32_t kAnimationStateVersion = 100;
constexpr uint32_t kAnimationStateMinBytes = 24;
constexpr uint32_t kAnimationEntryVersion = 100;
// Six words, the event and marker counts (no indices) and four presence
// words.
constexpr uint32_t kAnimationEntryMinBytes = 48;
constexpr uint32_t kAnimationEventVersion100 = 100;
constexpr uint32_t kAnimationEventVersion101 = 101;
constexpr uint32_t kAnimationEventBytes100 = 32;  // version word included
constexpr uint32_t kAnimationEventBytes101 = 36;
constexpr uint32_t kAnimationMarkerVersion = 100;
constexpr uint32_t kAnimationMarkerMinBytes = 16 + kMinStringBytes + 8;
// A command record starts with its u32 command index.
constexpr uint32_t kCommandIndexBytes = 4;

// Child-model and effect attachments.
constexpr uint32_t kChildVersion100 = 100;
constexpr uint32_t kChildVersion101 = 101;
constexpr uint32_t kChildVersion102 = 102;
constexpr uint32_t kChildVersion103 = 103;
constexpr uint32_t kChildBindingWords = 8;
// Version, name, eight binding words, reserved word, variant presence word.
constexpr uint32_t kChildMinBytes = 4 + kMinStringBytes + kChildBindingWords * 4 + 4 + 4;
constexpr uint32_t kEffectVersion = 100;
// Version, name, four words, two presence words, value count.
constexpr uint32_t kEffectMinBytes = 4 + kMinStringBytes + 16 + 8 + 4;

// Attachment points.
constexpr uint32_t kAttachmentTableVersion = 100;
constexpr uint32_t kAttachmentPointVersion = 100;
constexpr uint32_t kAttachmentPointBytes = 56;
// Groups one table may hold (game code asks for a handful by number); each
// costs a list in memory for its four-byte count in the file.
constexpr uint32_t kAttachmentMaxGroups = 1024;

}  // namespace ModelFormat

// A material: four lighting colours with their colour sources, a
// texture-factor colour and eight texture stages, each a texture handle with
// two packed words of texture-stage states.
#pragma once
#include <cstdint>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_String.h"

// Packed stage words.
//   colour word: 0-4 COLOROP, 5-9 ALPHAOP, 10-15 COLORARG1, 16-21 COLORARG2,
//                22-23 MINFILTER, 24-25 MAGFILTER, 26-27 MIPFILTER, 28-30 ADDRESS
//   alpha word:  0-4 ALPHAARG1, 5-9 ALPHAARG2, 10-11 coordinate generation,
//                12-15 coordinate set
constexpr uint32_t MAT_UNTEXTURED_COLOR = 0x36810044u;
constexpr uint32_t MAT_TEXTURED0_COLOR = 0x36800884u;
constexpr uint32_t MAT_TEXTURED0_ALPHA = 0x00000002u;
constexpr uint32_t MAT_EXTRA_VOODOO_COLOR = 0x16810884u;
constexpr uint32_t MAT_EXTRA_COLOR = 0x16810885u;

inline uint32_t MatUntexturedAlpha(uint32_t stage) { return (stage << 12) | 0x20u; }
inline uint32_t MatExtraAlpha(uint32_t stage) { return (stage << 12) | 0x22u; }

// The fields of the packed words.
inline uint32_t MatColorOp(uint32_t c) { return c & 0x1F; }
inline uint32_t MatAlphaOp(uint32_t c) { return (c >> 5) & 0x1F; }
inline uint32_t MatColorArg1(uint32_t c) { return (c >> 10) & 0x3F; }
inline uint32_t MatColorArg2(uint32_t c) { return (c >> 16) & 0x3F; }
inline uint32_t MatMinFilter(uint32_t c) { return (c >> 22) & 3; }
inline uint32_t MatMagFilter(uint32_t c) { return (c >> 24) & 3; }
inline uint32_t MatMipFilter(uint32_t c) { return (c >> 26) & 3; }
inline uint32_t MatAddress(uint32_t c) { return (c >> 28) & 7; }
inline uint32_t MatAlphaArg1(uint32_t a) { return a & 0x1F; }
inline uint32_t MatAlphaArg2(uint32_t a) { return (a >> 5) & 0x1F; }
inline uint32_t MatTexGen(uint32_t a) { return (a >> 10) & 3; }
inline uint32_t MatTexSet(uint32_t a) { return (a >> 12) & 0xF; }

struct Z_MaterialStage {
    uint32_t texture;  // texture-manager handle or 0
    uint32_t colorWord;
    uint32_t alphaWord;
};

class Z_Material {
public:
    Z_Material();
    ~Z_Material();
    Z_Material(const Z_Material&) = delete;
    Z_Material& operator=(const Z_Material&) = delete;

    // The defaults; textures the material loaded are given back.
    void Reset();
    void ClearStages();
    // Reads a ".mat" file (disk first, then the mounted archives). A file
    // that cannot be read whole leaves the material at its defaults.
    void Load(const Z_String& path);
    // Reads ".mat" bytes; 1 when the whole record was read, else 0 and the
    // defaults (the name is left as it was).
    int LoadFromMemory(const uint8_t* data, uint32_t size);
    void SetStageTextureHandle(uint32_t texture, uint32_t stage);
    uint32_t GetStageTexture(uint32_t stage) const { return stage < 8 ? stages[stage].texture : 0; }
    void SetTexture(uint32_t texture);
    int SetStageTexture(uint32_t stage, uint32_t texture);
    void SetTwoTextures(uint32_t first, uint32_t second);
    int IsEqual(const Z_Material& other) const;

    Z_MaterialStage stages[8];
    Z_String name;
    uint32_t changed;
    uint32_t ambientSource;
    uint32_t diffuseSource;
    uint32_t emissiveSource;
    uint32_t specularSource;
    Z_Color ambient;
    Z_Color diffuse;
    Z_Color emissive;
    Z_Color specular;
    float power;
    uint32_t stageMask;
    Z_Color textureFactor;
    // Textures the material loaded itself (from its file): given back when
    // the material is reset or released.
    uint32_t owned[9];
    uint32_t ownedCount;
};

// The most bytes a ".mat" file may have; larger files are refused.
constexpr uint32_t MAT_MAX_FILE_SIZE = 1u << 20;
// The most characters a string in a ".mat" file may have.
constexpr uint32_t MAT_MAX_STRING = 1024;

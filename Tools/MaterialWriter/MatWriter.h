// Writes material files (".mat"), every version the material reader knows
// (1 to 6), from a description.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MatWriterStage {
    uint32_t colorWord = 0x36810044u;
    uint32_t alphaWord = 0x20u;
    std::string texture;  // written when the stage's mask bit is set (versions 5, 6)
};

struct MatDescription {
    uint32_t version = 6;
    std::string name;              // stored name (".mat" included)
    uint32_t textureFactor = 0xFFFFFFFFu;  // version 6
    uint32_t diffuse = 0xFFFFFFFFu;
    uint32_t ambient = 0xFFFFFFFFu;
    uint32_t specular = 0x00000000u;
    uint32_t emissive = 0xFF000000u;
    float power = 0.0f;
    // Versions 1, 2, 4.
    uint32_t minFilter = 2, magFilter = 2;
    std::string texture;           // a stage-0 texture when not empty
    uint32_t address = 3;          // versions 2, 4
    uint32_t reserved = 0;
    // Versions 4, 5, 6.
    uint32_t diffuseSource = 1, ambientSource = 1, specularSource = 2, emissiveSource = 0;
    // Versions 5, 6.
    uint32_t stageMask = 0;
    MatWriterStage stages[8];
    bool wideStrings = false;      // 16-bit string records instead of 8-bit
};

// The file's bytes.
std::vector<uint8_t> MatWrite(const MatDescription& d);
// Writes the file; false when it cannot be written.
bool MatWriteFile(const MatDescription& d, const std::string& path);
// Reads a text description ("key value" lines; see the tool's usage);
// false with a message on a bad line.
bool MatParseText(const std::string& text, MatDescription& out, std::string& error);

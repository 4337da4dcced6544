// Writes particle-system files of every version the reader knows (7 to 15)
// from a description, for test fixtures and for the game's own effects.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "models/ParticleFormat.h"

struct ParticleWriterEvent {
    float time = 0.0f;
    uint32_t dataOffset = 0;
    uint32_t value = 0;
    std::string name;
};

struct ParticleWriterEmitter {
    ParticleFormat::EmitterBlock block;
    bool hasName = true;
    std::string name;
    bool hasType = true;
    std::string type;
    std::vector<float> path;  // x, y, z per point
    std::vector<ParticleWriterEvent> events;  // version 9 and later
    float startDelay = 0.0f;                  // version 10 and later
    uint32_t sequential = 0;
    float sequentialStep = 0.0f;
    uint32_t directionMode = 0;  // version 12 and later
    uint32_t flatShape = 0;      // version 15 and later
};

struct ParticleWriterLink {
    uint32_t key = 0;
    std::string name;
};

struct ParticleWriterType {
    ParticleFormat::TypeBlock block;
    bool hasName = true;
    std::string name;
    std::string uvAnimation;  // written when not empty
    uint32_t stopOnChange = 0;                // version 8 and later
    ParticleFormat::TypeBlock2 block2;        // version 10 and later
    uint32_t newRotationOnChange = 1;         // version 11 and later
    // Up to version 10 only the first key-0 link of each list is stored.
    std::vector<ParticleWriterLink> transformLinks;
    std::vector<ParticleWriterLink> spawnLinks;
};

struct ParticleDescription {
    uint32_t version = ParticleFormat::kLayoutVersion;
    float orientationAngle = 0.0f;  // versions below 14
    float orientationAxis[3] = {0.0f, 0.0f, 1.0f};
    float spinSpeed = 0.0f;
    float spinAxis[3] = {0.0f, 0.0f, 1.0f};
    uint32_t capacity = 32;
    float cullRadius = 1.0f;
    float cullCentre[3] = {0.0f, 0.0f, 0.0f};
    std::vector<ParticleWriterEmitter> primary;
    std::vector<ParticleWriterEmitter> secondary;
    std::vector<ParticleWriterType> types;
    std::vector<uint8_t> eventData;  // version 9 and later
};

std::vector<uint8_t> ParticleWrite(const ParticleDescription& d);
bool ParticleWriteFile(const ParticleDescription& d, const std::string& path);
// Reads a text description (see the tool's usage); false with a message
// naming the line.
bool ParticleParseText(const std::string& text, ParticleDescription& d, std::string& error);

/*
 * Builds the bytes of a material file from a description, and fills such a description from text
 * lines. MatParseText checks the text line by line and the version last. MatWrite appends the
 * fields to one byte vector in the fixed order of the chosen version, through U32, F32 and String.
 * MatWriteFile takes those bytes to disk. No state is kept between calls; everything travels in
 * the description the caller passes.
 */
#include "Tools/MaterialWriter/MatWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

void U32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x36810044 goes out as 44 00 81 36.
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}

void F32(std::vector<uint8_t>& out, float f)
{
    // The bits are copied, not converted: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
    uint32_t v;
    memcpy(&v, &f, 4);
    U32(out, v);
}

// The string record: u8 narrow flag, u32 length counting the terminator, the characters.
void String(std::vector<uint8_t>& out, const std::string& s, bool wide)
{
    out.push_back(wide ? 0 : 1);
    // An empty string has length 0 and no terminator, while a narrow "ab" is 01, 03 00 00 00, 61
    // 62 00.
    if (s.empty()) {
        U32(out, 0);
        return;
    }
    // Counts characters, not bytes: a wide "ab" also says 3 but is followed by six bytes.
    U32(out, (uint32_t)s.size() + 1);
    for (char c : s) {
        out.push_back((uint8_t)c);
        if (wide)
            out.push_back(0);
    }
    out.push_back(0);
    if (wide)
        out.push_back(0);
}

}  // namespace

std::vector<uint8_t> MatWrite(const MatDescription& d)
{
    std::vector<uint8_t> out;
    U32(out, d.version);
    const bool wide = d.wideStrings;
    // Version 3 and numbers outside 1 to 6 match neither branch, so their output is the version
    // word alone.
    if (d.version == 1 || d.version == 2 || d.version == 4) {
        String(out, d.name, wide);
        U32(out, d.diffuse);
        U32(out, d.ambient);
        U32(out, d.specular);
        U32(out, d.emissive);
        F32(out, d.power);
        U32(out, d.minFilter);
        U32(out, d.magFilter);
        U32(out, d.texture.empty() ? 0 : 1);
        if (!d.texture.empty())
            String(out, d.texture, wide);
        if (d.version != 1) {
            U32(out, d.address);
            U32(out, d.reserved);
        }
        if (d.version == 4) {
            U32(out, d.diffuseSource);
            U32(out, d.ambientSource);
            U32(out, d.specularSource);
            U32(out, d.emissiveSource);
        }
    } else if (d.version == 5 || d.version == 6) {
        String(out, d.name, wide);
        // The fields carry no tags, so their order is the format: one word moved or added here
        // shifts all that follows.
        if (d.version == 6)
            U32(out, d.textureFactor);
        U32(out, d.diffuse);
        U32(out, d.ambient);
        U32(out, d.specular);
        U32(out, d.emissive);
        F32(out, d.power);
        U32(out, d.diffuseSource);
        U32(out, d.ambientSource);
        U32(out, d.specularSource);
        U32(out, d.emissiveSource);
        U32(out, d.stageMask);
        for (int n = 0; n < 8; ++n) {
            U32(out, d.stages[n].colorWord);
            U32(out, d.stages[n].alphaWord);
            // A texture whose bit is clear is left out, and a set bit with an empty texture still
            // writes a record of length 0.
            if (d.stageMask & (1u << n))
                String(out, d.stages[n].texture, wide);
        }
    }
    return out;
}

bool MatWriteFile(const MatDescription& d, const std::string& path)
{
    std::vector<uint8_t> bytes = MatWrite(d);
    // The target is replaced only by the rename of a complete file, so a failed write leaves an
    // older file at path as it was.
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs after a short write too; its result counts because
    // buffered bytes may fail only here.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        remove(temp.c_str());
        return false;
    }
    return true;
}

// Fields without a line keep what d held on entry. On failure the lines before the bad one stay
// applied.
bool MatParseText(const std::string& text, MatDescription& d, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Base 0 takes decimal, 0x hexadecimal and, after a leading 0, octal: "010" is 8. The whole
    // word must be used up, so "12k" is refused.
    auto number = [](const std::string& s, uint32_t& v) {
        char* end = nullptr;
        unsigned long x = strtoul(s.c_str(), &end, 0);
        if (s.empty() || *end || x > 0xFFFFFFFFul)
            return false;
        v = (uint32_t)x;
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#')
            continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        auto bad = [&](const char* why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        uint32_t v = 0;
        if (key == "name" || key == "texture") {
            if (args.size() != 1)
                return bad("one word expected");
            (key == "name" ? d.name : d.texture) = args[0];
        } else if (key == "wide") {
            d.wideStrings = true;
        } else if (key == "power") {
            char* end = nullptr;
            const float power = args.size() == 1 ? strtof(args[0].c_str(), &end) : 0.0f;
            // The count is tested first because end is still null without a single argument.
            // strtof accepts "inf" and "nan", hence isfinite.
            if (args.size() != 1 || end == args[0].c_str() || *end || !std::isfinite(power))
                return bad("one number expected");
            d.power = power;
        } else if (key == "stage") {
            uint32_t n, c, a;
            if (args.size() < 3 || args.size() > 4 || !number(args[0], n) || n > 7 || !number(args[1], c) ||
                !number(args[2], a))
                return bad("stage: index 0..7, colour word, alpha word [texture]");
            d.stages[n].colorWord = c;
            d.stages[n].alphaWord = a;
            if (args.size() == 4) {
                d.stages[n].texture = args[3];
                // A later stagemask line replaces the whole mask: stage 1 with a texture gives 2,
                // and "stagemask 1" after it leaves 1.
                d.stageMask |= 1u << n;
            }
        } else {
            uint32_t* field = nullptr;
            if (key == "version") field = &d.version;
            else if (key == "texturefactor") field = &d.textureFactor;
            else if (key == "diffuse") field = &d.diffuse;
            else if (key == "ambient") field = &d.ambient;
            else if (key == "specular") field = &d.specular;
            else if (key == "emissive") field = &d.emissive;
            else if (key == "minfilter") field = &d.minFilter;
            else if (key == "magfilter") field = &d.magFilter;
            else if (key == "address") field = &d.address;
            else if (key == "diffusesource") field = &d.diffuseSource;
            else if (key == "ambientsource") field = &d.ambientSource;
            else if (key == "specularsource") field = &d.specularSource;
            else if (key == "emissivesource") field = &d.emissiveSource;
            else if (key == "stagemask") field = &d.stageMask;
            if (!field)
                return bad("unknown key");
            if (args.size() != 1 || !number(args[0], v))
                return bad("one number expected");
            *field = v;
        }
    }
    // Checked after the last line, since the version line may stand anywhere or be absent.
    if (d.version < 1 || d.version > 6)
        return error = "version must be 1 to 6", false;
    return true;
}

/*
 * Turns a particle-system description into the bytes of an effect file, and can fill such a
 * description from a small text language. ParticleWrite goes through it once: header, both emitter
 * lists, types, then event data. The file has no tags or offsets, so the order of the writes is
 * the format, and the version tests must agree with the reader's at the same points. Fields that
 * the chosen version lacks are left out without an error. ParticleWriteFile stores the result;
 * ParticleParseText only fills the description, and is the one place here that checks the version.
 */
#include "Tools/ParticleWriter/ParticleWriter.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "models/Z_ModelBytes.h"

using namespace ParticleFormat;

namespace {

void OptionalString(ModelByteWriter& w, bool present, const std::string& text)
{
    w.U32(present ? 1 : 0);
    if (present)
        w.String(text);
}

void WriteEmitter(ModelByteWriter& w, uint32_t version, const ParticleWriterEmitter& e)
{
    // The block goes out as its memory image, so the layout of EmitterBlock is the file layout for
    // every version. Changing a field there changes the files.
    w.Raw(&e.block, sizeof(e.block));
    OptionalString(w, e.hasName, e.name);
    OptionalString(w, e.hasType, e.type);
    // Only whole points count: seven floats give a count of 2, and the loop stops after index 5,
    // so count and data agree.
    w.U32(static_cast<uint32_t>(e.path.size() / 3));
    for (size_t i = 0; i + 2 < e.path.size(); i += 3) {
        w.F32(e.path[i]);
        w.F32(e.path[i + 1]);
        w.F32(e.path[i + 2]);
    }
    // From here the record grows with the version. Each gate adds fields after the earlier ones,
    // so a version 12 emitter carries events, delays and the direction mode but no flat-shape
    // word.
    if (version >= kEventsVersion) {
        w.U32(static_cast<uint32_t>(e.events.size()));
        for (const ParticleWriterEvent& event : e.events) {
            w.F32(event.time);
            w.U32(event.dataOffset);
            w.U32(event.value);
            w.String(event.name);
        }
    }
    if (version >= kDelayVersion) {
        w.F32(e.startDelay);
        w.U32(e.sequential);
        w.F32(e.sequentialStep);
    }
    if (version >= kDirectionModeVersion)
        w.U32(e.directionMode);
    if (version >= kFlatShapeVersion)
        w.U32(e.flatShape);
}

void WriteLinks(ModelByteWriter& w, const std::vector<ParticleWriterLink>& links)
{
    w.U32(static_cast<uint32_t>(links.size()));
    for (const ParticleWriterLink& link : links) {
        w.U32(link.key);
        w.String(link.name);
    }
}

void WriteType(ModelByteWriter& w, uint32_t version, const ParticleWriterType& t)
{
    w.Raw(&t.block, sizeof(t.block));
    OptionalString(w, t.hasName, t.name);
    if (version <= kOldLinksLastVersion) {
        // These layouts hold one optional name per kind of link and no key, so further links and
        // all keys are dropped. The emptiness test in the last argument keeps [0] off an empty
        // list.
        OptionalString(w, !t.transformLinks.empty(), t.transformLinks.empty() ? "" : t.transformLinks[0].name);
        OptionalString(w, !t.spawnLinks.empty(), t.spawnLinks.empty() ? "" : t.spawnLinks[0].name);
    }
    if (version <= kDiscardedNameLastVersion)
        OptionalString(w, true, "unused");
    OptionalString(w, !t.uvAnimation.empty(), t.uvAnimation);
    if (version >= kStopOnChangeVersion)
        w.U32(t.stopOnChange);
    if (version >= kDelayVersion)
        w.Raw(&t.block2, sizeof(t.block2));
    if (version >= kLinkListsVersion) {
        // From this layout on, the links are counted lists with keys, placed after block2 rather
        // than before the animation name.
        w.U32(t.newRotationOnChange);
        WriteLinks(w, t.transformLinks);
        WriteLinks(w, t.spawnLinks);
    }
}

}  // namespace

std::vector<uint8_t> ParticleWrite(const ParticleDescription& d)
{
    ModelByteWriter w;
    // The version comes first because it decides how the rest is laid out. From version 14 on,
    // these two words take 8 bytes and the fixed body 36, so the primary emitter count starts at
    // byte 44.
    w.U32(d.version);
    w.U32(kMagic);
    if (d.version < kNoOrientationVersion) {
        w.F32(d.orientationAngle);
        for (float f : d.orientationAxis)
            w.F32(f);
    }
    w.F32(d.spinSpeed);
    for (float f : d.spinAxis)
        w.F32(f);
    w.U32(d.capacity);
    w.F32(d.cullRadius);
    for (float f : d.cullCentre)
        w.F32(f);
    for (const auto* list : {&d.primary, &d.secondary}) {
        w.U32(static_cast<uint32_t>(list->size()));
        for (const ParticleWriterEmitter& e : *list)
            WriteEmitter(w, d.version, e);
    }
    w.U32(static_cast<uint32_t>(d.types.size()));
    for (const ParticleWriterType& t : d.types)
        WriteType(w, d.version, t);
    if (d.version >= kEventsVersion) {
        w.U32(static_cast<uint32_t>(d.eventData.size()));
        if (!d.eventData.empty())
            w.Raw(d.eventData.data(), d.eventData.size());
    }
    return w.bytes;
}

bool ParticleWriteFile(const ParticleDescription& d, const std::string& path)
{
    const std::vector<uint8_t> bytes = ParticleWrite(d);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only when they are flushed.
    return fclose(f) == 0 && ok;
}

// Reads line by line; the latest emitter, secondary or particletype line selects which keys are
// valid. A failure returns at once and leaves d as filled so far. Nothing resets d at the start,
// so keys that are not given keep the caller's values.
bool ParticleParseText(const std::string& text, ParticleDescription& d, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    ParticleWriterEmitter* emitter = nullptr;
    ParticleWriterType* type = nullptr;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string key;
        if (!(in >> key))
            continue;
        auto floats = [&](float* out, int n) {
            for (int i = 0; i < n; ++i)
                if (!(in >> out[i]))
                    return false;
            return true;
        };
        auto word = [&](uint32_t& out) {
            std::string s;
            if (!(in >> s))
                return false;
            char* end = nullptr;
            // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so 010 is 8. The end
            // test refuses trailing characters, as in 12x.
            out = static_cast<uint32_t>(strtoul(s.c_str(), &end, 0));
            return *end == 0;
        };
        bool ok = true;
        if (key == "emitter" || key == "secondary") {
            auto& list = key == "emitter" ? d.primary : d.secondary;
            list.emplace_back();
            // The pointer is taken after emplace_back, which may move the list's elements. At most
            // one of emitter and type is set at any time.
            emitter = &list.back();
            type = nullptr;
            ok = static_cast<bool>(in >> emitter->name);
        } else if (key == "particletype") {
            d.types.emplace_back();
            type = &d.types.back();
            emitter = nullptr;
            ok = static_cast<bool>(in >> type->name);
        } else if (!emitter && !type) {
            if (key == "version") ok = word(d.version);
            else if (key == "orientation") ok = floats(&d.orientationAngle, 1) && floats(d.orientationAxis, 3);
            else if (key == "spin") ok = floats(&d.spinSpeed, 1) && floats(d.spinAxis, 3);
            else if (key == "capacity") ok = word(d.capacity);
            else if (key == "cull") ok = floats(&d.cullRadius, 1) && floats(d.cullCentre, 3);
            else return fail("unknown key " + key);
        } else if (emitter) {
            // Keys with several values fill neighbouring floats from the named field on, so
            // direction, variation and radius depend on the field order in EmitterBlock.
            ParticleFormat::EmitterBlock& b = emitter->block;
            if (key == "type") ok = static_cast<bool>(in >> emitter->type);
            else if (key == "shape") ok = word(b.shape);
            else if (key == "mode") ok = word(b.emissionMode);
            else if (key == "pathmode") ok = word(b.pathMode);
            else if (key == "limit") ok = word(b.limit);
            else if (key == "rate") ok = floats(&b.rate, 1);
            else if (key == "duration") ok = floats(&b.duration, 1);
            else if (key == "speed") ok = floats(&b.speed, 1);
            else if (key == "direction") ok = floats(&b.yaw, 2);
            else if (key == "variation") ok = floats(&b.speedVariation, 3);
            else if (key == "size") ok = floats(b.size, 3);
            else if (key == "radius") ok = floats(&b.radius, 2);
            else if (key == "pathspeed") ok = floats(&b.pathSpeed, 1);
            else if (key == "pause") ok = floats(&b.pause, 1);
            else if (key == "delay") ok = floats(&emitter->startDelay, 1);
            else if (key == "point") {
                float p[3];
                ok = floats(p, 3);
                emitter->path.insert(emitter->path.end(), p, p + 3);
            } else return fail("unknown emitter key " + key);
        } else {
            // The same key can mean something else here: size takes four floats from startWidth
            // on, where an emitter's takes three.
            ParticleFormat::TypeBlock& b = type->block;
            if (key == "life") ok = floats(&b.life, 1);
            else if (key == "size") ok = floats(&b.startWidth, 4);
            else if (key == "colour") ok = word(b.startColor) && word(b.endColor);
            else if (key == "acceleration") ok = floats(b.acceleration, 3);
            else if (key == "blend") ok = word(b.sourceBlend) && word(b.destBlend);
            else if (key == "facing") ok = word(*reinterpret_cast<uint32_t*>(&b.facingMode));
            else if (key == "spinspeed") ok = floats(&b.spin, 1);
            else if (key == "uv") ok = static_cast<bool>(in >> type->uvAnimation);
            else return fail("unknown type key " + key);
        }
        if (!ok)
            return fail("bad value for " + key);
    }
    // The writer writes only what the reader reads.
    if (d.version < kMinVersion || d.version > kLayoutVersion)
        return fail("version " + std::to_string(d.version) + " is not " + std::to_string(kMinVersion) + ".." +
                    std::to_string(kLayoutVersion));
    return true;
}

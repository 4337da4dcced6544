/*
 * Turns in-memory descriptions of animation data, meshes, aux data and model descriptors into the
 * byte layout of their files. Each builder fills its own ModelByteWriter from front to back and
 * returns the bytes, which WriteBytesToFile then puts on disk; nothing is shared between calls.
 * The order of the writes is the file format, with counts ahead of the lists they measure, so a
 * moved line changes the layout. Where a per-vertex, track or frame list is shorter than its
 * count, the gap is filled with defaults to keep the count true.
 */
#include "Tools/ModelWriter/ModelFiles.h"

#include "Platform/PlatFile.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

using namespace ModelFormat;

namespace {

// Takes five words: the four channels as floats, then the packed form exactly as the colour holds
// it, not worked out again from the channels.
void WriteColor(ModelByteWriter& w, const Z_Color& c)
{
    w.F32(c.r);
    w.F32(c.g);
    w.F32(c.b);
    w.F32(c.a);
    w.U32(c.packed);
}

void WriteBits(ModelByteWriter& w, const BitSetDesc& b)
{
    w.OptionalBits(b.present, b.bitCount, b.bits);
}

// Writes the reverse of a per-vertex index list: how many vertices use each distinct value, then
// the vertex numbers grouped by value. For indices {1, 0, 1} and two values the sizes are 1, 2 and
// the list is 1, 0, 2. An index out of range is left out of the sizes, but the output still has
// distinct + vertexCount words.
void WriteGroups(ModelByteWriter& w, const std::vector<uint32_t>& perVertex, size_t distinct, uint32_t vertexCount)
{
    std::vector<uint32_t> sizes(distinct, 0);
    std::vector<std::vector<uint32_t>> members(distinct);
    for (uint32_t v = 0; v < vertexCount && v < perVertex.size(); ++v) {
        const uint32_t j = perVertex[v];
        if (j < distinct) {
            ++sizes[j];
            members[j].push_back(v);
        }
    }
    for (uint32_t s : sizes)
        w.U32(s);
    uint32_t written = 0;
    for (const auto& m : members) {
        for (uint32_t v : m) {
            w.U32(v);
            ++written;
        }
    }
    // Vertices without a valid index still fill the list (as vertex 0), so
    // the file keeps its layout.
    for (; written < vertexCount; ++written)
        w.U32(0);
}

// Writes exactly vertexCount words: a short list is filled up with index 0 and surplus entries are
// dropped.
void WritePerVertex(ModelByteWriter& w, const std::vector<uint32_t>& perVertex, uint32_t vertexCount)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
        w.U32(v < perVertex.size() ? perVertex[v] : 0);
}

}  // namespace

std::vector<uint8_t> WriteAnimationData(const AnimDataDesc& d)
{
    ModelByteWriter w;
    const uint32_t n = static_cast<uint32_t>(d.bones.size());
    w.U32(d.version);
    w.U32(n);
    w.U32(static_cast<uint32_t>(d.ids.size()));
    w.U32(static_cast<uint32_t>(d.clips.size()));
    w.U32(d.rootBone);
    for (uint32_t id : d.ids)
        w.U32(id);
    // Positions, vectors and orientations are three separate runs over the bones, not one record
    // per bone; the names and parents follow as records after them.
    for (const auto& b : d.bones)
        w.Vector(b.basePosition);
    for (const auto& b : d.bones)
        w.Vector(b.baseVector);
    for (const auto& b : d.bones)
        w.Quaternion(b.orientation);
    // One switch sets the string form for bone names and clip names alike, so a file never mixes
    // the two.
    auto name = [&](const std::string& text) { d.narrowStrings ? w.NarrowString(text) : w.String(text); };
    for (const auto& b : d.bones) {
        name(b.name);
        w.U32(b.flags);
        w.I32(b.parent);
        w.U32(b.markerWord);
        w.U32(b.reserved);
    }
    for (const auto& c : d.clips) {
        name(c.name);
        w.F32(c.duration);
        for (uint32_t b = 0; b < n; ++b) {
            // Each clip holds one track per bone, without a track count. A bone the clip has no
            // track for still gets three zero words, or the tracks after it would land on the
            // wrong bones.
            const AnimTrackDesc empty;
            const AnimTrackDesc& t = b < c.tracks.size() ? c.tracks[b] : empty;
            const uint32_t k = static_cast<uint32_t>(t.times.size());
            // Keys without times are not written. The two flags stored below tell a reader which
            // lists follow the times.
            const bool hasPositions = k > 0 && !t.positions.empty();
            const bool hasRotations = k > 0 && !t.rotations.empty();
            w.U32(k);
            w.U32(hasPositions ? 1 : 0);
            w.U32(hasRotations ? 1 : 0);
            for (float time : t.times)
                w.F32(time);
            if (hasPositions) {
                // A list shorter than the times repeats its last entry: four times with positions
                // p0, p1 give p0, p1, p1, p1. The flag has already ruled out an empty list, so
                // size() - 1 cannot wrap.
                for (uint32_t i = 0; i < k; ++i)
                    w.Vector(t.positions[i < t.positions.size() ? i : t.positions.size() - 1]);
            }
            if (hasRotations) {
                for (uint32_t i = 0; i < k; ++i)
                    w.Quaternion(t.rotations[i < t.rotations.size() ? i : t.rotations.size() - 1]);
            }
        }
    }
    return w.bytes;
}

// Adds up base positions from the bone to its root; orientations are not applied. A root at height
// 1.0 with a child at 0.5 puts the child at 1.5. A bone number out of range adds nothing.
Z_Vector AnimRestPosition(const AnimDataDesc& d, uint32_t bone)
{
    Z_Vector p;
    uint32_t guard = 0;
    // The guard ends the walk after at most bones.size() + 1 steps, so parents that form a loop
    // cannot hang it. A parent number past the end stops it as well.
    while (bone < d.bones.size() && guard++ <= d.bones.size()) {
        p += d.bones[bone].basePosition;
        const int32_t parent = d.bones[bone].parent;
        if (parent < 0)
            break;
        bone = static_cast<uint32_t>(parent);
    }
    return p;
}

std::vector<uint8_t> WriteMesh(const MeshDesc& d)
{
    ModelByteWriter w;
    w.U32(d.version);
    w.String(d.name);
    w.String(d.material);
    w.U32(static_cast<uint32_t>(d.animations.size()));
    // Only whole triangles count: seven indices give 2 here, and the index loop below rounds to
    // six in the same way. The two have to agree.
    w.U32(static_cast<uint32_t>(d.indices.size() / 3));
    w.U32(d.vertexCount);
    w.U32(static_cast<uint32_t>(d.positions.size()));
    w.U32(static_cast<uint32_t>(d.normals.size()));
    w.U32(static_cast<uint32_t>(d.colors.size()));
    w.U32(static_cast<uint32_t>(d.texCoords.size()));
    w.U32(d.animatedPositionCount);
    w.U32(d.animatedNormalCount);
    w.U32(d.animatedColorCount);
    w.U32(d.animatedTexCoordCount);
    for (const auto& v : d.positions)
        w.Vector(v);
    for (const auto& v : d.normals)
        w.Vector(v);
    for (const auto& c : d.colors)
        WriteColor(w, c);
    for (const auto& t : d.texCoords) {
        w.F32(t.x);
        w.F32(t.y);
    }
    for (size_t i = 0; i < d.indices.size() / 3 * 3; ++i)
        w.U16(d.indices[i]);
    // An attribute with no values has neither index list nor groups. Its zero count in the header
    // tells a reader so, which is why both sets of tests look at the same lists as the counts.
    if (!d.positions.empty())
        WritePerVertex(w, d.positionIndex, d.vertexCount);
    if (!d.normals.empty())
        WritePerVertex(w, d.normalIndex, d.vertexCount);
    if (!d.colors.empty())
        WritePerVertex(w, d.colorIndex, d.vertexCount);
    if (!d.texCoords.empty())
        WritePerVertex(w, d.texCoordIndex, d.vertexCount);
    if (!d.positions.empty())
        WriteGroups(w, d.positionIndex, d.positions.size(), d.vertexCount);
    if (!d.normals.empty())
        WriteGroups(w, d.normalIndex, d.normals.size(), d.vertexCount);
    if (!d.colors.empty())
        WriteGroups(w, d.colorIndex, d.colors.size(), d.vertexCount);
    if (!d.texCoords.empty())
        WriteGroups(w, d.texCoordIndex, d.texCoords.size(), d.vertexCount);
    for (const auto& a : d.animations) {
        w.String(a.name);
        const uint32_t frames = static_cast<uint32_t>(a.keyTimes.size());
        w.U32(frames);
        w.U32(a.flags);
        w.F32(a.duration);
        for (float t : a.keyTimes)
            w.F32(t);
        // The number of key times decides how many frames are written. Missing frames are made up
        // from defaults and surplus ones dropped.
        for (uint32_t f = 0; f < frames; ++f) {
            const MeshFrameDesc empty;
            const MeshFrameDesc& fr = f < a.frames.size() ? a.frames[f] : empty;
            // The flags choose which blocks a frame has, and the mesh's animated counts set their
            // length, not the frame's own lists. Gaps become zero positions, normals along +z,
            // white, and zero texture coordinates.
            if (a.flags & kMeshFlagAnimatePositions) {
                for (uint32_t i = 0; i < d.animatedPositionCount; ++i)
                    w.Vector(i < fr.positions.size() ? fr.positions[i] : Z_Vector());
            }
            if (a.flags & kMeshFlagAnimateNormals) {
                for (uint32_t i = 0; i < d.animatedNormalCount; ++i)
                    w.Vector(i < fr.normals.size() ? fr.normals[i] : Z_Vector(0.0f, 0.0f, 1.0f));
            }
            if (a.flags & kMeshFlagAnimateColors) {
                for (uint32_t i = 0; i < d.animatedColorCount; ++i)
                    WriteColor(w, i < fr.colors.size() ? fr.colors[i] : Z_Color::WHITE);
            }
            if (a.flags & kMeshFlagAnimateTexCoords) {
                for (uint32_t i = 0; i < d.animatedTexCoordCount; ++i) {
                    const Z_Vector2 t = i < fr.texCoords.size() ? fr.texCoords[i] : Z_Vector2();
                    w.F32(t.x);
                    w.F32(t.y);
                }
            }
        }
    }
    return w.bytes;
}

std::vector<uint8_t> WriteAux(const AuxDesc& d)
{
    ModelByteWriter w;
    w.U32(d.version);
    w.U32(static_cast<uint32_t>(d.bindings.size()));
    w.U32(static_cast<uint32_t>(d.influences.size()));
    w.U32(static_cast<uint32_t>(d.pivots.size()));
    // A binding names a run in the influence list that follows: first 4 with count 2 means
    // influences 4 and 5. The run is written as given, without a check against the list.
    for (const auto& b : d.bindings) {
        w.U32(b.firstInfluence);
        w.U32(b.influenceCount);
    }
    for (const auto& i : d.influences) {
        w.U32(i.bone);
        w.F32(i.weight);
    }
    for (const auto& p : d.pivots)
        w.Vector(p);
    return w.bytes;
}

// Builds the bytes for an event's command: the command word, then its arguments. The record holds
// no length; WriteDescriptor stores that beside the event as its size.
std::vector<uint8_t> MakeCommandRecord(uint32_t command, const std::vector<uint32_t>& argumentWords)
{
    ModelByteWriter w;
    w.U32(command);
    for (uint32_t a : argumentWords)
        w.U32(a);
    return w.bytes;
}

std::vector<uint8_t> WriteDescriptor(const DescriptorDesc& d)
{
    ModelByteWriter w;
    // Versions other than 300 carry a thirteenth count word, the child group count, after the
    // twelve common ones.
    const bool has13 = d.version != kDescriptorVersion300;
    const bool hasEffects = d.version == kDescriptorVersion302;

    // The command block: each event's record placed one after the other.
    std::vector<uint8_t> block;
    // Size and offset for each event, in the order of d.events, since the event loop near the end
    // looks them up by index. Records of 8 and 12 bytes get (8, 0) and (12, 8). An event with raw
    // placement keeps its own numbers and adds no bytes.
    std::vector<std::pair<uint32_t, uint32_t>> placement;
    for (const auto& e : d.events) {
        if (e.rawPlacement) {
            placement.emplace_back(e.size, e.offset);
        } else {
            placement.emplace_back(static_cast<uint32_t>(e.command.size()), static_cast<uint32_t>(block.size()));
            block.insert(block.end(), e.command.begin(), e.command.end());
        }
    }
    // Extra bytes go behind all the records, so they do not shift an offset already handed out.
    block.insert(block.end(), d.extraCommandBytes.begin(), d.extraCommandBytes.end());

    w.U32(d.version);
    w.U32(d.animationGroup);
    w.String(d.name);
    w.U32(static_cast<uint32_t>(d.stringTable.size()));
    w.Raw(d.stringTable.data(), d.stringTable.size());
    w.U32(static_cast<uint32_t>(d.idList.size()));
    for (uint32_t id : d.idList)
        w.U32(id);

    size_t markerTotal = d.markers.size();
    w.U32(static_cast<uint32_t>(d.states.size()));
    w.U32(static_cast<uint32_t>(d.animationData.size()));
    w.U32(static_cast<uint32_t>(d.variants.size()));
    w.U32(static_cast<uint32_t>(d.textureSets.size()));
    w.U32(static_cast<uint32_t>(d.children.size()));
    w.U32(d.reservedWord1);
    // A forced count replaces only this stored word; the effects written further down stay the
    // same. Unforced, it is 0 for versions that write no effects.
    w.U32(d.forceEffectCount ? d.effectCountWord : static_cast<uint32_t>(hasEffects ? d.effects.size() : 0));
    w.U32(d.reservedWord2);
    w.U32(d.forceCommandSize ? d.commandSizeWord : static_cast<uint32_t>(block.size()));
    w.U32(static_cast<uint32_t>(d.variantMap.size()));
    w.U32(static_cast<uint32_t>(markerTotal));
    w.U32(static_cast<uint32_t>(d.events.size()));
    if (has13)
        w.U32(d.childGroupCount);

    for (const auto& s : d.animationData)
        w.String(s);
    for (const auto& v : d.variants) {
        w.String(v.mesh);
        w.String(v.aux);
    }
    for (const auto& s : d.states) {
        uint32_t total = s.totalWeight;
        // A total of zero means it is to be summed here: entries weighing 3 and 1 give 4. Any
        // other value is stored unchanged, even if it differs from the sum.
        if (total == 0) {
            for (const auto& e : s.entries)
                total += e.weight;
        }
        w.U32(s.version);
        w.U32(s.value1);
        w.U32(s.value2);
        w.U32(total);
        w.U32(static_cast<uint32_t>(s.entries.size()));
        w.U32(s.flags);
        for (const auto& e : s.entries) {
            w.U32(e.version);
            w.U32(e.reserved1);
            w.U32(e.skeletonClip);
            w.U32(e.reserved2);
            w.U32(e.meshAnimation);
            w.U32(e.weight);
            w.U32(static_cast<uint32_t>(e.events.size()));
            for (uint32_t i : e.events)
                w.U32(i);
            w.U32(static_cast<uint32_t>(e.markers.size()));
            for (uint32_t i : e.markers)
                w.U32(i);
            WriteBits(w, e.children);
            WriteBits(w, e.effects);
            WriteBits(w, e.reservedSet1);
            WriteBits(w, e.reservedSet2);
        }
    }
    for (const auto& c : d.children) {
        w.U32(c.version);
        w.String(c.model);
        for (uint32_t b : c.binding)
            w.U32(b);
        w.U32(c.reserved);
        // The optional fields depend on the child's own version, not the descriptor's. They are
        // not in version order: those of 102 and 103 come before the variants, those of 101 after
        // them.
        if (c.version >= kChildVersion102)
            w.U32(c.independent);
        if (c.version >= kChildVersion103)
            w.U32(c.randomStream);
        WriteBits(w, c.variants);
        if (c.version >= kChildVersion101) {
            WriteBits(w, c.groups);
            w.U32(static_cast<uint32_t>(c.groupValues.size()));
            for (uint32_t v : c.groupValues)
                w.U32(v);
        }
    }
    if (hasEffects) {
        for (const auto& e : d.effects) {
            w.U32(e.version);
            w.String(e.file);
            w.U32(e.reserved1);
            w.U32(e.kind);
            w.U32(e.bone);
            w.U32(e.reserved2);
            WriteBits(w, e.variants);
            WriteBits(w, e.groups);
            w.U32(static_cast<uint32_t>(e.values.size()));
            for (uint32_t v : e.values)
                w.U32(v);
        }
    }
    w.U32(d.pointTableVersion);
    w.U32(static_cast<uint32_t>(d.pointGroups.size()));
    // All group sizes come first, then the points of all groups in one run, so a reader needs the
    // sizes to split them.
    for (const auto& g : d.pointGroups)
        w.U32(static_cast<uint32_t>(g.size()));
    for (const auto& g : d.pointGroups) {
        for (const auto& p : g) {
            w.U32(p.version);
            w.U32(p.kind);
            w.U32(p.bone);
            w.U32(p.reserved);
            w.U32(p.follow);
            w.Vector(p.halfExtents);
            w.Vector(p.centre);
            w.Quaternion(p.rotation);
        }
    }
    for (int32_t v : d.variantMap)
        w.I32(v);
    for (const auto& m : d.markers) {
        w.U32(m.version);
        for (uint32_t r : m.reserved)
            w.U32(r);
        w.String(m.name);
        w.U32(m.id);
        w.F32(m.time);
    }
    for (size_t i = 0; i < d.events.size(); ++i) {
        const auto& e = d.events[i];
        w.U32(e.version);
        for (uint32_t r : e.reserved)
            w.U32(r);
        w.F32(e.time);
        w.U32(placement[i].first);
        w.U32(placement[i].second);
        if (e.version == kAnimationEventVersion101)
            w.U32(e.reportFlag);
    }
    // The command block follows the event records, whose offsets count from its start.
    if (!d.events.empty())
        w.Raw(block.data(), block.size());
    for (const auto& t : d.textureSets) {
        w.U32(t.version);
        w.U32(static_cast<uint32_t>(t.ids.size()));
        w.U32(static_cast<uint32_t>(t.names.size()));
        for (uint32_t id : t.ids)
            w.U32(id);
        for (const auto& n : t.names)
            w.String(n);
    }
    return w.bytes;
}

// The builders return complete byte vectors, so a file goes out in one call; the result is false
// when that write fails.
bool WriteBytesToFile(const std::vector<uint8_t>& bytes, const std::string& hostPath)
{
    return Plat_WriteFileAtomically(hostPath.c_str(), bytes.data(), bytes.size());
}

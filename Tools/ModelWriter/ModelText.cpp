/*
 * Reads a line-based text description of a model into a ModelProject and turns that project into
 * the bytes of its files. Parser splits the text into lines and hands each one, as a Line of
 * words, to the method for its keyword. Keywords build on what came before: keys go to the last
 * clip, shapes and skin to the last mesh, entries to the last state, events and markers to the
 * last entry. Lists that depend on final counts are completed by Finish, which runs once after the
 * last line. BuildModelFiles then checks references between the parts and produces the files, and
 * WriteModelFiles stores them.
 */
#include "Tools/ModelWriter/ModelText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// The words of one line with a read position and the first error met. Readers return false on
// failure and leave the message here, so keyword methods can chain them with || and simply return
// false.
class Line
{
public:
    explicit Line(const std::string& text)
    {
        // Splitting at whitespace means that names cannot contain spaces, and that a carriage
        // return at the end of a line disappears.
        std::istringstream in(text);
        std::string w;
        while (in >> w)
            words_.push_back(w);
    }
    bool Done() const { return pos_ >= words_.size(); }
    // Valid only while Done() is false; there is no bounds check.
    const std::string& Peek() const { return words_[pos_]; }
    bool Word(std::string& out)
    {
        if (Done())
            return Fail("a value is missing");
        out = words_[pos_++];
        return true;
    }
    bool Float(float& out)
    {
        std::string w;
        if (!Word(w))
            return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(w.c_str(), &end);
        // Rejects words without a number, trailing characters such as in '1.5x', and values out of
        // range. The finite test is needed because strtod accepts 'inf' and 'nan' as numbers.
        if (end == w.c_str() || *end || errno || !std::isfinite(v))
            return Fail("'" + w + "' is not a number");
        out = static_cast<float>(v);
        return true;
    }
    bool Unsigned(uint32_t& out)
    {
        std::string w;
        if (!Word(w))
            return false;
        return ParseUnsigned(w, out) || Fail("'" + w + "' is not a whole number");
    }
    bool Vector(Z_Vector& v) { return Float(v.x) && Float(v.y) && Float(v.z); }
    // Whole numbers until the next word that is not one.
    void List(std::vector<uint32_t>& out)
    {
        // Stops in front of the first other word without consuming it, so that the caller can read
        // it as the next option. An empty list is no error.
        uint32_t v;
        while (!Done() && ParseUnsigned(Peek(), v)) {
            out.push_back(v);
            ++pos_;
        }
    }
    bool Fail(const std::string& message)
    {
        // Keeps the first message, which is the closest to the cause, and always returns false so
        // that callers can return the call itself.
        if (error_.empty())
            error_ = message;
        return false;
    }
    const std::string& Error() const { return error_; }

    static bool ParseUnsigned(const std::string& w, uint32_t& out)
    {
        // strtoull would accept '-1' and wrap it to a huge value, so a minus sign is refused up
        // front.
        if (w.empty() || w[0] == '-')
            return false;
        char* end = nullptr;
        errno = 0;
        // Base 0 takes the base from the prefix: '0x10' is 16 and '010' is 8. The output is
        // written only on success.
        const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
        if (*end || errno || v > 0xFFFFFFFFull)
            return false;
        out = static_cast<uint32_t>(v);
        return true;
    }

private:
    std::vector<std::string> words_;
    size_t pos_ = 0;
    std::string error_;
};

// Fills the project it was given by reference, which must outlive it. Call Parse once and, if it
// succeeds, Finish once; a second Finish would append the default list entries again.
class Parser
{
public:
    explicit Parser(ModelProject& p) : p_(p) {}

    bool Parse(const std::string& text, std::string& error)
    {
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            ++number;
            // A '#' starts a comment anywhere on the line, even inside a word, so no name can
            // contain one.
            const size_t hash = raw.find('#');
            if (hash != std::string::npos)
                raw.erase(hash);
            Line line(raw);
            if (line.Done())
                continue;
            std::string keyword;
            line.Word(keyword);
            // A keyword method may return true with words left over; these are reported as
            // unexpected here, so the methods with fixed arguments need no check of their own.
            // Peek is reached only when the method returned true, since each failure leaves a
            // message.
            if (!Dispatch(keyword, line) || !line.Done()) {
                const std::string why = !line.Error().empty() ? line.Error() : "unexpected '" + line.Peek() + "'";
                error = "line " + std::to_string(number) + ": " + keyword + ": " + why;
                return false;
            }
        }
        if (p_.name.empty()) {
            error = "no 'model' line";
            return false;
        }
        return true;
    }

private:
    bool Dispatch(const std::string& k, Line& l)
    {
        if (k == "model")
            return Model(l);
        // An empty name means that no model line has been read, so this makes the model line come
        // before all others.
        if (p_.name.empty())
            return l.Fail("the description must begin with 'model'");
        if (k == "bone")
            return Bone(l);
        if (k == "clip")
            return Clip(l);
        if (k == "key")
            return Key(l);
        if (k == "mesh")
            return Mesh(l);
        if (k == "box" || k == "cylinder" || k == "sphere")
            return Shape(k, l);
        if (k == "skin")
            return Skin(l);
        if (k == "variantmap")
            return VariantMap(l);
        if (k == "state")
            return State(l);
        if (k == "entry")
            return Entry(l);
        if (k == "event")
            return Event(l);
        if (k == "marker")
            return Marker(l);
        if (k == "child")
            return Child(l);
        if (k == "effect")
            return Effect(l);
        if (k == "point")
            return Point(l);
        if (k == "textureset")
            return TextureSet(l);
        return l.Fail("unknown keyword");
    }

    // Reads a bone given by name or by index. Names are tried first, so a bone called '2' wins
    // over the bone at index 2. Only bones declared on earlier lines can be found.
    bool BoneIndex(Line& l, uint32_t& out)
    {
        std::string w;
        if (!l.Word(w))
            return false;
        for (uint32_t i = 0; i < p_.skeleton.bones.size(); ++i) {
            if (p_.skeleton.bones[i].name == w) {
                out = i;
                return true;
            }
        }
        if (Line::ParseUnsigned(w, out) && out < p_.skeleton.bones.size())
            return true;
        return l.Fail("no bone '" + w + "'");
    }

    // Resolves a clip in the same way as BoneIndex: name first, then index, among the clips
    // declared so far.
    bool ClipIndex(Line& l, uint32_t& out)
    {
        std::string w;
        if (!l.Word(w))
            return false;
        for (uint32_t i = 0; i < p_.skeleton.clips.size(); ++i) {
            if (p_.skeleton.clips[i].name == w) {
                out = i;
                return true;
            }
        }
        if (Line::ParseUnsigned(w, out) && out < p_.skeleton.clips.size())
            return true;
        return l.Fail("no clip '" + w + "'");
    }

    bool Rotation(Line& l, Z_Quaternion& q)
    {
        Z_Vector axis;
        float degrees = 0.0f;
        if (!l.Vector(axis) || !l.Float(degrees))
            return false;
        if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
            return l.Fail("a rotation axis must not be zero");
        q = Z_Quaternion(axis, static_cast<float>(degrees * kDegrees));
        return true;
    }

    bool Model(Line& l)
    {
        if (!p_.name.empty())
            return l.Fail("a description holds one model");
        if (!l.Word(p_.name))
            return false;
        // The name is kept twice: in the descriptor, and in the project, where it also serves as
        // the base of the .ani and .mdl file names.
        p_.descriptor.name = p_.name;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "version") {
                if (!l.Unsigned(p_.descriptor.version))
                    return false;
                if (p_.descriptor.version < 300 || p_.descriptor.version > 302)
                    return l.Fail("descriptor versions are 300, 301 and 302");
            } else if (w == "group") {
                if (!l.Unsigned(p_.descriptor.animationGroup))
                    return false;
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
        }
        return true;
    }

    bool Bone(Line& l)
    {
        AnimBoneDesc b;
        std::string parent;
        if (!l.Word(b.name) || !l.Word(parent))
            return false;
        for (const auto& other : p_.skeleton.bones) {
            if (other.name == b.name)
                return l.Fail("bone '" + b.name + "' exists");
        }
        if (parent != "-") {
            // Only bones already in the list are searched, so a parent always has a lower index
            // than its children and the hierarchy cannot contain a cycle. The parent stays -1 for
            // '-' or when nothing matches, which the check below tells apart by the word.
            for (uint32_t i = 0; i < p_.skeleton.bones.size(); ++i) {
                if (p_.skeleton.bones[i].name == parent)
                    b.parent = static_cast<int32_t>(i);
            }
            if (b.parent < 0)
                return l.Fail("parent '" + parent + "' must be declared before its child");
        }
        if (p_.skeleton.bones.empty() && b.parent != -1)
            return l.Fail("the first bone is the root and has no parent");
        if (!l.Vector(b.basePosition))
            return false;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            bool ok = true;
            if (w == "flags")
                ok = l.Unsigned(b.flags);
            else if (w == "marker")
                ok = l.Unsigned(b.markerWord);
            else if (w == "vector")
                ok = l.Vector(b.baseVector);
            else if (w == "orient")
                ok = Rotation(l, b.orientation);
            else
                return l.Fail("unexpected '" + w + "'");
            if (!ok)
                return false;
        }
        p_.skeleton.bones.push_back(b);
        // Clips may be declared before later bones. Growing their track lists here keeps one track
        // per bone, which Key relies on when it indexes the tracks by bone.
        for (auto& c : p_.skeleton.clips)
            c.tracks.resize(p_.skeleton.bones.size());
        return true;
    }

    bool Clip(Line& l)
    {
        if (p_.skeleton.bones.empty())
            return l.Fail("clips need bones");
        AnimClipDesc c;
        if (!l.Word(c.name) || !l.Float(c.duration))
            return false;
        if (!(c.duration > 0.0f))
            return l.Fail("a clip lasts more than 0 seconds");
        c.tracks.resize(p_.skeleton.bones.size());
        p_.skeleton.clips.push_back(c);
        return true;
    }

    // Adds a key for one bone to the last clip. Times run from 0 to 1 whatever the duration of the
    // clip, and must strictly increase for each bone; different bones are independent of each
    // other.
    bool Key(Line& l)
    {
        if (p_.skeleton.clips.empty())
            return l.Fail("keys belong to a clip");
        uint32_t bone = 0;
        float time = 0.0f;
        if (!BoneIndex(l, bone) || !l.Float(time))
            return false;
        if (!(time >= 0.0f && time <= 1.0f))
            return l.Fail("key times lie within 0..1");
        AnimTrackDesc& t = p_.skeleton.clips.back().tracks[bone];
        if (!t.times.empty() && time <= t.times.back())
            return l.Fail("keys of a bone come in ascending time");
        bool hasPos = false, hasRot = false;
        Z_Vector pos = p_.skeleton.bones[bone].basePosition;
        Z_Quaternion rot;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "pos") {
                if (!l.Vector(pos))
                    return false;
                hasPos = true;
            } else if (w == "rot") {
                if (!Rotation(l, rot))
                    return false;
                hasRot = true;
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
        }
        if (!hasPos && !hasRot)
            return l.Fail("a key needs pos or rot");
        // A track carries positions (or rotations) at every key once any key
        // has them: earlier keys repeat the first given value, later keys
        // without one repeat the last.
        const bool usePositions = hasPos || !t.positions.empty();
        const bool useRotations = hasRot || !t.rotations.empty();
        // This must run before the new time is added, while the number of times is still the
        // number of earlier keys. Example: a key at 0 with only rot, then one at 0.5 with pos P.
        // One copy of P is filled in for time 0 and another is added below, giving two positions
        // for two times; the rotation of the first key is repeated.
        if (usePositions && t.positions.size() < t.times.size())
            t.positions.assign(t.times.size(), pos);
        if (useRotations && t.rotations.size() < t.times.size())
            t.rotations.assign(t.times.size(), rot);
        t.times.push_back(time);
        if (usePositions)
            t.positions.push_back(hasPos ? pos : t.positions.back());
        if (useRotations)
            t.rotations.push_back(hasRot ? rot : t.rotations.back());
        return true;
    }

    // Opens a new mesh part; the shape and skin lines that follow apply to it until the next mesh
    // line. A part without a material gets its default name in BuildModelFiles.
    bool Mesh(Line& l)
    {
        ModelMeshPart m;
        if (!l.Word(m.name))
            return false;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w != "material")
                return l.Fail("unexpected '" + w + "'");
            if (!l.Word(m.material))
                return false;
        }
        p_.meshes.push_back(m);
        return true;
    }

    // Reads a trailing 'bone' option if there is one and otherwise leaves the bone unchanged. Any
    // other word stays unread and is reported by Parse.
    bool OptionalBone(Line& l, uint32_t& bone)
    {
        if (!l.Done() && l.Peek() == "bone") {
            std::string w;
            l.Word(w);
            return BoneIndex(l, bone);
        }
        return true;
    }

    bool Shape(const std::string& kind, Line& l)
    {
        if (p_.meshes.empty())
            return l.Fail("shapes belong to a mesh");
        Geometry& g = p_.meshes.back().geometry;
        const size_t before = g.vertices.size();
        if (kind == "box") {
            Z_Vector a, b;
            uint32_t bone = 0;
            if (!l.Vector(a) || !l.Vector(b) || !OptionalBone(l, bone))
                return false;
            // The two corners may be given in any order. Sorting them on each axis gives AddBox
            // the lower and upper corners that its face winding depends on.
            AddBox(g, Z_Vector(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)),
                   Z_Vector(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)), bone);
        } else if (kind == "cylinder") {
            Z_Vector base;
            float radius = 0.0f, height = 0.0f;
            uint32_t segments = 12, rings = 1;
            std::vector<uint32_t> bones;
            if (!l.Vector(base) || !l.Float(radius) || !l.Float(height))
                return false;
            while (!l.Done()) {
                std::string w;
                l.Word(w);
                if (w == "segments") {
                    if (!l.Unsigned(segments))
                        return false;
                } else if (w == "rings") {
                    if (!l.Unsigned(rings))
                        return false;
                } else if (w == "bones") {
                    // Takes every remaining word as a bone, so 'bones' has to be the last option:
                    // a 'segments' after it would be looked up as a bone name.
                    while (!l.Done()) {
                        uint32_t b = 0;
                        if (!BoneIndex(l, b))
                            return false;
                        bones.push_back(b);
                    }
                } else {
                    return l.Fail("unexpected '" + w + "'");
                }
            }
            // Bounds the work of a single shape before it is built: 256 segments and 256 rings
            // make 257 * 257 side vertices and 2 * 257 for the caps, 66563 in all.
            if (segments > 256 || rings > 256)
                return l.Fail("at most 256 segments and rings");
            AddCylinder(g, base, radius, height, segments, rings, bones);
        } else {
            Z_Vector centre;
            float radius = 0.0f;
            uint32_t slices = 12, stacks = 8, bone = 0;
            if (!l.Vector(centre) || !l.Float(radius))
                return false;
            while (!l.Done()) {
                std::string w;
                l.Word(w);
                if (w == "slices") {
                    if (!l.Unsigned(slices))
                        return false;
                } else if (w == "stacks") {
                    if (!l.Unsigned(stacks))
                        return false;
                } else if (w == "bone") {
                    if (!BoneIndex(l, bone))
                        return false;
                } else {
                    return l.Fail("unexpected '" + w + "'");
                }
            }
            if (slices > 256 || stacks > 256)
                return l.Fail("at most 256 slices and stacks");
            AddSphere(g, centre, radius, slices, stacks, bone);
        }
        // 65536 vertices is the most that 16-bit indices can address. The test covers the whole
        // mesh, not just this shape, and comes after the shape was added; indices that wrapped
        // meanwhile do not matter because parsing ends here.
        if (g.vertices.size() > 65536)
            return l.Fail("the mesh has more than 65536 vertices");
        (void)before;
        return true;
    }

    bool Skin(Line& l)
    {
        if (p_.meshes.empty())
            return l.Fail("skin belongs to a mesh");
        if (p_.skeleton.bones.empty())
            return l.Fail("a skin needs bones");
        // Only marks the part. The skin itself is computed in BuildModelFiles, so the line may
        // stand before, between or after the shapes of its mesh.
        p_.meshes.back().skinned = true;
        return true;
    }

    bool VariantMap(Line& l)
    {
        // Switches off the one-to-one map that BuildModelFiles would otherwise make, even if no
        // numbers follow. A second variantmap line replaces the first. Upper bounds are checked in
        // BuildModelFiles, since meshes may still be added.
        p_.explicitVariantMap = true;
        p_.descriptor.variantMap.clear();
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            // Tested before the general case because ParseUnsigned refuses a minus sign.
            if (w == "-1") {
                p_.descriptor.variantMap.push_back(-1);
                continue;
            }
            uint32_t v = 0;
            if (!Line::ParseUnsigned(w, v) || v > 0x7FFFFFFF)
                return l.Fail("'" + w + "' is not a variant");
            p_.descriptor.variantMap.push_back(static_cast<int32_t>(v));
        }
        return true;
    }

    bool State(Line& l)
    {
        StateDesc s;
        std::string name;
        if (!l.Word(name))
            return false;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "loop")
                s.flags |= 1u;
            else if (w == "random")
                s.flags |= 2u;
            else
                return l.Fail("unexpected '" + w + "'");
        }
        p_.descriptor.states.push_back(s);
        stateNames_.push_back(name);
        return true;
    }

    bool Entry(Line& l)
    {
        if (p_.descriptor.states.empty())
            return l.Fail("entries belong to a state");
        EntryDesc e;
        // Without a 'clip' option the entry plays clip 0 if a clip has been declared by now, and
        // otherwise holds the all-ones value. Clips should therefore come before entries:
        // BuildModelFiles rejects that value once the project has clips.
        e.skeletonClip = p_.skeleton.clips.empty() ? 0xFFFFFFFFu : 0;
        e.meshAnimation = 0;
        bool childList = false, effectList = false;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            bool ok = true;
            if (w == "clip") {
                ok = ClipIndex(l, e.skeletonClip);
            } else if (w == "mesh") {
                ok = l.Unsigned(e.meshAnimation);
            } else if (w == "weight") {
                ok = l.Unsigned(e.weight);
            } else if (w == "children") {
                // Noted separately from the numbers, because 'children' with nothing after it
                // means no children, while leaving the word out means all of them. 'effects' works
                // the same way.
                childList = true;
                l.List(e.children.bits);
            } else if (w == "effects") {
                effectList = true;
                l.List(e.effects.bits);
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
            if (!ok)
                return false;
        }
        e.children.present = true;
        e.effects.present = true;
        // Lists are resolved against the final child and effect counts.
        entryLists_.push_back(
            {p_.descriptor.states.size() - 1, p_.descriptor.states.back().entries.size(), childList, effectList});
        // Added after the record above, which uses the entry count before the addition as the
        // index of this entry. Indices are stored rather than pointers because both vectors may
        // reallocate as they grow.
        p_.descriptor.states.back().entries.push_back(e);
        return true;
    }

    // Finds the entry that an event or marker belongs to. A new state has no entries yet, so such
    // a line directly after a state line fails instead of reaching back to the previous state. The
    // pointer holds only until the next entry or state is added.
    EntryDesc* LastEntry(Line& l)
    {
        if (p_.descriptor.states.empty() || p_.descriptor.states.back().entries.empty()) {
            l.Fail("needs an entry before it");
            return nullptr;
        }
        return &p_.descriptor.states.back().entries.back();
    }

    // Adds an event to the last entry. After the time and the command number, options and argument
    // words may be mixed; the arguments keep their order.
    bool Event(Line& l)
    {
        EntryDesc* e = LastEntry(l);
        if (!e)
            return false;
        EventDesc ev;
        uint32_t command = 0;
        if (!l.Float(ev.time) || !l.Unsigned(command))
            return false;
        if (!(ev.time >= 0.0f && ev.time <= 1.0f))
            return l.Fail("event times lie within 0..1");
        std::vector<uint32_t> args;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "version") {
                if (!l.Unsigned(ev.version))
                    return false;
                if (ev.version != 100 && ev.version != 101)
                    return l.Fail("event versions are 100 and 101");
            } else if (w == "noreport") {
                // Decides by spelling how an argument is encoded: with a decimal point it is a
                // float, otherwise an integer. So '1.0' is stored as the bits 0x3F800000 and '1'
                // as the integer 1.
                ev.reportFlag = 0;
            } else if (w.find('.') != std::string::npos) {
                char* end = nullptr;
                const float f = std::strtof(w.c_str(), &end);
                if (*end)
                    return l.Fail("'" + w + "' is not a number");
                uint32_t bits;
                // Copies the bit pattern of the float; a cast would convert the value to an
                // integer.
                memcpy(&bits, &f, 4);
                args.push_back(bits);
            } else {
                char* end = nullptr;
                errno = 0;
                const long long v = std::strtoll(w.c_str(), &end, 0);
                // Accepts both the signed and the unsigned 32-bit range, so '-1' and '0xFFFFFFFF'
                // give the same word.
                if (*end || errno || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
                    return l.Fail("'" + w + "' is not a number");
                args.push_back(static_cast<uint32_t>(v));
            }
        }
        ev.command = MakeCommandRecord(command, args);
        // The entry refers to the event by its place in the descriptor's common list, so the index
        // has to be taken before the event is added.
        e->events.push_back(static_cast<uint32_t>(p_.descriptor.events.size()));
        p_.descriptor.events.push_back(ev);
        return true;
    }

    bool Marker(Line& l)
    {
        EntryDesc* e = LastEntry(l);
        if (!e)
            return false;
        MarkerDesc m;
        if (!l.Unsigned(m.id) || !l.Float(m.time) || !l.Word(m.name))
            return false;
        // As with events, the size before the addition is the index of the new marker.
        e->markers.push_back(static_cast<uint32_t>(p_.descriptor.markers.size()));
        p_.descriptor.markers.push_back(m);
        return true;
    }

    // Adds a child model. Its bit set sizes, and the full variant list used when 'variants' is
    // left out, are filled in by Finish.
    bool Child(Line& l)
    {
        ChildDesc c;
        if (!l.Word(c.model))
            return false;
        bool variants = false;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            bool ok = true;
            if (w == "version") {
                ok = l.Unsigned(c.version);
                if (ok && (c.version < 100 || c.version > 103))
                    return l.Fail("child versions are 100 to 103");
            } else if (w == "bone") {
                // Naming a bone also sets the parent kind word, so the two stay consistent;
                // 'childbone' does the same with the child's pair.
                c.binding[1] = 1;
                ok = BoneIndex(l, c.binding[2]);
            } else if (w == "childbone") {
                c.binding[4] = 1;
                // A plain number rather than BoneIndex, because this bone belongs to the child
                // model, whose skeleton is not part of this project.
                ok = l.Unsigned(c.binding[5]);
            } else if (w == "state") {
                ok = l.Unsigned(c.binding[6]);
            } else if (w == "variants") {
                variants = true;
                l.List(c.variants.bits);
            } else if (w == "groups") {
                c.groups.present = true;
                l.List(c.groups.bits);
            } else if (w == "values") {
                l.List(c.groupValues);
            } else if (w == "independent") {
                c.independent = 1;
            } else if (w == "stream") {
                ok = l.Unsigned(c.randomStream);
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
            if (!ok)
                return false;
        }
        c.variants.present = true;
        // Grows in step with the list of children, so that Finish can look up both with the same
        // index.
        childAll_.push_back(!variants);
        p_.descriptor.children.push_back(c);
        return true;
    }

    // Adds an effect. As with a child, leaving out 'variants' means all variants, which Finish
    // fills in; 'groups' has no such default and is marked present only when given.
    bool Effect(Line& l)
    {
        EffectDesc e;
        if (!l.Word(e.file))
            return false;
        bool variants = false;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "bone") {
                e.kind = 1;
                if (!BoneIndex(l, e.bone))
                    return false;
            } else if (w == "variants") {
                variants = true;
                l.List(e.variants.bits);
            } else if (w == "groups") {
                e.groups.present = true;
                l.List(e.groups.bits);
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
        }
        e.variants.present = true;
        effectAll_.push_back(!variants);
        p_.descriptor.effects.push_back(e);
        return true;
    }

    // Adds an attachment point to a numbered group. Each shape is reduced to a centre and half
    // extents, so the shape word itself is not stored.
    bool Point(Line& l)
    {
        uint32_t group = 0;
        std::string shape;
        if (!l.Unsigned(group) || !l.Word(shape))
            return false;
        if (group > 255)
            return l.Fail("point groups are 0..255");
        PointDesc p;
        if (shape == "box" || shape == "pick" || shape == "collision") {
            if (!l.Vector(p.centre) || !l.Vector(p.halfExtents))
                return false;
        } else if (shape == "sphere") {
            float r = 0.0f;
            if (!l.Vector(p.centre) || !l.Float(r))
                return false;
            p.halfExtents = Z_Vector(r, r, r);
        } else if (shape == "footprint") {
            float sx = 0.0f, sy = 0.0f;
            if (!l.Float(p.centre.x) || !l.Float(p.centre.y) || !l.Float(sx) || !l.Float(sy))
                return false;
            // A footprint is given by its full sizes, unlike the half extents of a box: sizes 4
            // and 2 become 2 and 1. It is flat, and the sign of a size is ignored.
            p.halfExtents = Z_Vector(std::fabs(sx) / 2.0f, std::fabs(sy) / 2.0f, 0.0f);
        } else {
            return l.Fail("unknown point shape '" + shape + "'");
        }
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "rotz") {
                float degrees = 0.0f;
                if (!l.Float(degrees))
                    return false;
                p.rotation = Z_Quaternion(Z_Vector(0, 0, 1), static_cast<float>(degrees * kDegrees));
            } else if (w == "bone" && shape != "footprint") {
                p.kind = 1;
                if (!BoneIndex(l, p.bone))
                    return false;
            } else if (w == "follow" && shape != "footprint") {
                p.follow = 1;
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
        }
        auto& groups = p_.descriptor.pointGroups;
        // Groups may be given in any order. A point in group 3 of an empty table creates groups 0
        // to 3, the lower ones without points, and existing groups are kept.
        if (groups.size() <= group)
            groups.resize(group + 1);
        groups[group].push_back(p);
        return true;
    }

    bool TextureSet(Line& l)
    {
        TextureSetDesc t;
        while (!l.Done()) {
            std::string w;
            l.Word(w);
            if (w == "ids") {
                l.List(t.ids);
            } else if (w == "names") {
                // Names run on to the word 'ids' or the end of the line, so 'ids' itself cannot be
                // a texture name. The numbers after 'ids' end at the next word that is not a
                // number.
                while (!l.Done() && l.Peek() != "ids") {
                    std::string n;
                    l.Word(n);
                    t.names.push_back(n);
                }
            } else {
                return l.Fail("unexpected '" + w + "'");
            }
        }
        p_.descriptor.textureSets.push_back(t);
        return true;
    }

public:
    // Fills the "every child / every effect" defaults once the counts are known.
    void Finish()
    {
        const uint32_t children = static_cast<uint32_t>(p_.descriptor.children.size());
        const uint32_t effects = static_cast<uint32_t>(p_.descriptor.effects.size());
        // The larger of mesh count and map length, and at least 1. With 2 meshes and a map of 4
        // entries, a child without 'variants' gets bits 0 to 3.
        const uint32_t variants = static_cast<uint32_t>(
            std::max<size_t>(std::max<size_t>(p_.meshes.size(), p_.descriptor.variantMap.size()), 1));
        for (const EntryList& e : entryLists_) {
            EntryDesc& entry = p_.descriptor.states[e.state].entries[e.entry];
            // The bit count is kept at 1 or more even when the model has no children or effects;
            // the list of set bits then stays empty by default.
            entry.children.bitCount = std::max(children, 1u);
            entry.effects.bitCount = std::max(effects, 1u);
            if (!e.childList)
                for (uint32_t i = 0; i < children; ++i)
                    entry.children.bits.push_back(i);
            if (!e.effectList)
                for (uint32_t i = 0; i < effects; ++i)
                    entry.effects.bits.push_back(i);
        }
        for (size_t i = 0; i < children; ++i) {
            ChildDesc& c = p_.descriptor.children[i];
            SizeBits(c.variants, variants, childAll_[i]);
            // Groups have no default, so their size comes only from the highest bit given.
            SizeBits(c.groups, 0, false);
        }
        for (size_t i = 0; i < effects; ++i) {
            EffectDesc& e = p_.descriptor.effects[i];
            SizeBits(e.variants, variants, effectAll_[i]);
            SizeBits(e.groups, 0, false);
        }
    }

private:
    // Sizes a bit set to hold at least 'all' bits and every bit listed. With all = 2 and bit 5
    // listed, the count becomes 6. Callers ask for filling only when the option was absent, so the
    // list is empty then and no bit is added twice.
    static void SizeBits(BitSetDesc& b, uint32_t all, bool fillAll)
    {
        uint32_t top = all;
        for (uint32_t bit : b.bits)
            top = std::max(top, bit + 1);
        b.bitCount = std::max(top, 1u);
        if (fillAll)
            for (uint32_t i = 0; i < all; ++i)
                b.bits.push_back(i);
    }

    // Remembers where an entry is and which of its lists were written out, until Finish knows the
    // final counts.
    struct EntryList
    {
        size_t state;
        size_t entry;
        bool childList;
        bool effectList;
    };

    ModelProject& p_;
    std::vector<std::string> stateNames_;
    std::vector<EntryList> entryLists_;
    // One flag per child, true when no 'variants' option was given; effectAll_ is the same for
    // effects.
    std::vector<bool> childAll_;
    std::vector<bool> effectAll_;
};

}  // namespace

// Starts from an empty project, so nothing of an earlier parse survives. On failure the project
// holds whatever was read before the faulty line, without the defaults from Finish, and the error
// names the line if there was one.
bool ParseModelText(const std::string& text, ModelProject& out, std::string& error)
{
    out = ModelProject();
    Parser parser(out);
    if (!parser.Parse(text, error))
        return false;
    parser.Finish();
    return true;
}

// Builds every file in memory as pairs of name and bytes. On failure the list may already hold
// some files, so it must not be used unless the result is true.
bool BuildModelFiles(const ModelProject& project, std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                     std::string& error)
{
    files.clear();
    // Works on a copy because the file names, variants and default map are filled in below while
    // the project stays unchanged.
    DescriptorDesc d = project.descriptor;
    const AnimDataDesc& s = project.skeleton;
    if (!s.bones.empty()) {
        if (s.clips.empty()) {
            error = "a skeleton needs at least one clip";
            return false;
        }
        files.emplace_back(project.name + ".ani", WriteAnimationData(s));
        d.animationData = {project.name + ".ani"};
    }
    // Rest positions in model space, one per bone and in bone order, so the bone indices in the
    // influences also select the pivots. Each skinned mesh gets the full list.
    std::vector<Z_Vector> pivots;
    for (uint32_t b = 0; b < s.bones.size(); ++b)
        pivots.push_back(AnimRestPosition(s, b));
    d.variants.clear();
    for (const ModelMeshPart& m : project.meshes) {
        MeshDesc mesh;
        if (!BuildMesh(m.geometry, m.name, m.material.empty() ? m.name + ".mat" : m.material, mesh)) {
            error = "mesh '" + m.name + "' has no shape (or too many vertices)";
            return false;
        }
        VariantDesc v;
        v.mesh = m.name + ".msh";
        files.emplace_back(v.mesh, WriteMesh(mesh));
        if (m.skinned) {
            v.aux = m.name + ".aux";
            files.emplace_back(v.aux, WriteAux(BuildRigidSkin(m.geometry, mesh, pivots)));
        }
        // One variant per mesh in order of declaration, so the numbers in a variant map are mesh
        // indices. An unskinned mesh leaves the aux name empty.
        d.variants.push_back(v);
    }
    if (!project.explicitVariantMap) {
        d.variantMap.clear();
        for (size_t i = 0; i < d.variants.size(); ++i)
            d.variantMap.push_back(static_cast<int32_t>(i));
    }
    for (int32_t v : d.variantMap) {
        // The count is cast to signed so that -1 passes; compared as unsigned it would become a
        // huge value and be rejected.
        if (v >= static_cast<int32_t>(d.variants.size())) {
            error = "the variant map names variant " + std::to_string(v) + " of " + std::to_string(d.variants.size());
            return false;
        }
    }
    for (const StateDesc& st : d.states) {
        for (const EntryDesc& e : st.entries) {
            // Checked only when there are clips; a model without a skeleton keeps the all-ones
            // value in its entries.
            if (!s.clips.empty() && e.skeletonClip >= s.clips.size()) {
                error = "an entry names a clip that does not exist";
                return false;
            }
        }
    }
    files.emplace_back(project.name + ".mdl", WriteDescriptor(d));
    return true;
}

// Nothing is written unless all files could be built. If a write fails, the files written before
// it stay in the folder; the descriptor comes last, after the files it names.
bool WriteModelFiles(const ModelProject& project, const std::string& folder, std::string& error)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    if (!BuildModelFiles(project, files, error))
        return false;
    for (const auto& f : files) {
        const std::string path = folder + "/" + f.first;
        if (!WriteBytesToFile(f.second, path)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

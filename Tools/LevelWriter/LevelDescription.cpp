// Builds a level in memory from its text description (see LevelWriter.h).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "Tools/LevelWriter/LevelWriter.h"

namespace LevelWriter {

namespace {

// Turns a text description, one statement per line, into a filled Level, or into the bytes of a
// texture set. Tokenize splits the text into Line records, Args reads and checks the values of one
// record, and Builder applies the records to the level. Builder::Run goes over the same lines
// several times, because header values size the terrain, heights decide where water lies, and
// placements take their height from the finished ground. Names gathered on the way become the
// string table, and pathing and the thumbnail are derived last. Failures travel back as false with
// one message in a shared error string.
struct Line
{
    // Counted from 1 over the raw text, blank and comment lines included, so that error messages
    // match what an editor shows.
    int number = 0;
    // words[0] is the keyword and the values follow it. Tokenize stores no record without words,
    // and Args and Builder rely on that when they read words[0] unchecked.
    std::vector<std::string> words;
};

// Needs a non-null error, which it writes only on failure. Lines read before the failure stay in
// the output.
bool Tokenize(const std::string& text, std::vector<Line>& lines, std::string* error)
{
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before anything is skipped, so dropped lines still move the number on.
        ++number;
        Line line;
        line.number = number;
        size_t i = 0;
        while (i < raw.size()) {
            const char c = raw[i];
            // A comment starts here even directly after a word, since the word scan below also
            // stops at '#'. Inside quotes the character is kept, because the quoted branch jumps
            // straight to the closing quote.
            if (c == '#')
                break;
            // Skipping '\r' lets text with Windows line ends through: getline removes only the
            // '\n'.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            std::string word;
            if (c == '"') {
                // There are no escapes, so a quoted text ends at the next quote and cannot contain
                // one. It must also close on its own line, as only the current line is searched.
                const size_t end = raw.find('"', i + 1);
                if (end == std::string::npos) {
                    *error = "line " + std::to_string(number) + ": a quoted text is not closed";
                    return false;
                }
                word = raw.substr(i + 1, end - i - 1);
                // Continues behind the closing quote, so a following word needs no blank in
                // between.
                i = end + 1;
                // Quoted texts are marked so that they can be told from words.
                word.insert(word.begin(), '\x01');
            } else {
                // A quote in the middle of a word has no special meaning: ab"c is one plain word.
                // At the end of the line the position is set to the line's size, which ends the
                // loop.
                const size_t end = raw.find_first_of(" \t\r#", i);
                word = raw.substr(i, end == std::string::npos ? std::string::npos : end - i);
                i = end == std::string::npos ? raw.size() : end;
            }
            line.words.push_back(word);
        }
        // Guarantees that a stored line has at least a keyword.
        if (!line.words.empty())
            lines.push_back(line);
    }
    return true;
}

bool IsQuoted(const std::string& w)
{
    // The marker makes even an empty quoted text one character long, so "" still counts as a
    // value. It also means that a quoted keyword matches no statement.
    return !w.empty() && w[0] == '\x01';
}
std::string Unquote(const std::string& w)
{
    return IsQuoted(w) ? w.substr(1) : w;
}

// Reads the numbers and texts of one statement.
class Args
{
public:
    // Keeps a reference to the line and the pointer to the error string, so both must outlive this
    // object. The pointer is used without a null check.
    Args(const Line& line, std::string* error) : m_Line(line), m_Error(error) {}
    // Keeps the first message and drops later ones. Callers can therefore report a general problem
    // after a more exact one was already stored. The result is always false, so that a caller can
    // write return a.Fail(...).
    bool Fail(const std::string& what)
    {
        if (m_Error->empty())
            *m_Error = "line " + std::to_string(m_Line.number) + " (" + m_Line.words[0] + "): " + what;
        return false;
    }
    // The number of values without the keyword. The subtraction relies on the line having at least
    // one word, otherwise it would wrap around.
    size_t Count() const { return m_Line.words.size() - 1; }
    // Index 0 is the first value after the keyword. The output is untouched on failure.
    bool Float(size_t i, float& out)
    {
        if (i >= Count())
            return Fail("too few values");
        const std::string& w = m_Line.words[i + 1];
        char* end = nullptr;
        const double d = std::strtod(w.c_str(), &end);
        // Rejects words with no number at the front, with characters left over such as 12m, and
        // infinities or NaN, which strtod would accept. Quoted numbers fail as well, because of
        // their leading marker. Shutting out NaN here also keeps it free as the sign for a gap in
        // wall statements.
        if (end == w.c_str() || *end || !std::isfinite(d))
            return Fail("\"" + w + "\" is not a number");
        out = static_cast<float>(d);
        return true;
    }
    bool Int(size_t i, int32_t& out)
    {
        if (i >= Count())
            return Fail("too few values");
        const std::string& w = m_Line.words[i + 1];
        char* end = nullptr;
        // Base 0 takes the notation from the prefix: 0x10 is 16, 010 is octal and gives 8, and 10
        // is ten.
        const long long v = std::strtoll(w.c_str(), &end, 0);
        // The range joins the signed and the unsigned 32-bit range, so one reader serves both
        // kinds of field. Values above INT32_MAX wrap on the cast: 4294967295 and 0xFFFFFFFF both
        // arrive as -1, and casting that back to uint32_t restores the original.
        if (end == w.c_str() || *end || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
            return Fail("\"" + w + "\" is not a whole number");
        out = static_cast<int32_t>(v);
        return true;
    }
    bool Color(size_t i, uint32_t& out)
    {
        if (i >= Count())
            return Fail("too few values");
        std::string w = m_Line.words[i + 1];
        // The prefix is optional, so 0xFF26805F and FF26805F read the same. A bare 0x is not
        // stripped and fails below, since its x is left over after the zero.
        if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X'))
            w = w.substr(2);
        char* end = nullptr;
        const unsigned long long v = std::strtoull(w.c_str(), &end, 16);
        // Eight hexadecimal digits are the most that fit without leading zeros. The message quotes
        // the word as it was written, not the stripped copy.
        if (w.empty() || *end || v > UINT32_MAX)
            return Fail("\"" + m_Line.words[i + 1] + "\" is not a hexadecimal colour");
        out = static_cast<uint32_t>(v);
        return true;
    }
    bool Text(size_t i, std::string& out)
    {
        if (i >= Count())
            return Fail("too few values");
        // Accepts plain words as well as quoted ones, so quotes are needed only for texts that are
        // empty or contain blanks or '#'.
        out = Unquote(m_Line.words[i + 1]);
        return true;
    }
    // An optional quoted name as the last word.
    bool OptionalName(size_t fixed, std::string& name)
    {
        // Cleared first, so that a missing name comes back empty. NameIndex turns that into -1.
        name.clear();
        // Only a quoted extra word counts as a name. With four fixed values, 1 2 3 4 "gate"
        // passes, while 1 2 3 4 gate fails on the count, which catches a surplus number or a
        // forgotten quote.
        if (Count() == fixed + 1 && IsQuoted(m_Line.words.back())) {
            name = Unquote(m_Line.words.back());
            return true;
        }
        if (Count() != fixed)
            return Fail("expected " + std::to_string(fixed) + " values and an optional quoted name");
        return true;
    }
    bool Exactly(size_t n)
    {
        if (Count() != n)
            return Fail("expected " + std::to_string(n) + " values");
        return true;
    }

private:
    const Line& m_Line;
    std::string* m_Error;
};

// Smooth value noise on a lattice of the given spacing.
float Noise(uint32_t seed, float x, float y, float scale)
{
    // Maps a lattice point and the seed to a repeatable value from -1 to 1. The arithmetic is
    // unsigned so that overflow wraps in a defined way, and negative lattice indices are cast
    // before they are multiplied.
    auto hash = [seed](int32_t ix, int32_t iy) {
        uint32_t h =
            seed * 0x9E3779B9u ^ static_cast<uint32_t>(ix) * 0x85EBCA6Bu ^ static_cast<uint32_t>(iy) * 0xC2B2AE35u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return static_cast<float>(h) / 4294967295.0f * 2.0f - 1.0f;
    };
    const float fx = x / scale, fy = y / scale;
    // floor rather than a plain cast, because a cast rounds toward zero: -0.5 has to fall into
    // cell -1 with a fraction of 0.5, or the noise would break at the axes.
    const int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    const float tx = fx - ix, ty = fy - iy;
    // The curve 3t²-2t³ has no slope at 0 and 1, so neighbouring cells join without a crease. A
    // fraction of 0.25 becomes 0.15625, while 0.5 stays 0.5.
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    // Blends along x on the lower and upper lattice row, then along y between the two results. As
    // a blend of corner values, the result stays within their range.
    const float a = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * sx;
    const float b = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    // t is the position of the foot point along the segment. When both ends coincide, t is 0 and
    // the result is the distance to that single point, without dividing by zero.
    float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
    // Holds the foot point on the segment, which gives it round ends. For the segment (0,0)-(10,0)
    // and the point (13,4), t drops from 1.3 to 1 and the distance is 5.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// What a cell may be like and still be passable for one pathing category.
struct CategoryRule
{
    // The largest height difference allowed between the four corners of a cell, in height units
    // and not as an angle. A difference equal to it still passes.
    float slope;
    bool waterPasses;
};

// A circle in world coordinates. It serves both as a blocked area for pathing and as a gap cut
// into a wall.
struct Obstacle
{
    float x, y, radius;
};

class Builder
{
public:
    Builder(Level& level, std::string* error) : m_Level(level), m_Error(error) {}

    bool Run(const std::vector<Line>& lines);

private:
    Level& m_Level;
    std::string* m_Error;
    // Not owned: points at the terrain held by the level. It is null until Run has created the
    // terrain, so the helpers below must not be used earlier.
    Terrain* m_Terrain = nullptr;
    // The position of a name in this list is the index written into the records, so entries may
    // only be appended. Run writes the list out in the same order.
    std::vector<std::string> m_Names;
    // Filled by static statements with a positive radius and read by BuildPathing.
    std::vector<Obstacle> m_Obstacles;
    // The defaults, indexed by pathing category. A pathing statement replaces a whole entry.
    CategoryRule m_Rules[PATHING_CATEGORY_COUNT] = {{1.2f, false}, {0.5f, false}, {1.2f, true}, {1.2f, false}};

    // Returns -1 for an empty name. An equal name gets its earlier index, so the first name is 0
    // and a second use of it is 0 again. The comparison is case-sensitive.
    int32_t NameIndex(const std::string& name)
    {
        if (name.empty())
            return -1;
        for (size_t i = 0; i < m_Names.size(); ++i)
            if (m_Names[i] == name)
                return static_cast<int32_t>(i);
        m_Names.push_back(name);
        return static_cast<int32_t>(m_Names.size() - 1);
    }
    float Ground(float x, float y) const { return m_Terrain->GetHeight(x, y); }
    // Copies the ground height at the time of the call, so the heights must be final before
    // anything is placed.
    void Place(float* position, float x, float y)
    {
        position[0] = x;
        position[1] = y;
        position[2] = Ground(x, y);
    }
    template <class R>
    R Placement(float x, float y)
    {
        R r;
        // Clears the whole record, so fields that a statement does not set are zero. This requires
        // R to be a plain record without constructors or owned members.
        std::memset(&r, 0, sizeof r);
        r.m_Orientation[0] = 1.0f;
        Place(r.m_Position, x, y);
        return r;
    }
    // Visits the vertices row by row and passes the grid indices, the vertex itself and its world
    // position. Vertices are 2 units apart, so vertex (3, 1) lies at (6, 2). The vertex is passed
    // by reference, which lets callbacks change it.
    void ForEachVertex(const std::function<void(uint32_t, uint32_t, TerrainVertex&, float, float)>& f)
    {
        for (uint32_t j = 0; j < m_Terrain->GetVerticesDown(); ++j)
            for (uint32_t i = 0; i < m_Terrain->GetVerticesAcross(); ++i)
                f(i, j, m_Terrain->GetVertex(i, j), 2.0f * i, 2.0f * j);
    }
    bool TerrainStatement(const Line& line);
    bool Statement(const Line& line);
    void Water(uint32_t id, float level, float x0, float y0, float x1, float y1);
    void BuildPathing();
    void BuildThumbnail();
};

// Handles the statements that shape or paint the terrain. Run calls it for all height lines before
// the others, so water and painting see the finished heights.
bool Builder::TerrainStatement(const Line& line)
{
    Args a(line, m_Error);
    const std::string& kind = line.words[0];
    if (kind == "height") {
        std::string shape;
        if (!a.Text(0, shape))
            return false;
        // The values after the shape name, so v[0] is the second value of the line.
        std::vector<float> v;
        for (size_t i = 1; i < a.Count(); ++i) {
            if (line.words[i + 1] == "gap") {
                // The word gap becomes NaN, a value Float never delivers, so the wall branch can
                // check that it stands in the right place.
                v.push_back(NAN);
                continue;
            }
            float f;
            if (!a.Float(i, f))
                return false;
            v.push_back(f);
        }
        auto need = [&](size_t n) {
            // A wrong count is reported here first. The more general message of the hill, ring and
            // noise branches is then ignored by Fail and shows only when the count is right but a
            // value is not.
            return v.size() == n ? true : a.Fail("expected " + std::to_string(n) + " values after the shape");
        };
        if (shape == "flat") {
            if (!need(1))
                return false;
            // Sets the height where the other shapes add to it, so a flat line wipes out the
            // height lines before it.
            ForEachVertex([&](uint32_t, uint32_t, TerrainVertex& x, float, float) { x.m_Height = v[0]; });
        } else if (shape == "ramp") {
            if (!need(6))
                return false;
            const float dx = v[2] - v[0], dy = v[3] - v[1], len2 = dx * dx + dy * dy;
            if (len2 <= 0)
                return a.Fail("a ramp needs two different points");
            ForEachVertex([&](uint32_t, uint32_t, TerrainVertex& x, float px, float py) {
                // The position along the ramp's direction, held to 0..1. Vertices before the first
                // point get the first height and those behind the second point the second, across
                // the whole map. A ramp from (0,0) to (10,0) with heights 2 and 6 adds 4 at x = 5,
                // and 6 from x = 10 on.
                const float t = std::clamp(((px - v[0]) * dx + (py - v[1]) * dy) / len2, 0.0f, 1.0f);
                x.m_Height += v[4] + t * (v[5] - v[4]);
            });
        } else if (shape == "hill") {
            if (!need(4) || v[2] <= 0)
                return a.Fail("a hill needs x, y, a positive radius and a height");
            ForEachVertex([&](uint32_t, uint32_t, TerrainVertex& x, float px, float py) {
                const float d = std::hypot(px - v[0], py - v[1]);
                // Half a cosine wave: the full height at the centre, half of it at half the
                // radius, and zero at the rim, where the slope is zero too, so the hill meets the
                // ground without an edge.
                if (d < v[2])
                    x.m_Height += v[3] * 0.5f * (1.0f + std::cos(3.14159265f * d / v[2]));
            });
        } else if (shape == "ring") {
            if (!need(5) || !(v[3] > v[2]))
                return a.Fail("a ring needs x, y, two growing radii and a height");
            ForEachVertex([&](uint32_t, uint32_t, TerrainVertex& x, float px, float py) {
                const float d = std::hypot(px - v[0], py - v[1]);
                // A sine arch across the band, zero at both radii and highest midway. With radii
                // 10 and 20 the full height is added at distance 15.
                if (d > v[2] && d < v[3])
                    x.m_Height += v[4] * std::sin(3.14159265f * (d - v[2]) / (v[3] - v[2]));
            });
        } else if (shape == "wall") {
            // Six fixed values, then groups of four, each the gap marker and three numbers. Two
            // gaps make 14 values, and 14 - 6 = 8 divides by 4.
            if (v.size() < 6 || (v.size() - 6) % 4 != 0)
                return a.Fail("a wall needs x0 y0 x1 y1 thickness height, then gap x y radius groups");
            std::vector<Obstacle> gaps;
            for (size_t g = 6; g < v.size(); g += 4) {
                if (!std::isnan(v[g]))
                    return a.Fail("each gap starts with the word gap");
                gaps.push_back({v[g + 1], v[g + 2], v[g + 3]});
            }
            ForEachVertex([&](uint32_t, uint32_t, TerrainVertex& x, float px, float py) {
                // The thickness is split over both sides of the line: a wall of thickness 4 raises
                // vertices up to 2 units away. With vertices 2 units apart, a thin wall lying
                // between grid lines may touch none.
                if (SegmentDistance(px, py, v[0], v[1], v[2], v[3]) > v[4] * 0.5f)
                    return;
                // A vertex inside a gap circle keeps its height, which leaves an opening in the
                // wall.
                for (const Obstacle& g : gaps)
                    if (std::hypot(px - g.x, py - g.y) <= g.radius)
                        return;
                x.m_Height += v[5];
            });
        } else if (shape == "noise") {
            if (!need(3) || v[2] <= 0)
                return a.Fail("noise needs a seed, an amplitude and a positive scale");
            // The step through int64_t gives negative seeds a defined result, as a negative float
            // must not be cast straight to an unsigned type: -1 becomes 4294967295. The seed has
            // been read as a float, so whole numbers above 16777216 may round to a neighbour.
            const uint32_t seed = static_cast<uint32_t>(static_cast<int64_t>(v[0]));
            ForEachVertex([&](uint32_t, uint32_t, TerrainVertex& x, float px, float py) {
                x.m_Height += v[1] * Noise(seed, px, py, v[2]);
            });
        } else {
            return a.Fail("unknown shape \"" + shape + "\"");
        }
        return true;
    }
    if (kind == "water") {
        int32_t id;
        // Without a rectangle in the statement, the water may cover the whole map.
        float level, r[4] = {0, 0, static_cast<float>(m_Terrain->GetWorldWidth()),
                             static_cast<float>(m_Terrain->GetWorldHeight())};
        if (!a.Int(0, id) || !a.Float(1, level))
            return false;
        if (a.Count() == 6) {
            for (int i = 0; i < 4; ++i)
                if (!a.Float(2 + i, r[i]))
                    return false;
        } else if (a.Count() != 2) {
            return a.Fail("expected an id, a level and an optional rectangle");
        }
        // 0 is the mark of a vertex without water, as the shore test in Water shows, so it cannot
        // serve as an id.
        if (id <= 0)
            return a.Fail("water body ids start at 1");
        Water(static_cast<uint32_t>(id), level, r[0], r[1], r[2], r[3]);
        return true;
    }
    if (kind == "ground" || kind == "paint") {
        int32_t ts, tex;
        // Bounds far beyond the largest map, so ground can share the rectangle test with paint and
        // still reach every vertex.
        float r[4] = {-1e9f, -1e9f, 1e9f, 1e9f};
        if (!a.Int(0, ts) || !a.Int(1, tex))
            return false;
        if (kind == "paint") {
            if (!a.Exactly(6))
                return false;
            for (int i = 0; i < 4; ++i)
                if (!a.Float(2 + i, r[i]))
                    return false;
        } else if (!a.Exactly(2)) {
            return false;
        }
        // The texture index counts the texture lines from 0, and -1 is allowed too: with two such
        // lines, -1, 0 and 1 are valid. The upper limit of the set index keeps the cast to uint8_t
        // below from losing bits.
        if (ts < 0 || ts > 255 || tex < -1 ||
            tex >= static_cast<int32_t>(m_Terrain->GetBlockValues().m_TextureNames.size()))
            return a.Fail("texture-set index 0..255 and a texture index of a texture line (or -1)");
        // The rectangle includes its edges, and a later statement overwrites an earlier one. A
        // ground line therefore belongs before the paint lines it should not cover.
        ForEachVertex([&](uint32_t i, uint32_t j, TerrainVertex& x, float px, float py) {
            if (px >= r[0] && px <= r[2] && py >= r[1] && py <= r[3]) {
                m_Terrain->SetTextureSetIndex(i, j, static_cast<uint8_t>(ts));
                x.m_Texture = tex;
            }
        });
        return true;
    }
    return a.Fail("not a terrain statement");
}

// Works in two passes: the first floods vertices below the level inside the rectangle, the second
// marks the shore around them. The shore needs the finished flood, since it also looks at
// neighbours that come later in the grid.
void Builder::Water(uint32_t id, float level, float x0, float y0, float x1, float y1)
{
    m_Terrain->AddWaterBody(id, level);
    const uint32_t across = m_Terrain->GetVerticesAcross(), down = m_Terrain->GetVerticesDown();
    // Marks only the vertices flooded by this call. The water flag on a vertex could not tell them
    // from those of another body.
    std::vector<uint8_t> wet(static_cast<size_t>(across) * down, 0);
    ForEachVertex([&](uint32_t i, uint32_t j, TerrainVertex& x, float px, float py) {
        // Strictly below the level, so ground exactly at water height stays dry. Where bodies
        // overlap, the later one takes over the vertex.
        if (px >= x0 && px <= x1 && py >= y0 && py <= y1 && x.m_Height < level) {
            x.m_WaterBody = id;
            x.m_Flags |= Terrain::kFlagWaterSurface;
            wet[static_cast<size_t>(j) * across + i] = 1;
        }
    });
    // The shore: dry vertices next to this body's water.
    ForEachVertex([&](uint32_t i, uint32_t j, TerrainVertex& x, float px, float py) {
        // Vertices that already belong to a water body, as water or as shore, keep it. The shore
        // is confined to the rectangle as well.
        if (wet[static_cast<size_t>(j) * across + i] || x.m_WaterBody != 0 || px < x0 || px > x1 || py < y0 || py > y1)
            return;
        // Looks at the eight neighbours, diagonals included. The vertex itself is visited too but
        // does no harm, since it is known to be dry. One wet neighbour is enough.
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                // Signed, so that index 0 minus 1 gives -1 and is caught by the test below instead
                // of wrapping to a huge number.
                const int32_t ni = static_cast<int32_t>(i) + di, nj = static_cast<int32_t>(j) + dj;
                if (ni < 0 || nj < 0 || ni >= static_cast<int32_t>(across) || nj >= static_cast<int32_t>(down))
                    continue;
                if (wet[static_cast<size_t>(nj) * across + ni]) {
                    x.m_WaterBody = id;
                    x.m_Flags |= Terrain::kFlagShore;
                    return;
                }
            }
    });
}

// Handles one placement or record statement. Each branch checks all its values before it adds a
// record or a name, so a failing line leaves the level unchanged.
bool Builder::Statement(const Line& line)
{
    Args a(line, m_Error);
    const std::string& kind = line.words[0];
    std::string name, text;
    float f[9];
    int32_t n[6];
    // Reads count values starting at value first into f[0], f[1] and so on: floats(3, 7) fills
    // f[0] to f[6] from the fourth value on. The count must not exceed the size of f, and ints
    // works the same way with n.
    auto floats = [&](size_t first, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!a.Float(first + i, f[i]))
                return false;
        return true;
    };
    auto ints = [&](size_t first, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (!a.Int(first + i, n[i]))
                return false;
        return true;
    };
    auto onMap = [&](float x, float y) {
        // The edges of the map count as inside.
        if (x < 0 || y < 0 || x > m_Terrain->GetWorldWidth() || y > m_Terrain->GetWorldHeight())
            return a.Fail("the position lies outside the map");
        return true;
    };
    if (kind == "player") {
        if (!a.Exactly(4) || !ints(0, 4))
            return false;
        // The number is used as an index into the ten relations of a slot below.
        if (n[0] < 0 || n[0] > 9)
            return a.Fail("player index 0..9");
        LevelPlayerSlot s;
        std::memset(&s, 0, sizeof s);
        s.m_Player = n[0];
        s.m_Clan = n[1];
        s.m_Team = n[2];
        s.m_Computer = n[3];
        // Added before the relations are computed, so that the new player is part of both loops.
        // They are recomputed for all slots with each player line, which makes the order of the
        // lines irrelevant.
        m_Level.m_PlayerSlots.push_back(s);
        // Allied within a team, hostile to the others.
        for (LevelPlayerSlot& slot : m_Level.m_PlayerSlots)
            for (const LevelPlayerSlot& other : m_Level.m_PlayerSlots) {
                // 0 is allied, 1 hostile. A slot compared with itself has the same team and gets
                // 0.
                slot.m_Relations[other.m_Player] = slot.m_Team == other.m_Team ? 0 : 1;
                // Numbers without a player count as hostile. After a first line for player 0, its
                // relations are 0 for itself and 1 for 1 to 9; when player 3 joins the same team,
                // entry 3 turns to 0.
                for (int32_t p = 0; p < 10; ++p)
                    if (p != slot.m_Player && !std::any_of(m_Level.m_PlayerSlots.begin(), m_Level.m_PlayerSlots.end(),
                                                           [p](const LevelPlayerSlot& x) { return x.m_Player == p; }))
                        slot.m_Relations[p] = 1;
            }
        return true;
    }
    if (kind == "start") {
        if (!a.Exactly(2) || !floats(0, 2) || !onMap(f[0], f[1]))
            return false;
        StartPosition s;
        std::memset(&s, 0, sizeof s);
        Place(s.m_Position, f[0], f[1]);
        m_Level.m_StartPositions.push_back(s);
        return true;
    }
    if (kind == "unit") {
        // Name checks come first in such conditions because they also check the number of values.
        // The position is tested last, once both coordinates have been read.
        if (!a.OptionalName(4, name) || !ints(0, 2) || !a.Float(2, f[0]) || !a.Float(3, f[1]) || !onMap(f[0], f[1]))
            return false;
        UnitPlacement u = Placement<UnitPlacement>(f[0], f[1]);
        u.m_Kind = n[0];
        u.m_Owner = n[1];
        u.m_NameIndex = NameIndex(name);
        m_Level.m_UnitPlacements.push_back(u);
        return true;
    }
    if (kind == "building") {
        if (!a.OptionalName(6, name) || !ints(0, 2) || !a.Float(2, f[0]) || !a.Float(3, f[1]) || !a.Int(4, n[2]) ||
            !a.Int(5, n[3]) || !onMap(f[0], f[1]))
            return false;
        BuildingPlacement b = Placement<BuildingPlacement>(f[0], f[1]);
        b.m_Kind = n[0];
        b.m_Owner = n[1];
        b.m_FirePercent = static_cast<uint32_t>(n[2]);
        b.m_HitPointPercent = static_cast<uint32_t>(n[3]);
        b.m_NameIndex = NameIndex(name);
        m_Level.m_BuildingPlacements.push_back(b);
        return true;
    }
    if (kind == "object") {
        if (!a.OptionalName(3, name) || !a.Int(0, n[0]) || !floats(1, 2) || !onMap(f[0], f[1]))
            return false;
        ObjectPlacement o = Placement<ObjectPlacement>(f[0], f[1]);
        o.m_Kind = n[0];
        o.m_NameIndex = NameIndex(name);
        o.m_Scale[0] = o.m_Scale[1] = o.m_Scale[2] = 1.0f;
        m_Level.m_ObjectPlacements.push_back(o);
        return true;
    }
    if (kind == "static") {
        if (!a.OptionalName(7, name) || !a.Int(0, n[0]) || !floats(1, 3) || !a.Int(4, n[1]) || !a.Int(5, n[2]) ||
            !a.Int(6, n[3]) || !onMap(f[0], f[1]))
            return false;
        StaticPlacement s = Placement<StaticPlacement>(f[0], f[1]);
        s.m_Kind = n[0];
        s.m_NameIndex = NameIndex(name);
        s.m_Values[0] = n[1];
        s.m_Values[1] = n[2];
        s.m_Values[2] = n[3];
        // The third number is a blocking radius. It is not stored in the placement and acts only
        // through the pathing; 0 or less leaves the ground passable.
        if (f[2] > 0)
            m_Obstacles.push_back({f[0], f[1], f[2]});
        m_Level.m_StaticPlacements.push_back(s);
        return true;
    }
    if (kind == "wide") {
        if (!a.OptionalName(3, name) || !a.Int(0, n[0]) || !floats(1, 2) || !onMap(f[0], f[1]))
            return false;
        WideStaticPlacement w = Placement<WideStaticPlacement>(f[0], f[1]);
        w.m_Kind = n[0];
        w.m_NameIndex = NameIndex(name);
        m_Level.m_WideStaticPlacements.push_back(w);
        return true;
    }
    if (kind == "effect") {
        if (!a.OptionalName(4, name) || !a.Int(0, n[0]) || !floats(1, 3) || !onMap(f[0], f[1]))
            return false;
        EffectPlacement e = Placement<EffectPlacement>(f[0], f[1]);
        e.m_Kind = n[0];
        e.m_ParticleFactor = f[2];
        e.m_NameIndex = NameIndex(name);
        m_Level.m_EffectPlacements.push_back(e);
        return true;
    }
    if (kind == "sound") {
        if (!a.Exactly(4) || !a.Int(0, n[0]) || !floats(1, 3) || !onMap(f[0], f[1]))
            return false;
        SoundEmitterPlacement s;
        std::memset(&s, 0, sizeof s);
        Place(s.m_Position, f[0], f[1]);
        s.m_SoundEvent = n[0];
        s.m_Volume = f[2];
        s.m_Parameter1 = 20;
        s.m_Parameter2 = 40;
        m_Level.m_SoundEmitters.push_back(s);
        return true;
    }
    if (kind == "pair") {
        // Both ends must lie on the map, and each gets its own ground height below.
        if (!a.OptionalName(5, name) || !a.Int(0, n[0]) || !floats(1, 4) || !onMap(f[0], f[1]) || !onMap(f[2], f[3]))
            return false;
        ObjectPairPlacement p = Placement<ObjectPairPlacement>(f[0], f[1]);
        p.m_Kind = n[0];
        p.m_NameIndex = NameIndex(name);
        Place(p.m_SecondPosition, f[2], f[3]);
        m_Level.m_ObjectPairs.push_back(p);
        return true;
    }
    if (kind == "waypoint") {
        if (!a.Exactly(4) || !a.Text(0, name) || !floats(1, 3) || !onMap(f[0], f[1]))
            return false;
        MapWaypointRecord w;
        std::memset(&w, 0, sizeof w);
        w.m_NameIndex = NameIndex(name);
        w.m_X = f[0];
        w.m_Y = f[1];
        w.m_Value = f[2];
        m_Level.m_MapWaypoints.push_back(w);
        return true;
    }
    if (kind == "aimarker") {
        if (!a.Exactly(5) || !a.Text(0, name) || !floats(1, 2) || !a.Int(3, n[0]) || !a.Float(4, f[2]) ||
            !onMap(f[0], f[1]))
            return false;
        AIMarkerRecord m;
        std::memset(&m, 0, sizeof m);
        m.m_NameIndex = NameIndex(name);
        Place(m.m_Position, f[0], f[1]);
        m.m_Weight = static_cast<uint8_t>(n[0]);
        m.m_Value = f[2];
        m_Level.m_AIMarkers.push_back(m);
        return true;
    }
    if (kind == "horse") {
        if (!a.OptionalName(5, name) || !a.Int(0, n[0]) || !floats(1, 2) || !a.Int(3, n[1]) || !a.Float(4, f[2]) ||
            !onMap(f[0], f[1]))
            return false;
        HorseMarkerRecord h;
        std::memset(&h, 0, sizeof h);
        h.m_MarkerType = n[0];
        h.m_NameIndex = NameIndex(name);
        Place(h.m_Position, f[0], f[1]);
        h.m_Value = f[2];
        h.m_HorseCount = n[1];
        h.m_Unread32[0] = h.m_Unread32[1] = -1;
        m_Level.m_HorseMarkers.push_back(h);
        return true;
    }
    if (kind == "waterpoint") {
        if (!a.Exactly(3) || !a.Text(0, name) || !floats(1, 2) || !onMap(f[0], f[1]))
            return false;
        WaterPointRecord w;
        std::memset(&w, 0, sizeof w);
        w.m_NameIndex = NameIndex(name);
        Place(w.m_Position, f[0], f[1]);
        m_Level.m_WaterPoints.push_back(w);
        return true;
    }
    if (kind == "valuepair") {
        if (!a.Exactly(2) || !ints(0, 2))
            return false;
        // Values from 2147483648 to 4294967295 come back intact here, since the cast undoes the
        // wrap made in Args::Int.
        m_Level.m_ValuePairs.push_back({{static_cast<uint32_t>(n[0]), static_cast<uint32_t>(n[1])}});
        return true;
    }
    if (kind == "light") {
        uint32_t color;
        // Ten fixed values: type, light set, colour and seven numbers, which are the position in
        // f[0..2], the direction in f[3..5] and the range in f[6]. The position is taken as given,
        // without a map check or ground height.
        if (!a.OptionalName(10, name) || !ints(0, 2) || !a.Color(2, color) || !floats(3, 7))
            return false;
        LevelLightRecord l;
        std::memset(&l, 0, sizeof l);
        l.m_Type = n[0];
        l.m_LightSet = n[1];
        l.m_Diffuse = color;
        // One colour from the line serves as both diffuse and ambient.
        l.m_Ambient = color;
        l.m_Specular = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            l.m_Position[i] = f[i];
            l.m_Direction[i] = f[3 + i];
        }
        l.m_Range = f[6];
        l.m_Attenuation[0] = 1.0f;
        l.m_NameIndex = NameIndex(name);
        m_Level.m_Lights.push_back(l);
        return true;
    }
    if (kind == "alert") {
        if (!a.OptionalName(5, name) || !a.Int(0, n[0]) || !floats(1, 2) || !a.Int(3, n[1]) || !a.Int(4, n[2]) ||
            !onMap(f[0], f[1]))
            return false;
        ForestAlertPlacement p;
        std::memset(&p, 0, sizeof p);
        Place(p.m_Position, f[0], f[1]);
        p.m_Kind = n[0];
        p.m_Value = n[1];
        p.m_AlertRow = n[2];
        p.m_NameIndex = NameIndex(name);
        m_Level.m_ForestAlerts.push_back(p);
        return true;
    }
    if (kind == "camera") {
        // Eye and target are full points with their own heights, so they are neither placed on the
        // ground nor held to the map.
        if (!a.Exactly(7) || !a.Text(0, name) || !floats(1, 6))
            return false;
        CameraWaypointRecord c;
        c.m_NameIndex = NameIndex(name);
        for (int i = 0; i < 3; ++i) {
            c.m_Eye[i] = f[i];
            c.m_Target[i] = f[3 + i];
        }
        m_Level.m_CameraWaypoints.push_back(c);
        return true;
    }
    return a.Fail("unknown statement");
}

// Needs the final heights, the water flags and the complete obstacle list, so Run calls it after
// the last statement. For each category it sets the passable cells in the region matrix, then
// derives the region map from that matrix where the category has one.
void Builder::BuildPathing()
{
    const uint32_t W = m_Terrain->GetCellsAcross(), H = m_Terrain->GetCellsDown();
    m_Level.InitPathingCategories();
    for (int32_t c = 0; c < PATHING_CATEGORY_COUNT; ++c) {
        PathingCategory& cat = m_Level.m_Categories[c];
        const CategoryRule& rule = m_Rules[c];
        // The rule is stored with the category too, with water passage written as 1 or 0.
        cat.m_FirstValue = rule.slope;
        cat.m_SecondValue = rule.waterPasses ? 1.0f : 0.0f;
        RegionMatrix& matrix = *cat.m_RegionMatrix;
        matrix.Create(W, H);
        for (uint32_t r = 0; r < H; ++r) {
            for (uint32_t col = 0; col < W; ++col) {
                // The four corners of the cell. A grid of W cells has a further vertex at its end,
                // so col + 1 and r + 1 stay valid.
                const float h[4] = {m_Terrain->GetVertex(col, r).m_Height, m_Terrain->GetVertex(col + 1, r).m_Height,
                                    m_Terrain->GetVertex(col, r + 1).m_Height,
                                    m_Terrain->GetVertex(col + 1, r + 1).m_Height};
                // With corner heights 0, 0.2, 0.5 and 0.9 the difference is 0.9: passable under a
                // limit of 1.2, but not under 0.5.
                const float rise = *std::max_element(h, h + 4) - *std::min_element(h, h + 4);
                if (rise > rule.slope)
                    continue;
                bool wet = false;
                // k runs over the corners, its low bit stepping across and its high bit down:
                // (0,0), (1,0), (0,1), (1,1). A single corner under water makes the cell wet.
                for (uint32_t k = 0; k < 4; ++k)
                    wet |=
                        (m_Terrain->GetVertex(col + (k & 1), r + (k >> 1)).m_Flags & Terrain::kFlagWaterSurface) != 0;
                if (wet && !rule.waterPasses)
                    continue;
                // The centre of the cell in world units, cells being 2 wide: column 3 in row 0 has
                // its centre at (7, 1). Obstacles block a cell only if they reach its centre, so a
                // small one between centres may block none.
                const float cx = 2.0f * col + 1.0f, cy = 2.0f * r + 1.0f;
                bool blocked = false;
                for (const Obstacle& o : m_Obstacles)
                    blocked |= std::hypot(cx - o.x, cy - o.y) <= o.radius;
                if (!blocked)
                    matrix.SetCell(col, r);
            }
        }
        if (c == PATHING_CATEGORY_FLOATER || c == PATHING_CATEGORY_WALKER)
            *cat.m_BitArray = matrix.GetBits();
        if (cat.m_RegionMap) {
            // The matrix must be complete by now, since the regions are derived from its cells.
            ComputeRegionMap(matrix, W, H, m_Terrain, *cat.m_RegionMap);
            cat.m_RegionMap->SetWorldSize(static_cast<float>(2 * W), static_cast<float>(2 * H));
            cat.m_HasRegionMap = 1;
        }
    }
    // Relies on InitPathingCategories giving the AI category a region map. Each region gets one
    // value, in region order, taken from its first word.
    const PathingRegionMap& ai = *m_Level.m_Categories[PATHING_CATEGORY_AI].m_RegionMap;
    m_Level.m_RegionValues.clear();
    for (uint32_t n = 0; n < ai.GetRegionCount(); ++n)
        m_Level.m_RegionValues.push_back(static_cast<float>(ai.GetRegion(n)->m_Words[0]));
    m_Level.m_HasRegionValues = true;
}

void Builder::BuildThumbnail()
{
    const float lo = m_Terrain->GetLowestGround(), hi = m_Terrain->GetHighestGround();
    // On level ground the difference is about 0, and dividing by 1 instead gives such a map the
    // colour of its lowest point.
    const float range = hi - lo > 0.001f ? hi - lo : 1.0f;
    m_Level.m_Thumbnail.assign(LEVEL_THUMBNAIL_PIXELS, 0);
    for (uint32_t py = 0; py < LEVEL_THUMBNAIL_SIDE; ++py) {
        for (uint32_t px = 0; px < LEVEL_THUMBNAIL_SIDE; ++px) {
            // The half steps sample the middle of each pixel, so the sample points never lie on
            // the map's edge.
            const float x = (px + 0.5f) * m_Terrain->GetWorldWidth() / LEVEL_THUMBNAIL_SIDE;
            // Row 0 of the picture is the north edge.
            const float y = (LEVEL_THUMBNAIL_SIDE - py - 0.5f) * m_Terrain->GetWorldHeight() / LEVEL_THUMBNAIL_SIDE;
            float depth;
            uint16_t p;
            if (m_Terrain->GetWaterDepth(x, y, &depth)) {
                // Pixels are 16 bits: 5 for red, 6 for green, 5 for blue. Water gets one fixed
                // blue whatever its depth.
                p = static_cast<uint16_t>((4 << 11) | (12 << 5) | 22);
            } else {
                const float t = (m_Terrain->GetHeight(x, y) - lo) / range;
                // Blends from (6, 24, 5) at the lowest ground to (26, 58, 21) at the highest. The
                // limits below keep a channel from spilling into the bits of its neighbour if a
                // height exceeds the range.
                const uint32_t r = static_cast<uint32_t>(6 + 20 * t), g = static_cast<uint32_t>(24 + 34 * t),
                               b = static_cast<uint32_t>(5 + 16 * t);
                p = static_cast<uint16_t>((std::min(r, 31u) << 11) | (std::min(g, 63u) << 5) | std::min(b, 31u));
            }
            m_Level.m_Thumbnail[py * LEVEL_THUMBNAIL_SIDE + px] = p;
        }
    }
}

// Expects an empty error string. The level is cleared first, so after a failure it holds neither
// its old content nor a complete new one.
bool Builder::Run(const std::vector<Line>& lines)
{
    // The assignments that follow are defaults for statements the text may leave out.
    m_Level.Clear();
    m_Level.m_Flags = 0;
    m_Level.m_HeaderValues[3] = 1;
    m_Level.m_FogColor = Z_Color(0.25f, 0.5f, 0.5f, 0.3f);
    m_Level.m_ColorA = Z_Color(0xFFFFFFFFu);
    m_Level.m_ColorB = Z_Color(0xFF26805Fu);
    m_Level.m_ThreeValues[0] = 0;
    m_Level.m_ThreeValues[1] = 4;
    m_Level.m_ThreeValues[2] = 32;
    uint32_t W = 0, H = 0;
    std::vector<std::string> textures;
    bool hasSet = false;
    std::string setName;
    uint32_t detail = 0;
    float clouds[5] = {20, 60, 30, 10, 70};
    float wind[3] = {1, 0, 0};
    uint32_t lightColors[3] = {0xFFBFBFBFu, 0xFF404040u, 0xFFFFFFFFu};
    // The first pass reads only the header statements, wherever they stand, and passes over other
    // keywords. A repeated statement replaces the earlier one, except texture, which adds to the
    // list.
    for (const Line& line : lines) {
        Args a(line, m_Error);
        const std::string& k = line.words[0];
        int32_t n[3];
        float f[5];
        std::string text;
        if (k == "size") {
            if (!a.Exactly(2) || !a.Int(0, n[0]) || !a.Int(1, n[1]))
                return false;
            if (n[0] < 2 || n[0] > 256 || n[1] < 2 || n[1] > 256)
                return a.Fail("sizes are 2..256 cells");
            W = static_cast<uint32_t>(n[0]);
            H = static_cast<uint32_t>(n[1]);
        } else if (k == "name" || k == "description") {
            if (!a.Exactly(1) || !a.Text(0, text))
                return false;
            Z_String s;
            s.AssignUtf8(text.c_str());
            (k == "name" ? m_Level.m_Name : m_Level.m_Description) = s;
        } else if (k == "players") {
            if (!a.Exactly(1) || !a.Int(0, n[0]))
                return false;
            if (n[0] < 1 || n[0] > 8)
                return a.Fail("1..8 players");
            // The same slot as header value 3, so of "players 5" and "header 3 4" the later line
            // wins.
            m_Level.m_HeaderValues[2] = n[0];
        } else if (k == "header") {
            if (!a.Exactly(2) || !a.Int(0, n[0]) || !a.Int(1, n[1]))
                return false;
            if (n[0] < 1 || n[0] > 6)
                return a.Fail("header values are numbered 1..6");
            m_Level.m_HeaderValues[n[0] - 1] = n[1];
        } else if (k == "flags") {
            if (!a.Exactly(1) || !a.Int(0, n[0]))
                return false;
            m_Level.m_Flags = static_cast<uint16_t>(n[0]);
        } else if (k == "colors") {
            uint32_t c[2];
            if (!a.Exactly(2) || !a.Color(0, c[0]) || !a.Color(1, c[1]))
                return false;
            m_Level.m_ColorA = Z_Color(c[0]);
            m_Level.m_ColorB = Z_Color(c[1]);
        } else if (k == "fog") {
            uint32_t c;
            if (!a.Exactly(1) || !a.Color(0, c))
                return false;
            m_Level.m_FogColor = Z_Color(c);
        } else if (k == "values") {
            if (!a.Exactly(3) || !a.Int(0, n[0]) || !a.Int(1, n[1]) || !a.Int(2, n[2]))
                return false;
            for (int i = 0; i < 3; ++i)
                m_Level.m_ThreeValues[i] = static_cast<uint32_t>(n[i]);
        } else if (k == "textureset") {
            if (!a.Exactly(2) || !a.Text(0, setName) || !a.Int(1, n[0]))
                return false;
            hasSet = true;
            detail = static_cast<uint32_t>(n[0]);
        } else if (k == "texture") {
            if (!a.Exactly(1) || !a.Text(0, text))
                return false;
            textures.push_back(text);
        } else if (k == "clouds") {
            if (!a.Exactly(5))
                return false;
            for (int i = 0; i < 5; ++i)
                if (!a.Float(i, clouds[i]))
                    return false;
            if (clouds[0] < 0 || clouds[0] > 100 || clouds[4] == 0)
                return a.Fail("a cloud speed of 0..100 and a maximum humidity other than 0");
        } else if (k == "wind") {
            if (!a.Exactly(3) || !a.Float(0, wind[0]) || !a.Float(1, wind[1]) || !a.Float(2, wind[2]))
                return false;
        } else if (k == "lightcolor") {
            // The number is checked before it is used as an index, as the conditions run from left
            // to right. If a value cannot be read at all, its own message stands and this one is
            // ignored.
            if (!a.Exactly(2) || !a.Int(0, n[0]) || n[0] < 1 || n[0] > 3 || !a.Color(1, lightColors[n[0] - 1]))
                return a.Fail("a light number 1..3 and a colour");
        } else if (k == "pathing") {
            if (!a.Exactly(3) || !a.Int(0, n[0]) || !a.Float(1, f[0]) || !a.Text(2, text))
                return false;
            if (n[0] < 0 || n[0] > 3 || (text != "pass" && text != "block"))
                return a.Fail("a category 0..3, a slope and pass or block");
            m_Rules[n[0]] = {f[0], text == "pass"};
        }
    }
    // A size line yields at least 2, so 0 means that there was none.
    if (W == 0) {
        *m_Error = "the description has no size line";
        return false;
    }
    m_Level.m_pTerrain.reset(new ::Terrain());
    m_Terrain = m_Level.m_pTerrain.get();
    // Only now do the vertices and lights exist that the rest of this method fills in.
    m_Terrain->Create(W, H);
    Terrain::BlockValues& bv = m_Terrain->EditBlockValues();
    // Kept in the order of the lines, since ground and paint refer to textures by their position
    // here. This must therefore precede the terrain statements.
    for (const std::string& t : textures) {
        Z_String s;
        s.AssignUtf8(t.c_str());
        bv.m_TextureNames.push_back(s);
    }
    bv.m_HasTextureSet = hasSet;
    bv.m_TextureSetName.AssignUtf8(setName.c_str());
    bv.m_TextureDetail = detail;
    for (int i = 0; i < 3; ++i) {
        bv.m_StoredDirections[i] = m_Terrain->GetLight(i).m_Direction;
        m_Terrain->SetLightColor(i, Z_Color(lightColors[i]));
    }
    bv.m_CloudSpeed = clouds[0];
    bv.m_MaxCloudSpeed = clouds[1];
    bv.m_InitialHumidity = clouds[2];
    bv.m_MinHumidity = clouds[3];
    bv.m_MaxHumidity = clouds[4];
    bv.m_WindDirection = Z_Vector(wind[0], wind[1], wind[2]);
    // Only the direction counts: wind lines of 3 0 0 and 1 0 0 give the same result.
    bv.m_WindDirection.Normalize();
    // 24-bit vertex colours: the newer grid entries keep no alpha.
    ForEachVertex([](uint32_t, uint32_t, TerrainVertex& v, float, float) { v.m_Color = 0x00FFFFFFu; });

    static const char* const kTerrain[] = {"height", "water", "ground", "paint"};
    // Keywords the last pass must skip: those read above, and tsentry and groundstyle, which
    // BuildTextureSet reads. A new header statement has to be added here too, or Statement rejects
    // it as unknown.
    static const char* const kHeader[] = {"size",   "name",       "description", "players",    "header",     "flags",
                                          "colors", "fog",        "values",      "textureset", "texture",    "clouds",
                                          "wind",   "lightcolor", "pathing",     "tsentry",    "groundstyle"};
    // Heights first (water follows the ground), then water and painting.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Line& line : lines) {
            const std::string& k = line.words[0];
            const bool isHeight = k == "height";
            if (std::find(std::begin(kTerrain), std::end(kTerrain), k) == std::end(kTerrain) || isHeight != (pass == 0))
                continue;
            if (!TerrainStatement(line))
                return false;
        }
    }
    m_Terrain->ComputeGeometry();
    // The placements come last, when the ground they stand on is final. Misspelled keywords also
    // end up here and are reported by Statement.
    for (const Line& line : lines) {
        const std::string& k = line.words[0];
        if (std::find(std::begin(kTerrain), std::end(kTerrain), k) != std::end(kTerrain) ||
            std::find(std::begin(kHeader), std::end(kHeader), k) != std::end(kHeader))
            continue;
        if (!Statement(line))
            return false;
    }
    // Without a light line the level gets two standard lights. One light line is enough to leave
    // both out.
    if (m_Level.m_Lights.empty()) {
        LevelLightRecord l;
        std::memset(&l, 0, sizeof l);
        l.m_Type = 4;
        l.m_LightSet = 1;
        l.m_Ambient = 0xFF606060u;
        l.m_Range = 0.6f;
        l.m_NameIndex = -1;
        m_Level.m_Lights.push_back(l);
        // Reuses the record just stored, so light set 1 and the missing name carry over to the
        // second light. Fields that must differ are set again.
        l.m_Type = 3;
        l.m_Diffuse = 0xFFFFFFFFu;
        l.m_Ambient = 0;
        l.m_Range = 0;
        const Z_Vector d = m_Terrain->GetLight(2).m_Direction;
        l.m_Direction[0] = d.x;
        l.m_Direction[1] = d.y;
        l.m_Direction[2] = d.z;
        m_Level.m_Lights.push_back(l);
    }
    // The string table of the names used.
    std::vector<uint8_t> block(8);
    for (const std::string& s : m_Names) {
        Z_String z;
        z.AssignUtf8(s.c_str());
        // Running up to and including the length adds the closing zero. Each unit is written low
        // byte first, so "ab" takes 6 bytes.
        for (uint32_t i = 0; i <= z.GetLength(); ++i) {
            const char16_t c = i < z.GetLength() ? z.GetWide()[i] : 0;
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    const uint32_t count = static_cast<uint32_t>(m_Names.size()), size = static_cast<uint32_t>(block.size());
    // The first eight bytes were left free for the count and the total size, low byte first, the
    // size including these eight. With "ab" as the only name they hold 1 and 14.
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(count >> (8 * i));
        block[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    m_Level.m_StringTable.LoadFromBlock(block.data(), size);
    BuildPathing();
    BuildThumbnail();
    Z_String shortName = m_Level.m_Name;
    m_Level.m_ShortName = shortName;
    return true;
}

}  // namespace

// Returns false with a message if the text is wrong. The level is then not usable, since Run may
// have stopped halfway.
bool BuildLevel(const std::string& text, Level& level, std::string* error)
{
    std::string scratch;
    // A caller may pass null. The code below writes through the pointer unchecked, so it gets a
    // local string instead.
    if (!error)
        error = &scratch;
    // Necessary because Args::Fail writes only into an empty string: a message left from an
    // earlier call would hide the new one.
    error->clear();
    std::vector<Line> lines;
    if (!Tokenize(text, lines, error))
        return false;
    Builder builder(level, error);
    return builder.Run(lines);
}

// Reads only its own three statements and passes over the rest, so one description can serve both
// this function and BuildLevel. The lines may come in any order, as nothing is written before all
// are read.
bool BuildTextureSet(const std::string& text, std::vector<uint8_t>& out, std::string* error)
{
    std::string scratch;
    if (!error)
        error = &scratch;
    error->clear();
    out.clear();
    std::vector<Line> lines;
    if (!Tokenize(text, lines, error))
        return false;
    std::string setName;
    uint32_t style = 0;
    struct Entry
    {
        int32_t index, type;
        uint32_t color;
        std::string texture;
    };
    std::vector<Entry> entries;
    for (const Line& line : lines) {
        Args a(line, error);
        if (line.words[0] == "textureset") {
            // No check on the number of values, because the line also carries the detail value
            // that Builder::Run reads.
            if (!a.Text(0, setName))
                return false;
        } else if (line.words[0] == "groundstyle") {
            int32_t s;
            if (!a.Exactly(1) || !a.Int(0, s) || s < 0 || s > 2)
                return a.Fail("a ground style 0..2");
            style = static_cast<uint32_t>(s);
        } else if (line.words[0] == "tsentry") {
            Entry e;
            if (!a.Exactly(4) || !a.Int(0, e.index) || !a.Int(1, e.type) || !a.Color(2, e.color) ||
                !a.Text(3, e.texture))
                return false;
            // The index is written as a single byte below.
            if (e.index < 0 || e.index > 255)
                return a.Fail("entry index 0..255");
            entries.push_back(e);
        }
    }
    // Success with empty output: a text without entries describes no texture set, and the caller
    // can tell by the size of out.
    if (entries.empty())
        return true;
    // Appends the low byte first, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto str = [&](const std::string& s) {
        Z_String z;
        z.AssignUtf8(s.c_str());
        out.push_back(0);
        // The length counts 16-bit units with the closing zero, but an empty text has length 0 and
        // no zero behind it. After the leading zero byte, "ab" is written as length 3 and 6 bytes,
        // 11 bytes in all; an empty text takes 5.
        const uint32_t n = z.GetLength() == 0 ? 0 : z.GetLength() + 1;
        u32(n);
        for (uint32_t i = 0; i < n; ++i) {
            const char16_t c = i < z.GetLength() ? z.GetWide()[i] : 0;
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
    };
    u32(0);
    u32(style);
    str(setName);
    u32(static_cast<uint32_t>(entries.size()));
    // Entries are written in text order, neither sorted by index nor checked for duplicates. The
    // texture name appears twice in each, before and after the index byte.
    for (const Entry& e : entries) {
        str(e.texture);
        out.push_back(static_cast<uint8_t>(e.index));
        str(e.texture);
        u32(static_cast<uint32_t>(e.type));
        u32(e.color);
    }
    return true;
}

}  // namespace LevelWriter

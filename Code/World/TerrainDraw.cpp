// Drawing the terrain: blocks with their quadtrees, culling against the
// view, the ground in runs of one texture, the southern apron, the water
// meshes and their animation, and the cloud-shadow and wobble steps.
#include <algorithm>
#include <cmath>

#include "World/FogOfWar.h"
#include "World/Terrain.h"
#include "World/TerrainBlock.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_BoundBox.h"

namespace {

// The 3 x 3 patch's triangles over its local vertices 0..8 (row-major from
// the low corner).
const uint16_t kPatchPattern[24] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7};

// In 256ths of the texture these are 3, 42 and 40: a frame is 40 wide with a gap of 2 before the
// next, and the sixth frame ends at 3 + 5 * 42 + 40 = 253.
constexpr float kWaterAtlasStart = 0.01171875f;
constexpr float kWaterAtlasStep = 0.1640625f;
constexpr float kWaterAtlasSize = 0.15625f;
constexpr uint32_t kWaterAlpha = 102;

// The smallest sphere around both (either may be empty: radius 0).
void MergeSpheres(Z_Vector& c, float& r, const Z_Vector& c2, float r2)
{
    // An empty sphere must not take part: its centre is only a placeholder (0, 0, 0) and would
    // drag the result towards the map's corner.
    if (r2 <= 0.0f)
        return;
    if (r <= 0.0f) {
        c = c2;
        r = r2;
        return;
    }
    Z_MergeSphere(c, r, c2, r2);
}

// The water atlas's texture coordinates at (x, y) of the patch whose first
// cell is (cellX, cellY), for animation frame `frame`.
void WaterUV(float x, float y, int32_t cellX, int32_t cellY, uint32_t frame, float* u, float* v)
{
    // The 36 frames lie in 6 rows of 6. Frame 8 is column 2, row 1, so su = (3 + 2 * 42) / 256 and
    // sv = (3 + 42) / 256.
    const float su = kWaterAtlasStart + kWaterAtlasStep * static_cast<float>(frame % 6);
    const float sv = kWaterAtlasStart + kWaterAtlasStep * static_cast<float>(frame / 6);
    const int32_t ci = static_cast<int32_t>(x / 2.0f), cj = static_cast<int32_t>(y / 2.0f);
    // Patches start on multiples of 4 cells, so the remainder is the offset inside the patch. The
    // far edge needs its own case: for a patch at cell 4, x = 16 gives ci = 8, whose remainder 0
    // would fold the last column back onto the first.
    const float fu = ci - cellX >= 4 ? 1.0f : static_cast<float>(ci % 4) / 4.0f;
    const float fv = cj - cellY >= 4 ? 1.0f : static_cast<float>(cj % 4) / 4.0f;
    *u = su + kWaterAtlasSize * fu;
    *v = sv + kWaterAtlasSize - kWaterAtlasSize * fv;
}

// The low corner (in cells) and size of block node k.
void NodeArea(uint32_t k, uint32_t* x, uint32_t* y, uint32_t* size)
{
    // Nodes 0..3 are the four roots of 16 x 16 cells. Nodes 4..19 are 8 cells wide, 20..83 are 4
    // and 84..339 are 2.
    if (k < 4) {
        *x = (k & 1) * 16;
        *y = (k >> 1) * 16;
        *size = 16;
        return;
    }
    uint32_t px, py, ps;
    // The children of node k are 4k + 4 .. 4k + 7, so this inverts that numbering; bit 0 of the
    // child number steps in x, bit 1 in y. Node 27 is child 3 of node 5, which lies at (8, 0) with
    // size 8, so node 27 lies at (12, 4) with size 4.
    NodeArea((k - 4) / 4, &px, &py, &ps);
    const uint32_t c = (k - 4) % 4;
    *size = ps / 2;
    *x = px + (c & 1) * *size;
    *y = py + (c >> 1) * *size;
}

}  // namespace

// --- Blocks ---------------------------------------------------------------------------

bool TerrainBlock::Create(Terrain* terrain, uint32_t cellsAcross, uint32_t cellsDown, uint32_t cellX, uint32_t cellY)
{
    // A refused size leaves the block as it was. The limit of 32 also keeps the vertex count at 33
    // * 33 = 1089 or less, well within the 16-bit numbers the patches store.
    if (terrain == nullptr || cellsAcross == 0 || cellsDown == 0 || cellsAcross > TERRAIN_BLOCK_CELLS ||
        cellsDown > TERRAIN_BLOCK_CELLS)
        return false;
    m_pTerrain = terrain;
    m_CellsAcross = cellsAcross;
    m_CellsDown = cellsDown;
    m_CellX = cellX;
    m_CellY = cellY;
    const uint32_t n = cellsAcross;
    const uint16_t cells[4] = {0, 1, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2)};
    for (int c = 0; c < 4; ++c) {
        const uint16_t b = cells[c];
        const uint16_t t[6] = {b,
                               static_cast<uint16_t>(b + 1),
                               static_cast<uint16_t>(b + n + 1),
                               static_cast<uint16_t>(b + 1),
                               static_cast<uint16_t>(b + n + 2),
                               static_cast<uint16_t>(b + n + 1)};
        std::copy(t, t + 6, m_PatchIndices + 6 * c);
    }
    m_Vertices.assign((cellsAcross + 1) * (cellsDown + 1), VertexBatchB{});
    for (uint32_t m = 0; m <= cellsDown; ++m)
        for (uint32_t k = 0; k <= cellsAcross; ++k) {
            VertexBatchB& v = m_Vertices[k + m * (cellsAcross + 1)];
            // Positions are world units, two to a cell, and x and y are final here. Heights and
            // lit colours come later, from BuildLeaf.
            v.x = 2.0f * static_cast<float>(cellX + k);
            v.y = 2.0f * static_cast<float>(cellY + m);
            v.z = 0.0f;
            v.diffuse = v.specular = 0xFFFFFFFFu;
            v.u0 = v.v0 = 0.0f;
            v.u1 = v.x / (2.0f * static_cast<float>(cellsAcross));
            v.v1 = v.y / (2.0f * static_cast<float>(cellsDown));
        }
    // Nodes 0..83 are inner; the leaves inside the block get their patch
    // numbers in depth-first order. A leaf must hold its whole 2 x 2 cells:
    // the odd last column or row of an odd-sized map is left undrawn.
    uint32_t next = 0;
    for (uint32_t k = 0; k < TERRAIN_BLOCK_NODES; ++k)
        m_Nodes[k] = TerrainNode();
    struct Walk
    {
        TerrainBlock* b;
        uint32_t* next;
        void operator()(uint32_t k)
        {
            // The inner levels hold 4 + 16 + 64 = 84 nodes, so 84 is the first leaf.
            if (k >= 84) {
                uint32_t x, y, s;
                NodeArea(k, &x, &y, &s);
                // At most 16 * 16 leaves are numbered, so the number fits the low 8 bits and
                // leaves the inner and outside bits clear; that is how a drawable leaf is
                // recognised. In a block 5 cells across, the leaf at x = 4 would need 6 and
                // becomes outside.
                if (x + 2 <= b->m_CellsAcross && y + 2 <= b->m_CellsDown)
                    b->m_Nodes[k].m_Word = (*next)++;
                else
                    b->m_Nodes[k].m_Word = TERRAIN_NODE_OUTSIDE;
                return;
            }
            b->m_Nodes[k].m_Word = TERRAIN_NODE_INNER;
            for (uint32_t c = 0; c < 4; ++c)
                (*this)(4 * k + 4 + c);
        }
    } walk{this, &next};
    for (uint32_t r = 0; r < 4; ++r)
        walk(r);
    m_LeafPatchCount = next;
    m_Patches.assign(next, TerrainPatch());
    m_Dirty = 1;
    return true;
}

// Copies the terrain's records into the nine block vertices of one leaf and derives the leaf's
// sphere, texture and water mask from them. Vertices shared with neighbouring leaves are simply
// written again with the same values.
void TerrainBlock::BuildLeaf(uint32_t k, uint32_t x, uint32_t y, int32_t litColours)
{
    TerrainNode& node = m_Nodes[k];
    TerrainPatch& p = m_Patches[node.m_Word & TERRAIN_NODE_LEAF_INDEX];
    const Terrain& t = *m_pTerrain;
    const uint32_t W = t.GetCellsAcross(), H = t.GetCellsDown();
    uint32_t mask = 0;
    Z_Vector points[9];
    for (uint32_t d = 0; d < 9; ++d) {
        // The nine vertices run row by row, the order kPatchPattern expects. Each has two numbers,
        // one in the block and one in the whole terrain: with a block 32 cells across at cell (32,
        // 0) on a map 64 wide, local (1, 2) is block vertex 1 + 2 * 33 = 67 and record 33 + 2 * 65
        // = 163.
        const uint32_t lx = x + d % 3, ly = y + d / 3;
        const uint32_t i = m_CellX + lx, j = m_CellY + ly;
        const uint32_t bv = lx + ly * (m_CellsAcross + 1);
        p.m_Vertices[d] = static_cast<uint16_t>(bv);
        p.m_Records[d] = i + j * (W + 1);
        const TerrainVertex& rec = t.GetVertex(i, j);
        VertexBatchB& v = m_Vertices[bv];
        v.z = rec.m_Height;
        // Full alpha here equals a fog alpha of 1.0; UpdateFogDisplay overwrites it for the
        // visible patches.
        v.specular = 0xFF000000u;
        // Without lit colours the diffuse keeps what it last held, which is white after Create.
        if (litColours)
            v.diffuse = t.GetVertexLitColor(i, j);
        // The outermost vertices of the map are black whatever the lighting, so this must come
        // after the lit colour.
        if (i == 0 || j == 0 || i == W || j == H)
            v.diffuse = 0xFF000000u;
        // Build starts both limits at 0, so the block's height range includes 0 even when all its
        // ground lies higher or lower.
        m_Lowest = std::min(m_Lowest, v.z);
        m_Highest = std::max(m_Highest, v.z);
        points[d] = Z_Vector(v.x, v.y, v.z);
        // ClassifyCell returns bits 1 and 16, so each half of the byte counts one kind of
        // triangle; nine cells give at most 9 + 9 * 16 = 153 and nothing overflows. The third
        // column and row belong to cells beyond the patch, so a non-zero mask means water in or
        // beside it.
        mask += t.ClassifyCell(i, j);
    }
    p.m_Texture = t.GetVertex(m_CellX + x, m_CellY + y).m_Texture;
    p.m_pBlock = this;
    // DrawGround looks up this node's water patch to decide whether the ground wobbles.
    p.m_ParentNode = static_cast<int32_t>((k - 4) / 4);
    p.m_Built = 1;
    Z_Vector lo, hi;
    GetExtent(points, 9, lo, hi);
    node.m_Centre = (lo + hi) * 0.5f;
    node.m_Radius = BoundingRadius(points, 9, node.m_Centre);
    // Only the mask bits are replaced; the leaf number in the low byte must survive every rebuild.
    node.m_Word = (node.m_Word & ~(0xFFu << TERRAIN_NODE_WATER_SHIFT)) | ((mask & 0xFFu) << TERRAIN_NODE_WATER_SHIFT);
}

// Works from the leaves upwards, since a node's sphere and water mask are merged from those of its
// finished children.
void TerrainBlock::BuildNode(uint32_t k, uint32_t x, uint32_t y, uint32_t size, int32_t litColours)
{
    TerrainNode& node = m_Nodes[k];
    if (node.IsOutside()) {
        // Radius 0 marks the node as empty for both MergeSpheres and CullNode.
        node.m_Radius = 0.0f;
        return;
    }
    if (!node.IsInner()) {
        BuildLeaf(k, x, y, litColours);
        return;
    }
    const uint32_t half = size / 2;
    uint32_t mask = 0;
    Z_Vector c[4];
    float r[4];
    for (uint32_t ch = 0; ch < 4; ++ch) {
        const uint32_t child = 4 * k + 4 + ch;
        BuildNode(child, x + (ch & 1) * half, y + (ch >> 1) * half, half, litColours);
        const TerrainNode& cn = m_Nodes[child];
        // The masks are combined by OR, not added, so above the leaves they no longer count
        // triangles and only tell whether there is water below.
        mask |= cn.GetWaterMask();
        c[ch] = cn.IsOutside() ? Z_Vector(0, 0, 0) : cn.m_Centre;
        r[ch] = cn.IsOutside() ? 0.0f : cn.m_Radius;
    }
    MergeSpheres(c[0], r[0], c[1], r[1]);
    MergeSpheres(c[2], r[2], c[3], r[3]);
    MergeSpheres(c[0], r[0], c[2], r[2]);
    node.m_Centre = c[0];
    node.m_Radius = r[0];
    // BuildWater hands out the patch numbers afterwards, and only to the 4 x 4-cell nodes.
    node.m_WaterPatch = -1;
    node.m_Word = (node.m_Word & ~(0xFFu << TERRAIN_NODE_WATER_SHIFT)) | ((mask & 0xFFu) << TERRAIN_NODE_WATER_SHIFT);
}

// Ground patches and bounds are redone only when the block is dirty, but the water is rebuilt on
// every call. It has to come last, because BuildWater picks its nodes by the masks that BuildNode
// leaves.
void TerrainBlock::Build(int32_t litColours)
{
    if (m_Dirty) {
        m_Lowest = m_Highest = 0.0f;
        for (uint32_t r = 0; r < 4; ++r)
            BuildNode(r, (r & 1) * 16, (r >> 1) * 16, 16, litColours);
        Z_Vector c[4];
        float rad[4];
        for (uint32_t r = 0; r < 4; ++r) {
            c[r] = m_Nodes[r].m_Centre;
            rad[r] = m_Nodes[r].m_Radius;
        }
        // The four root spheres are merged in pairs, then the pairs; an empty root drops out in
        // MergeSpheres.
        MergeSpheres(c[0], rad[0], c[1], rad[1]);
        MergeSpheres(c[2], rad[2], c[3], rad[3]);
        MergeSpheres(c[0], rad[0], c[2], rad[2]);
        m_Centre = c[0];
        m_Radius = rad[0];
        m_Dirty = 0;
    }
    BuildWater();
}

// Makes two passes over the 4 x 4-cell nodes: the first counts vertices and numbers the patches,
// the second writes the triangles into the ranges laid out in between. Both passes must choose the
// same cells and triangles, or a patch would spill into the next one's range.
void TerrainBlock::BuildWater()
{
    const Terrain& t = *m_pTerrain;
    m_WaterPatches.clear();
    m_WaterVertices.clear();
    m_WaterLevels.clear();
    // The visible list holds patch numbers, which mean nothing once the patches are renumbered. It
    // stays empty until the next Cull.
    m_VisibleWater.clear();
    for (uint32_t k = 20; k < 84; ++k)
        m_Nodes[k].m_WaterPatch = -1;
    // Count per 4 x 4-cell node with water.
    for (uint32_t k = 20; k < 84; ++k) {
        // The mask may come from a neighbouring cell, so it only rules nodes out; the exact count
        // below decides.
        if (m_Nodes[k].GetWaterMask() == 0 || m_Nodes[k].IsOutside())
            continue;
        uint32_t x, y, s;
        NodeArea(k, &x, &y, &s);
        uint32_t count = 0;
        for (uint32_t cy = y; cy < y + 4 && cy < m_CellsDown; ++cy)
            for (uint32_t cx = x; cx < x + 4 && cx < m_CellsAcross; ++cx) {
                const uint32_t cl = t.ClassifyCell(m_CellX + cx, m_CellY + cy);
                // Each wet triangle takes three vertices of its own, so a patch with 16 fully wet
                // cells has 16 * 6 = 96.
                count += ((cl & 1) ? 3 : 0) + ((cl & 16) ? 3 : 0);
            }
        // Skipping empty nodes also keeps the mean level below from dividing by zero.
        if (count == 0)
            continue;
        TerrainWaterPatch wp;
        wp.m_Node = static_cast<int32_t>(k);
        wp.m_Ordinal = static_cast<int32_t>(m_WaterPatches.size());
        wp.m_VertexCount = count;
        wp.m_CellX = static_cast<int32_t>(m_CellX + x);
        wp.m_CellY = static_cast<int32_t>(m_CellY + y);
        m_Nodes[k].m_WaterPatch = wp.m_Ordinal;
        m_WaterPatches.push_back(wp);
    }
    uint32_t total = 0;
    // Gives each patch its stretch of the shared array: counts of 96 and 30 start at 0 and 96 and
    // total 126.
    for (TerrainWaterPatch& wp : m_WaterPatches) {
        wp.m_FirstVertex = total;
        total += wp.m_VertexCount;
    }
    if (total == 0)
        return;
    m_WaterVertices.resize(total);
    m_WaterLevels.resize(total);

    // Builds one water vertex. A corner that belongs to no water body, or to one that isn't
    // listed, takes the level of the corner looked up before it, so the order of the calls affects
    // the heights.
    const auto corner = [&t](uint32_t i, uint32_t j, float* last, TerrainWaterVertex& v) {
        uint32_t body = 0;
        if (t.GetWaterBodyAtVertex(i, j, &body))
            for (const TerrainWaterBody& b : t.GetWaterBodies())
                if (b.m_Id == body) {
                    *last = b.m_Level;
                    break;
                }
        v.x = 2.0f * static_cast<float>(i);
        v.y = 2.0f * static_cast<float>(j);
        v.z = *last;
        const uint32_t flags = t.GetVertex(i, j).m_Flags;
        uint32_t alpha = kWaterAlpha;
        // Shore corners are fully transparent, which fades the water out towards the land. Other
        // water corners take the alpha stored in flag bits 20..27, with 0 meaning the default.
        if (flags & Terrain::kFlagShore)
            alpha = 0;
        else if (flags & Terrain::kFlagWaterSurface) {
            const uint32_t stored = (flags >> 20) & 0xFFu;
            alpha = stored != 0 ? stored : kWaterAlpha;
        }
        v.diffuse = alpha << 24 | 0x00FFFFFFu;
    };
    // Carried across cells and patches alike; it is 0 only until the first corner with a water
    // body.
    float last = 0.0f;
    for (TerrainWaterPatch& wp : m_WaterPatches) {
        uint32_t x, y, s;
        NodeArea(static_cast<uint32_t>(wp.m_Node), &x, &y, &s);
        uint32_t out = wp.m_FirstVertex;
        float sum = 0.0f;
        for (uint32_t cy = y; cy < y + 4 && cy < m_CellsDown; ++cy)
            for (uint32_t cx = x; cx < x + 4 && cx < m_CellsAcross; ++cx) {
                const uint32_t i = m_CellX + cx, j = m_CellY + cy;
                const uint32_t cl = t.ClassifyCell(i, j);
                if (cl == 0)
                    continue;
                // Corners looked up in the order p10, p01, p00, p11.
                TerrainWaterVertex p00{}, p10{}, p01{}, p11{};
                corner(i + 1, j, &last, p10);
                corner(i, j + 1, &last, p01);
                corner(i, j, &last, p00);
                corner(i + 1, j + 1, &last, p11);
                const auto emit = [&](const TerrainWaterVertex& a, const TerrainWaterVertex& b,
                                      const TerrainWaterVertex& c) {
                    for (const TerrainWaterVertex* v : {&a, &b, &c}) {
                        TerrainWaterVertex w = *v;
                        // The first frame's coordinates go into both pairs and stay until
                        // AnimateWater replaces them.
                        WaterUV(w.x, w.y, wp.m_CellX, wp.m_CellY, 0, &w.u0, &w.v0);
                        w.u1 = w.u0;
                        w.v1 = w.v0;
                        m_WaterLevels[out] = w.z;
                        sum += w.z;
                        m_WaterVertices[out++] = w;
                    }
                };
                // The same two bits were counted in the first pass: 1 for the triangle at the
                // cell's low corner, 16 for the one at its high corner.
                if (cl & 1)
                    emit(p00, p10, p01);
                if (cl & 16)
                    emit(p10, p11, p01);
            }
        const float mean = sum / static_cast<float>(wp.m_VertexCount);
        // The sphere sits over the middle of the full 4 x 4 cells, even when the block ends inside
        // them. Its low corner is 4 units away in x and y and 0.1 in height, so the radius is the
        // square root of 32.01, about 5.66.
        wp.m_Centre =
            Z_Vector(2.0f * static_cast<float>(wp.m_CellX + 2), 2.0f * static_cast<float>(wp.m_CellY + 2), mean);
        const Z_Vector low(2.0f * static_cast<float>(wp.m_CellX), 2.0f * static_cast<float>(wp.m_CellY), mean + 0.1f);
        wp.m_Radius = (low - wp.m_Centre).Length();
    }
    // Reached only when the block has water, so a rebuild turns the ground's wobble back on for
    // any map with some.
    if (TerrainDrawState* d = m_pTerrain->GetDrawState())
        d->m_WobbleOn = 1;
}

void TerrainBlock::AddWaterPatch(int32_t patch)
{
    // Only an immediate repeat is caught, which is enough for a walk that meets the same patch
    // twice in a row.
    if (!m_VisibleWater.empty() && m_VisibleWater.back() == patch)
        return;
    m_VisibleWater.push_back(patch);
}

// Takes every leaf under the node without any view test. Water isn't handled here; Cull adds all
// of the block's water patches itself.
void TerrainBlock::AddEverything(uint32_t k, std::vector<TerrainPatch*>& visible)
{
    const TerrainNode& n = m_Nodes[k];
    if (n.IsOutside())
        return;
    if (!n.IsInner()) {
        visible.push_back(&m_Patches[n.m_Word & TERRAIN_NODE_LEAF_INDEX]);
        return;
    }
    for (uint32_t c = 0; c < 4; ++c)
        AddEverything(4 * k + 4 + c, visible);
}

// Walks the tree in one of three ways: testing each sphere, taking everything once a parent is
// fully inside, or looking for water only. The last exists because node spheres enclose the ground
// alone, so water above a sunken bed can be in view when the bed is not.
void TerrainBlock::CullNode(uint32_t k, std::vector<TerrainPatch*>& visible, bool fullyInside, bool waterOnly)
{
    const TerrainNode& n = m_Nodes[k];
    if (n.IsOutside() || n.m_Radius == 0.0f)
        return;
    // Only nodes 20..83 ever carry a patch number, so for the other nodes this does nothing.
    const auto water = [&](bool test) {
        if (n.m_WaterPatch < 0)
            return;
        const TerrainWaterPatch& wp = m_WaterPatches[static_cast<size_t>(n.m_WaterPatch)];
        uint32_t flag = 0;
        if (!test || FrustumTestSphere(wp.m_Centre, wp.m_Radius, &flag))
            AddWaterPatch(n.m_WaterPatch);
    };
    if (waterOnly) {
        if (n.GetWaterMask() == 0)
            return;
        water(true);
        // Nodes from 20 on have leaves as children, and leaves carry no water patches, so the
        // search ends there.
        if (k < 20)
            for (uint32_t c = 0; c < 4; ++c)
                CullNode(4 * k + 4 + c, visible, false, true);
        return;
    }
    bool full = fullyInside;
    if (!fullyInside) {
        uint32_t flag = 0;
        // The ground is out of view, so none of it is listed below this node, but the water under
        // it still gets its own tests.
        if (!FrustumTestSphere(n.m_Centre, n.m_Radius, &flag)) {
            if (n.GetWaterMask() != 0 && n.IsInner()) {
                water(true);
                if (k < 20)
                    for (uint32_t c = 0; c < 4; ++c)
                        CullNode(4 * k + 4 + c, visible, false, true);
            }
            return;
        }
        // A non-zero flag is taken to mean that the sphere lies wholly in view, which spares the
        // children their tests.
        full = flag != 0;
    }
    if (!n.IsInner()) {
        visible.push_back(&m_Patches[n.m_Word & TERRAIN_NODE_LEAF_INDEX]);
        return;
    }
    // When the ground is wholly in view the node's water is added untested as well.
    water(!full);
    for (uint32_t c = 0; c < 4; ++c)
        CullNode(4 * k + 4 + c, visible, full, false);
}

// Ground patches are appended to the caller's list, which gathers those of all blocks, while the
// water list is the block's own and starts afresh. Both hold only until the next call, and Build
// must have run before.
bool TerrainBlock::Cull(std::vector<TerrainPatch*>& visible, bool fullyInside)
{
    m_VisibleWater.clear();
    if (fullyInside) {
        for (uint32_t r = 0; r < 4; ++r)
            AddEverything(r, visible);
        for (const TerrainWaterPatch& wp : m_WaterPatches)
            AddWaterPatch(wp.m_Ordinal);
    } else {
        for (uint32_t r = 0; r < 4; ++r)
            CullNode(r, visible, false, false);
    }
    return !m_VisibleWater.empty();
}

// --- The terrain's drawing ------------------------------------------------------

uint32_t Terrain::ClassifyCell(uint32_t i, uint32_t j) const
{
    // BuildLeaf also asks for cells at the map's far column and row, which don't exist; without
    // this check the lookups at i + 1 and j + 1 would leave the vertex grid.
    if (i >= m_Width || j >= m_Height)
        return 0;
    const uint32_t f00 = GetVertex(i, j).m_Flags, f10 = GetVertex(i + 1, j).m_Flags;
    const uint32_t f01 = GetVertex(i, j + 1).m_Flags, f11 = GetVertex(i + 1, j + 1).m_Flags;
    // A triangle is wet when all its corners are water or shore and at least one isn't shore.
    // Water, shore, shore is wet; three shore corners are dry land.
    const auto wet = [](uint32_t a, uint32_t b, uint32_t c) {
        const uint32_t w = kFlagWaterSurface | kFlagShore;
        return (a & w) && (b & w) && (c & w) && !((a & b & c) & kFlagShore);
    };
    return (wet(f00, f10, f01) ? 1u : 0u) + (wet(f10, f01, f11) ? 16u : 0u);
}

TerrainDrawState* Terrain::EnsureAnimationState()
{
    // A map without cells gets no state, so callers have to expect null.
    if (m_pDraw != nullptr || m_Width == 0 || m_Height == 0)
        return m_pDraw.get();
    m_pDraw = std::make_unique<TerrainDrawState>();
    m_pDraw->m_CloudSpeed = m_Block.m_CloudSpeed;
    return m_pDraw.get();
}

// Adds the blocks, the wet-shore marks and the map tree to the animation state on the first call;
// later calls just return it.
TerrainDrawState* Terrain::EnsureDrawState()
{
    TerrainDrawState* state = EnsureAnimationState();
    if (state == nullptr || state->m_BlocksBuilt != 0)
        return state;
    TerrainDrawState& d = *state;
    // Must be set before RebuildBlocks below, which calls this method again and would otherwise
    // recurse without end.
    d.m_BlocksBuilt = 1;
    // Rounded up, so a remainder gets a smaller block: 100 cells give (100 + 31) / 32 = 4 blocks,
    // the last one 100 - 96 = 4 cells wide.
    d.m_BlocksAcross = (m_Width + TERRAIN_BLOCK_CELLS - 1) / TERRAIN_BLOCK_CELLS;
    d.m_BlocksDown = (m_Height + TERRAIN_BLOCK_CELLS - 1) / TERRAIN_BLOCK_CELLS;
    // Patches point back at their blocks and the visible lists point at patches, so this vector
    // must not be resized once the blocks are built.
    d.m_Blocks.resize(d.m_BlocksAcross * d.m_BlocksDown);
    for (uint32_t by = 0; by < d.m_BlocksDown; ++by)
        for (uint32_t bx = 0; bx < d.m_BlocksAcross; ++bx) {
            const uint32_t across = std::min(TERRAIN_BLOCK_CELLS, m_Width - bx * TERRAIN_BLOCK_CELLS);
            const uint32_t down = std::min(TERRAIN_BLOCK_CELLS, m_Height - by * TERRAIN_BLOCK_CELLS);
            d.m_Blocks[bx + by * d.m_BlocksAcross].Create(this, across, down, bx * TERRAIN_BLOCK_CELLS,
                                                          by * TERRAIN_BLOCK_CELLS);
        }
    // Wet triangles with a shore corner: their three vertices stay put under
    // the ground's wobble.
    d.m_WetShore.assign(m_Vertices.size(), 0);
    for (uint32_t j = 0; j < m_Height; ++j)
        for (uint32_t i = 0; i < m_Width; ++i) {
            const uint32_t cl = ClassifyCell(i, j);
            // The same two triangles, in the same order, as the bits 1 and 16 of ClassifyCell.
            const uint32_t tri[2][3] = {
                {i + j * (m_Width + 1), i + 1 + j * (m_Width + 1), i + (j + 1) * (m_Width + 1)},
                {i + 1 + j * (m_Width + 1), i + 1 + (j + 1) * (m_Width + 1), i + (j + 1) * (m_Width + 1)}};
            for (int t = 0; t < 2; ++t) {
                if (!(cl & (t == 0 ? 1u : 16u)))
                    continue;
                bool shore = false;
                for (uint32_t v : tri[t])
                    shore = shore || (m_Vertices[v].m_Flags & kFlagShore) != 0;
                if (shore)
                    for (uint32_t v : tri[t])
                        d.m_WetShore[v] = 1;
            }
        }
    RebuildBlocks(false, true);
    return m_pDraw.get();
}

// Refreshes all blocks from the terrain's current records with the lit-colour setting already in
// force; RebuildBlocks is the one that changes that setting.
void Terrain::PrepareBlocks()
{
    TerrainDrawState* d = EnsureDrawState();
    if (d == nullptr)
        return;
    for (TerrainBlock& b : d->m_Blocks) {
        b.MarkDirty();
        b.Build(d->m_LitColours);
    }
    BuildMapTree();
}

// Needs an existing draw state and blocks that are already built, since the leaves copy the
// blocks' spheres.
void Terrain::BuildMapTree()
{
    TerrainDrawState& d = *m_pDraw;
    // Leaves 20..83: block positions in the tree's child order.
    struct Walk
    {
        TerrainDrawState& d;
        void operator()(uint32_t k, uint32_t x, uint32_t y, uint32_t size)
        {
            TerrainMapNode& n = d.m_MapNodes[k];
            if (k >= 20) {
                // Positions past the map's blocks become disabled leaves with radius 0, which add
                // nothing to their parents' spheres.
                const bool inside = x < d.m_BlocksAcross && y < d.m_BlocksDown;
                n.m_Block = inside ? static_cast<int32_t>(x + y * d.m_BlocksAcross) : -1;
                n.m_Enabled = inside ? 1 : 0;
                n.m_Centre = inside ? d.m_Blocks[static_cast<size_t>(n.m_Block)].GetCentre() : Z_Vector(0, 0, 0);
                n.m_Radius = inside ? d.m_Blocks[static_cast<size_t>(n.m_Block)].GetRadius() : 0.0f;
                return;
            }
            const uint32_t half = size / 2;
            Z_Vector c[4];
            float r[4];
            for (uint32_t ch = 0; ch < 4; ++ch) {
                const uint32_t child = 4 * k + 4 + ch;
                (*this)(child, x + (ch & 1) * half, y + (ch >> 1) * half, half);
                c[ch] = d.m_MapNodes[child].m_Centre;
                // Inner nodes also have block -1, so the child number is needed to tell an unused
                // leaf from an inner node, whose radius must count.
                r[ch] = d.m_MapNodes[child].m_Block < 0 && child >= 20 ? 0.0f : d.m_MapNodes[child].m_Radius;
            }
            MergeSpheres(c[0], r[0], c[1], r[1]);
            MergeSpheres(c[2], r[2], c[3], r[3]);
            MergeSpheres(c[0], r[0], c[2], r[2]);
            n.m_Centre = c[0];
            n.m_Radius = r[0];
            // A negative block number tells PrepareFrame to go on to the children.
            n.m_Block = -1;
            n.m_Enabled = 1;
        }
    } walk{d};
    // Each root spans 4 x 4 block positions, which is 128 x 128 cells.
    for (uint32_t r = 0; r < 4; ++r)
        walk(r, (r & 1) * 4, (r >> 1) * 4, 4);
}

void Terrain::RebuildBlocks(bool computePlanes, bool lit)
{
    TerrainDrawState* d = EnsureDrawState();
    if (d == nullptr)
        return;
    d->m_Busy = 1;
    d->m_LitColours = lit ? 1 : 0;
    // Runs before the blocks are built, so that they read the records as it leaves them.
    if (computePlanes)
        ComputeGeometry();
    for (TerrainBlock& b : d->m_Blocks) {
        b.MarkDirty();
        b.Build(d->m_LitColours);
    }
    d->m_Busy = 0;
    BuildMapTree();
}

TerrainDrawState* Terrain::GetDrawState() const
{
    return m_pDraw.get();
}

// Makes the frame's visible lists, which UpdateFogDisplay, DrawGround, AnimateWater and DrawWater
// then work from; it has to run before them whenever the view or the blocks change.
void Terrain::PrepareFrame()
{
    TerrainDrawState* d = EnsureDrawState();
    if (d == nullptr)
        return;
    d->m_VisiblePatches.clear();
    d->m_VisibleBlocks.clear();
    d->m_Culled = 1;
    struct Walk
    {
        TerrainDrawState& d;
        void operator()(uint32_t k, bool parentInside)
        {
            const TerrainMapNode& n = d.m_MapNodes[k];
            // Skips unused positions and parts of the map where nothing can be drawn.
            if (!n.m_Enabled || n.m_Radius == 0.0f)
                return;
            bool full = parentInside;
            if (!parentInside) {
                uint32_t flag = 0;
                if (!FrustumTestSphere(n.m_Centre, n.m_Radius, &flag))
                    return;
                full = flag != 0;
            }
            if (n.m_Block >= 0) {
                // Cull adds ground patches in any case, but the block itself is listed only when
                // it has visible water. The block list therefore serves the water methods alone.
                if (d.m_Blocks[static_cast<size_t>(n.m_Block)].Cull(d.m_VisiblePatches, full))
                    d.m_VisibleBlocks.push_back(n.m_Block);
                return;
            }
            if (k < 20)
                for (uint32_t c = 0; c < 4; ++c)
                    (*this)(4 * k + 4 + c, full);
        }
    } walk{*d};
    for (uint32_t r = 0; r < 4; ++r)
        walk(r, false);
    // DrawGround changes texture once per run of equal numbers, so equal textures have to lie
    // together. The stable sort keeps the walk's order within each texture.
    std::stable_sort(d->m_VisiblePatches.begin(), d->m_VisiblePatches.end(),
                     [](const TerrainPatch* a, const TerrainPatch* b) { return a->m_Texture < b->m_Texture; });
}

bool Terrain::IsCulled() const
{
    return m_pDraw != nullptr && m_pDraw->m_Culled != 0;
}

// Asks the fog for an alpha per visible ground vertex and stores it in the blocks' vertices, where
// DrawGround picks it up. It therefore belongs after PrepareFrame and before DrawGround.
void Terrain::UpdateFogDisplay(int32_t frameRate)
{
    TerrainDrawState* d = m_pDraw.get();
    if (d == nullptr)
        return;
    d->m_FogVertices.clear();
    // Nine entries per patch, with vertices shared by patches listed repeatedly. The loop below
    // relies on this exact order.
    for (const TerrainPatch* p : d->m_VisiblePatches)
        d->m_FogVertices.insert(d->m_FogVertices.end(), p->m_Records, p->m_Records + 9);
    d->m_FogAlpha.assign(d->m_FogVertices.size(), 1.0f);
    FogOfWar::UpdateDisplay(d->m_FogVertices.data(), static_cast<uint32_t>(d->m_FogVertices.size()), frameRate,
                            d->m_FogAlpha.data());
    size_t k = 0;
    for (TerrainPatch* p : d->m_VisiblePatches)
        for (uint32_t v = 0; v < 9; ++v, ++k) {
            float a = d->m_FogAlpha[k];
            a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
            // The alpha goes into the top byte, rounded to the nearest step: 0.5 gives 128. The
            // colour bytes stay 0.
            p->m_pBlock->m_Vertices[p->m_Vertices[v]].specular = static_cast<uint32_t>(a * 255.0f + 0.5f) << 24;
        }
}

void Terrain::ResolveDrawResources()
{
    TerrainDrawState& d = *m_pDraw;
    // Both draw methods call this each time, so while the rasterizer or the material pool isn't up
    // the loading is just put off to a later draw.
    if (d.m_TexturesResolved || !RasterizerIsReady() || !Z_MaterialPool::IsUp())
        return;
    // Set before anything is loaded, so a texture or material that fails to load isn't tried again
    // on every frame.
    d.m_TexturesResolved = 1;
    // The ground and water textures lie in the game's texture folder,
    // whatever folder the models loaded last set.
    const Z_String folder = Z_TextureMgr::GetTextureFolder();
    Z_TextureMgr::SetTextureFolder(Z_String(u"TEXTURES"));
    // The handles keep the order of the names, because a patch's texture number indexes both.
    d.m_TextureHandles.assign(m_Block.m_TextureNames.size(), 0);
    for (size_t k = 0; k < m_Block.m_TextureNames.size(); ++k)
        d.m_TextureHandles[k] = Z_TextureMgr::LoadTexture(m_Block.m_TextureNames[k], 0);
    d.m_pGroundMaterial =
        static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(u"GroundTerMat"), nullptr, 0)));
    d.m_pWaterMaterial =
        static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(u"WaterTerMat"), nullptr, 0)));
    Z_String water = m_Block.m_WaterTexture;
    // A level that names no water texture gets the standard one.
    if (water.IsEmpty())
        water = Z_String(u"Water.tga");
    d.m_WaterTexture = Z_TextureMgr::LoadTexture(water, 0);
    // The folder is shared by all texture loading, so the previous one is put back.
    Z_TextureMgr::SetTextureFolder(folder);
}

namespace {

// Cloud texture coordinates of a ground vertex; `lastColumn` / `lastRow`
// say the vertex is on the patch's third column / row.
void CloudUV(const TerrainDrawState& d, float x, float y, bool lastColumn, bool lastRow, float* u, float* v)
{
    // Masking with P - 1 works as a remainder only for powers of two, which SetCloudTexture makes
    // sure of.
    const int32_t P = static_cast<int32_t>(d.m_CloudPeriod);
    int32_t mx = static_cast<int32_t>(x) & (P - 1), my = static_cast<int32_t>(y) & (P - 1);
    // With P = 64 a patch from x = 62 to 64 would run from 62 back to 0 and squeeze the whole
    // texture in reverse across it. Its last column counts as 64 instead, while the next patch
    // starts the same vertex at 0.
    if (mx == 0 && lastColumn)
        mx = P;
    if (my == 0 && lastRow)
        my = P;
    const float p = static_cast<float>(P);
    *u = (static_cast<float>(mx) + p / 2.0f - d.m_CloudScroll.x) / p;
    *v = (p - static_cast<float>(my) - p / 2.0f + d.m_CloudScroll.y) / p;
}

// The sine (or cosine) of an angle in degrees, taken modulo 360 in tenths of
// a degree.
float TenthsWave(float degrees, bool cosine)
{
    // Rounding to tenths leaves 3600 steps to a turn, so 90.04 degrees becomes 900 tenths and its
    // sine exactly that of 90.
    const double radians =
        static_cast<double>(std::round(std::fmod(degrees, 360.0f) * 10.0f)) * 3.14159265358979 / 1800.0;
    return static_cast<float>(cosine ? std::cos(radians) : std::sin(radians));
}

}  // namespace

// Draws the patches PrepareFrame listed, one run per texture, then the apron along the southern
// edge. Vertices are copied to the scratch array and altered there, so wobble and cloud
// coordinates never build up in the blocks. Returns the ground's triangle count, without the
// apron.
uint32_t Terrain::DrawGround()
{
    TerrainDrawState* dp = m_pDraw.get();
    if (dp == nullptr || !RasterizerIsReady())
        return 0;
    ResolveDrawResources();
    TerrainDrawState& d = *dp;
    Z_Material* mat = d.m_pGroundMaterial;
    d.m_TriangleCount = 0;
    d.m_DrawCalls = 0;
    d.m_EdgePoints.clear();
    if (mat == nullptr)
        return 0;
    RasterizerSetWorldMatrix(Z_Matrix());
    // The earlier settings are kept and put back at the end; a new early return after this point
    // would have to restore them too.
    const uint32_t lighting = RastSetLighting(0, 0);
    const uint32_t colourVertex = RastSetColorVertex(1);
    mat->power = 1.0f;
    mat->changed = 1;
    // Without clouds the second stage gets handle 0, which clears a cloud texture left from an
    // earlier frame.
    const bool clouds = d.m_CloudLayerOn && d.m_CloudTexture != 0 && !gVoodooCard;
    mat->SetStageTextureHandle(clouds ? d.m_CloudTexture : 0, 1);

    const std::vector<TerrainPatch*>& list = d.m_VisiblePatches;
    size_t at = 0;
    while (at < list.size()) {
        const int32_t texture = list[at]->m_Texture;
        size_t end = at;
        while (end < list.size() && list[end]->m_Texture == texture)
            ++end;
        // Patches with no texture number, or one past the loaded names, are drawn with handle 0.
        const uint32_t handle =
            texture >= 0 && static_cast<size_t>(texture) < d.m_TextureHandles.size() ? d.m_TextureHandles[texture] : 0;
        mat->SetStageTextureHandle(handle, 0);
        RastSetMaterial(mat);
        // Batches of this run: appended after what was written before, or
        // started afresh when fewer than 9 vertices remain.
        while (at < end) {
            if (d.m_WritePosition + 9 > TERRAIN_DRAW_VERTICES)
                d.m_WritePosition = 0;
            const uint32_t first = d.m_WritePosition;
            uint32_t patches = 0;
            // A batch ends with its texture run or when the scratch is full. From an empty scratch
            // that is 133 patches, 1197 vertices and 133 * 24 = 3192 indices, so the index array
            // can't overflow.
            while (at < end && d.m_WritePosition + 9 <= TERRAIN_DRAW_VERTICES) {
                const TerrainPatch& p = *list[at];
                const TerrainBlock& b = *p.m_pBlock;
                // Only ground whose 4 x 4-cell node has a water patch can move.
                const bool wobble = d.m_WobbleOn && p.m_ParentNode >= 0 &&
                                    b.GetNode(static_cast<uint32_t>(p.m_ParentNode)).m_WaterPatch >= 0;
                for (uint32_t v = 0; v < 9; ++v) {
                    VertexBatchB o = b.m_Vertices[p.m_Vertices[v]];
                    // Each patch shows its texture exactly once; v runs downwards, from 1 on the
                    // low row to 0 on the high one.
                    o.u0 = static_cast<float>(v % 3) / 2.0f;
                    o.v0 = 1.0f - static_cast<float>(v / 3) / 2.0f;
                    if (clouds)
                        CloudUV(d, o.x, o.y, v % 3 == 2, v / 3 == 2, &o.u1, &o.v1);
                    if (wobble) {
                        const uint32_t flags = m_Vertices[p.m_Records[v]].m_Flags;
                        if ((flags & kFlagWaterSurface) && !(flags & 0x80000000u) &&
                            !IsWetShoreVertex(p.m_Records[v])) {
                            // The unmoved position is kept because the height's wave below needs
                            // both values after o.x and o.y have changed.
                            const float x = o.x, y = o.y;
                            // The factor turns radians into degrees, so the wave repeats about
                            // every 6.28 world units. The shifts stay within 1/24 sideways and
                            // 1/54 in height.
                            o.x += TenthsWave(57.29578f * x + d.m_WavePhase, false) / 24.0f;
                            o.y += TenthsWave(57.29578f * y + d.m_WavePhase, true) / 24.0f;
                            o.z += TenthsWave(57.29578f * y + d.m_WavePhase + 57.29578f * x, true) / 54.0f;
                        }
                    }
                    // Vertices on the map's southern row are gathered for the apron while their
                    // final positions are at hand.
                    if (o.y == 0.0f)
                        d.m_EdgePoints.push_back(Z_Vector(o.x, o.y, o.z));
                    d.m_Scratch[d.m_WritePosition + v] = o;
                }
                // Indices count from the batch's first vertex, not from the start of the scratch,
                // matching the pointer passed to the draw call. Local vertex 4 of patch 2 is 4 +
                // 18 = 22.
                for (uint32_t k = 0; k < 24; ++k)
                    d.m_Indices[patches * 24 + k] = static_cast<uint16_t>(kPatchPattern[k] + 9 * patches);
                d.m_WritePosition += 9;
                ++patches;
                ++at;
            }
            RastDrawIndexedTriList(d.m_Scratch + first, patches * 9, TERRAIN_GROUND_FORMAT, d.m_Indices, patches * 24);
            ++d.m_DrawCalls;
            d.m_TriangleCount += 8 * patches;
        }
    }

    // The black apron below the southern edge.
    std::vector<Z_Vector>& edge = d.m_EdgePoints;
    // Neighbouring patches both deliver their shared edge vertex. Sorting by x puts such pairs
    // side by side, and the loop below keeps the first of each.
    std::sort(edge.begin(), edge.end(), [](const Z_Vector& a, const Z_Vector& b) { return a.x < b.x; });
    size_t kept = 0;
    for (size_t k = 0; k < edge.size(); ++k)
        if (kept == 0 || edge[k].x != edge[kept - 1].x)
            edge[kept++] = edge[k];
    edge.resize(kept);
    // A strip needs two points, and with two vertices per point at most 600 fit the scratch;
    // otherwise the apron is left out.
    if (kept >= 2 && kept * 2 <= TERRAIN_DRAW_VERTICES) {
        mat->SetStageTextureHandle(0, 0);
        mat->SetStageTextureHandle(0, 1);
        RastSetMaterial(mat);
        if (d.m_WritePosition + kept * 2 > TERRAIN_DRAW_VERTICES)
            d.m_WritePosition = 0;
        VertexBatchB* out = d.m_Scratch + d.m_WritePosition;
        for (size_t k = 0; k < kept; ++k) {
            const Z_Vector& e = edge[k];
            out[2 * k] = VertexBatchB{e.x, e.y, e.z, 0xFF000000u, 0xFF000000u, 0, 0, 0, 0};
            // Each edge point is paired with one 20 units further south at the same height, so the
            // strip forms a flat black band along the edge.
            out[2 * k + 1] = VertexBatchB{e.x, e.y - 20.0f, e.z, 0xFF000000u, 0xFF000000u, 0, 0, 0, 0};
        }
        RastDrawTriStrip(out, static_cast<uint32_t>(kept * 2), TERRAIN_GROUND_FORMAT);
        d.m_WritePosition += static_cast<uint32_t>(kept * 2);
        ++d.m_DrawCalls;
    }
    RastSetColorVertex(colourVertex);
    RastSetLighting(lighting, 0);
    return d.m_TriangleCount;
}

bool Terrain::IsWetShoreVertex(uint32_t record) const
{
    // A wet triangle with a shore corner marks its three vertices: the wobble
    // leaves them where they are, so the water's edge stays on the shore.
    return m_pDraw != nullptr && record < m_pDraw->m_WetShore.size() && m_pDraw->m_WetShore[record] != 0;
}

// Rewrites the texture coordinates of the visible water only, so it has to run after PrepareFrame
// and before DrawWater. When it returns early the water keeps the coordinates it had.
void Terrain::AnimateWater(uint32_t gameTime, int32_t globalLOD)
{
    TerrainDrawState* d = m_pDraw.get();
    if (d == nullptr || !d->m_WaterAnimationOn || globalLOD <= 1)
        return;
    // A cycle lasts 1400 time units with 38 to a frame. 36 frames take 1368, so the remaining
    // times up to 1399 give 36, which has no picture, and show frame 0.
    uint32_t frame = (gameTime % 1400) / 38;
    if (frame > 35)
        frame = 0;
    d->m_WaterFrame = frame;
    for (int32_t bi : d->m_VisibleBlocks) {
        TerrainBlock& b = d->m_Blocks[static_cast<size_t>(bi)];
        for (int32_t pi : b.m_VisibleWater) {
            const TerrainWaterPatch& wp = b.m_WaterPatches[static_cast<size_t>(pi)];
            for (uint32_t k = 0; k < wp.m_VertexCount; ++k) {
                TerrainWaterVertex& v = b.m_WaterVertices[wp.m_FirstVertex + k];
                WaterUV(v.x, v.y, wp.m_CellX, wp.m_CellY, frame, &v.u0, &v.v0);
                // The second pair follows the cloud scroll, so it changes even while the frame
                // stays the same.
                TerrainCloudCoords(d->m_CloudPeriod, d->m_CloudScroll, v.x, v.y, &v.u1, &v.v1);
            }
        }
    }
}

// Draws the visible water of each listed block in batches gathered in the water scratch. Returns
// the number of vertices drawn.
uint32_t Terrain::DrawWater()
{
    TerrainDrawState* d = m_pDraw.get();
    if (d == nullptr || !RasterizerIsReady())
        return 0;
    ResolveDrawResources();
    d->m_WaterVerticesDrawn = 0;
    Z_Material* mat = d->m_pWaterMaterial;
    if (mat == nullptr || d->m_VisibleBlocks.empty())
        return 0;
    RasterizerSetWorldMatrix(Z_Matrix());
    const uint32_t lighting = RastSetLighting(0, 0);
    // The water is translucent, so it is drawn without writing depth and doesn't hide what is
    // drawn after it. The old setting is restored at the end.
    const uint32_t zwrite = RastSetZWrite(0);
    if (d->m_WaterTexture != 0)
        mat->SetStageTextureHandle(d->m_WaterTexture, 0);
    RastSetMaterial(mat);
    uint32_t drawn = 0;
    for (int32_t bi : d->m_VisibleBlocks) {
        const TerrainBlock& b = d->m_Blocks[static_cast<size_t>(bi)];
        uint32_t count = 0;
        int32_t previous = -1;
        // Sends what has been gathered and empties the scratch; with nothing gathered it does no
        // harm.
        const auto flush = [&]() {
            if (count >= 3)
                RastDrawTriList(d->m_WaterScratch, count / 3, TERRAIN_WATER_FORMAT);
            drawn += count;
            count = 0;
        };
        for (int32_t pi : b.m_VisibleWater) {
            if (pi == previous)
                continue;
            previous = pi;
            const TerrainWaterPatch& wp = b.m_WaterPatches[static_cast<size_t>(pi)];
            // A patch this large would never fit the scratch. Those from BuildWater have at most
            // 96 vertices.
            if (wp.m_VertexCount >= TERRAIN_DRAW_VERTICES)
                continue;
            // Flushing comes before the copy, so the scratch can't overflow: with 1150 vertices
            // waiting, a patch of 96 would reach 1246.
            if (count + wp.m_VertexCount >= TERRAIN_DRAW_VERTICES)
                flush();
            std::copy(b.m_WaterVertices.begin() + wp.m_FirstVertex,
                      b.m_WaterVertices.begin() + wp.m_FirstVertex + wp.m_VertexCount, d->m_WaterScratch + count);
            count += wp.m_VertexCount;
        }
        // Each block ends with its own flush, so a batch never mixes blocks.
        flush();
    }
    RastSetZWrite(zwrite);
    RastSetLighting(lighting, 0);
    d->m_WaterVerticesDrawn = drawn;
    return drawn;
}

// Advances the ground's wave and the cloud scroll by one fixed step whenever the time for it has
// come.
void Terrain::StepAnimation(uint32_t gameTime)
{
    TerrainDrawState* d = EnsureAnimationState();
    if (d == nullptr)
        return;
    d->m_LastStepTime = gameTime;
    // Steps are at least 27 time units apart, however often this is called.
    if (gameTime < d->m_NextStepTime)
        return;
    // A full wave takes 360 / 4.5 = 80 steps.
    d->m_WavePhase += 4.5f;
    if (d->m_WavePhase < 0.0f)
        d->m_WavePhase = 0.0f;
    if (d->m_WavePhase >= 360.0f)
        d->m_WavePhase -= 360.0f;
    // Counted from the current time, not from the time the step was due, so a long pause is
    // followed by one step and not by a burst.
    d->m_NextStepTime = gameTime + 27;
    if (d->m_CloudLayerOn) {
        // At 50 percent a step moves the clouds 0.25 units for each unit of the wind direction.
        const float s = (d->m_CloudSpeed / 100.0f) * 0.5f, P = d->m_CloudPeriod;
        Z_Vector& sc = d->m_CloudScroll;
        sc.x += m_Block.m_WindDirection.x * s;
        sc.y += m_Block.m_WindDirection.y * s;
        // fmod keeps the sign of its input, so against the wind's negative side a period is added:
        // -3 with a period of 64 becomes 61.
        sc.x = std::fmod(sc.x, P);
        sc.y = std::fmod(sc.y, P);
        if (sc.x < 0.0f)
            sc.x += P;
        if (sc.y < 0.0f)
            sc.y += P;
    }
}

// Takes a fraction, clamps it to 0..1 and stores it as a percentage, replacing the speed taken
// from the level: 0.25 becomes 25.
void Terrain::SetCloudSpeed(float fraction)
{
    TerrainDrawState* d = EnsureAnimationState();
    if (d == nullptr)
        return;
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    d->m_CloudSpeed = 100.0f * fraction;
}

void Terrain::SetCloudTexture(uint32_t handle, float period)
{
    TerrainDrawState* d = EnsureAnimationState();
    if (d == nullptr)
        return;
    d->m_CloudTexture = handle;
    // A power of two from 2 to 1024; anything else keeps 64.
    const int32_t p = static_cast<int32_t>(period);
    // A power of two shares no bits with the number below it: 128 & 127 is 0 and is kept, while 48
    // & 47 is 32 and falls back to 64. CloudUV depends on this.
    d->m_CloudPeriod = p >= 2 && p <= 1024 && (p & (p - 1)) == 0 ? static_cast<float>(p) : 64.0f;
}

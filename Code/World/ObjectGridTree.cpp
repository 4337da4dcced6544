/*
 * Keeps a square grid of object lists and, above it, a quadtree of bounding spheres that is
 * refreshed on demand. Adding, moving and detaching an object change a cell's list and queue that
 * cell's leaf in m_DirtyQueue; no sphere is computed then. UpdateBounds later drains the queue and
 * lets a changed sphere queue its parent. CollectVisible walks the spheres against the view
 * frustum and sorts the objects it reaches into the in-view lists, so it has to run after
 * UpdateBounds to see current bounds. Without a built tree, adding, moving and detaching return at
 * once.
 */
#include "World/ObjectGridTree.h"

#include <cstring>

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Memory.h"

ObjectGridTree gObjectGridTree;

namespace {

// The in-view list of each class id; -1 for classes without one.
constexpr int32_t kListOfClass[12] = {0, 1, 2, 3, 4, 5, 6, -1, 7, 8, -1, 9};

// The range is checked before the table is indexed, so an unknown class id gives -1 just like
// class 7 or 10.
int32_t ListOfClass(uint32_t classId)
{
    return classId < 12 ? kListOfClass[classId] : -1;
}

}  // namespace

ObjectGridTree::ObjectGridTree()
{
    m_DirtyQueue.Init(256, 256);
    for (Z_List<GameObject*>& list : m_InView)
        list.Init(64, 64);
}

ObjectGridTree::~ObjectGridTree()
{
    Free();
}

// The hooks in m_Forget and m_Collect stay installed, and the objects themselves are not touched,
// so their m_GridCell keeps its old value.
void ObjectGridTree::Free()
{
    Z_Free(m_ppCellHeads);
    Z_Free(m_pNodes);
    Z_Free(m_pCellToLeaf);
    Z_Free(m_pLeafToCell);
    Z_Free(m_pDirtyBits);
    m_ppCellHeads = nullptr;
    m_pNodes = nullptr;
    m_pCellToLeaf = nullptr;
    m_pLeafToCell = nullptr;
    m_pDirtyBits = nullptr;
    m_CellWidth = m_CellHeight = 0.0f;
    m_CellsAcross = m_CellsDown = m_CellCount = m_NodeCount = m_DirtyWordCount = m_FirstLeaf = 0;
    // The queue holds pointers into m_pNodes, so its entries must not outlive that array.
    m_DirtyQueue.RemoveAll();
    for (Z_List<GameObject*>& list : m_InView)
        list.RemoveAll();
}

// With 5 levels this gives 32 cells across, 1024 cells, 1364 nodes and first leaf 340. Objects
// filed before the call are not carried over; their owners have to add them again.
void ObjectGridTree::Build(float worldWidth, float worldHeight, uint32_t levels)
{
    Free();
    if (levels < 1)
        levels = 1;
    // 7 levels give 21844 nodes; 8 would give 87380, more than the uint16_t tables can hold.
    if (levels > 7)
        levels = 7;  // node indices are 16-bit
    m_CellsAcross = m_CellsDown = 1u << levels;
    m_CellWidth = worldWidth / static_cast<float>(m_CellsAcross);
    m_CellHeight = worldHeight / static_cast<float>(m_CellsDown);
    m_CellCount = 1u << (2 * levels);
    // Sum of the stored levels, 4 + 16 + 64 + 256 + 1024 = 1364 for 5 levels; the root is left
    // out.
    m_NodeCount = (4 * m_CellCount - 4) / 3;
    // One bit per node, rounded up to whole words: 4092 / 96 + 1 = 43 words for 1364 nodes.
    m_DirtyWordCount = (4 * m_CellCount - 4) / 96 + 1;
    m_FirstLeaf = m_NodeCount - m_CellCount;

    m_ppCellHeads = static_cast<GameObject**>(Z_Calloc(m_CellCount, sizeof(GameObject*)));
    m_pDirtyBits = static_cast<uint32_t*>(Z_Calloc(m_DirtyWordCount, sizeof(uint32_t)));
    m_pNodes = static_cast<Node*>(Z_Calloc(m_NodeCount, sizeof(Node)));
    // Radius 0 marks a node as empty, so a fresh tree shows nothing until filed objects have
    // queued their leaves.
    for (uint32_t i = 0; i < m_NodeCount; ++i) {
        m_pNodes[i].m_Centre = Z_Vector();
        m_pNodes[i].m_Radius = 0.0f;
        m_pNodes[i].m_Index = static_cast<int32_t>(i);
    }
    m_pCellToLeaf = static_cast<uint16_t*>(Z_Alloc(m_CellCount * sizeof(uint16_t)));
    m_pLeafToCell = static_cast<uint16_t*>(Z_Alloc(m_CellCount * sizeof(uint16_t)));
    // Both tables start at 0xFFFF, and Split then fills in one pair of entries per cell.
    std::memset(m_pCellToLeaf, 0xFF, m_CellCount * sizeof(uint16_t));
    std::memset(m_pLeafToCell, 0xFF, m_CellCount * sizeof(uint16_t));
    const Block all = {0, static_cast<int32_t>(m_CellsAcross) - 1, 0, static_cast<int32_t>(m_CellsDown) - 1};
    Split(-1, all);

    // Free ran RemoveAll on the queue and the in-view lists, so they are initialised again with
    // the constructor's sizes.
    m_DirtyQueue.Init(256, 256);
    for (Z_List<GameObject*>& list : m_InView)
        list.Init(64, 64);
}

// Splits the block of node (the root for -1) into its four children, in
// child order, down to single cells.
void ObjectGridTree::Split(int32_t node, const Block& b)
{
    // The sides are equal powers of two, so halving leaves no remainder and all leaves end up at
    // the same depth.
    const int32_t dx = (b.x1 - b.x0 + 1) / 2;
    const int32_t dy = (b.y1 - b.y0 + 1) / 2;
    const Block children[4] = {
        {b.x0, b.x0 + dx - 1, b.y0, b.y0 + dy - 1},
        {b.x0 + dx, b.x1, b.y0, b.y0 + dy - 1},
        {b.x0, b.x0 + dx - 1, b.y0 + dy, b.y1},
        {b.x0 + dx, b.x1, b.y0 + dy, b.y1},
    };
    const int32_t first = node < 0 ? 0 : 4 * node + 4;
    for (int32_t k = 0; k < 4; ++k) {
        const Block& c = children[k];
        const int32_t child = first + k;
        // Blocks stay square, so one side being a single cell means that both are.
        if (c.x1 == c.x0 || c.y1 == c.y0) {
            const uint32_t cell = static_cast<uint32_t>(c.x0) + static_cast<uint32_t>(c.y0) * m_CellsAcross;
            m_pCellToLeaf[cell] = static_cast<uint16_t>(child);
            m_pLeafToCell[child - m_FirstLeaf] = static_cast<uint16_t>(cell);
        } else {
            Split(child, c);
        }
    }
}

int32_t ObjectGridTree::CellIndex(float x, float y) const
{
    // Written so that a value that is no number lands in column or row 0.
    const float fc = x / m_CellWidth;
    const float fr = y / m_CellHeight;
    const int32_t last = static_cast<int32_t>(m_CellsAcross) - 1;
    const int32_t lastRow = static_cast<int32_t>(m_CellsDown) - 1;
    int32_t column = 0, row = 0;
    // Comparing before the cast keeps negative and oversized quotients out of the integer
    // conversion: with 32 columns, -3.0 stays in column 0 and 40.0 becomes 31.
    if (fc >= 1.0f)
        column = fc < static_cast<float>(m_CellsAcross) ? static_cast<int32_t>(fc) : last;
    if (fr >= 1.0f)
        row = fr < static_cast<float>(m_CellsDown) ? static_cast<int32_t>(fr) : lastRow;
    return row * static_cast<int32_t>(m_CellsAcross) + column;
}

// The bit keeps a node from entering the queue twice. It stays set after the node is taken out,
// until UpdateBounds clears the whole bit array at its end.
void ObjectGridTree::MarkDirty(uint32_t node)
{
    uint32_t& word = m_pDirtyBits[node >> 5];
    const uint32_t bit = 1u << (node & 31);
    if (word & bit)
        return;
    word |= bit;
    m_DirtyQueue.AddTail(&m_pNodes[node]);
}

void ObjectGridTree::MarkCellDirty(int32_t cell)
{
    MarkDirty(m_pCellToLeaf[cell]);
}

// The object must not be filed already: its m_pGridNext is overwritten, which would cut the chain
// it still belongs to.
void ObjectGridTree::AddObject(GameObject* object)
{
    if (!IsBuilt())
        return;
    const int32_t cell = CellIndex(object->m_Position.x, object->m_Position.y);
    MarkCellDirty(cell);
    object->m_GridCell = cell;
    object->m_pGridNext = m_ppCellHeads[cell];
    m_ppCellHeads[cell] = object;
}

// RemoveObject resets m_GridCell to -1, so a second detach without a new add ends in the fatal
// stop.
void ObjectGridTree::DetachObject(GameObject* object)
{
    if (!IsBuilt())
        return;
    if (object->m_GridCell >= 0 && static_cast<uint32_t>(object->m_GridCell) < m_CellCount)
        MarkCellDirty(object->m_GridCell);
    RemoveObject(object->m_GridCell, object);
}

// Walks with a pointer to the link rather than to the object, so the head of the list and a later
// entry are unlinked by the same assignment. The leaf is not marked dirty here; DetachObject and
// MoveObject do that first.
void ObjectGridTree::RemoveObject(int32_t cell, GameObject* object)
{
    if (cell >= 0 && static_cast<uint32_t>(cell) < m_CellCount) {
        GameObject** link = &m_ppCellHeads[cell];
        while (*link != nullptr) {
            if (*link == object) {
                *link = object->m_pGridNext;
                object->m_pGridNext = nullptr;
                object->m_GridCell = -1;
                return;
            }
            link = &(*link)->m_pGridNext;
        }
    }
    // Reached for a cell outside the grid, such as the -1 of a detached object, and for an object
    // missing from the cell's list.
    Z_FatalStop(Z_String(u"ObjectGridTree::RemoveObject() failed."), "ObjectGridTree", 246);
}

void ObjectGridTree::MoveObject(GameObject* object)
{
    if (!IsBuilt())
        return;
    const int32_t cell = CellIndex(object->m_Position.x, object->m_Position.y);
    // Within one cell the list stays as it is, but the leaf's sphere still depends on the new
    // position.
    if (cell == object->m_GridCell) {
        MarkCellDirty(cell);
        return;
    }
    const int32_t old = object->m_GridCell;
    // The cell left and the cell entered both change their contents, so both leaves are queued.
    if (old >= 0 && static_cast<uint32_t>(old) < m_CellCount)
        MarkCellDirty(old);
    MarkCellDirty(cell);
    RemoveObject(old, object);
    object->m_GridCell = cell;
    object->m_pGridNext = m_ppCellHeads[cell];
    m_ppCellHeads[cell] = object;
}

// Encloses the boxes of the cell's objects in one box and takes the sphere through its corners. A
// box of 4 x 4 x 2 has a diagonal of 6, so the radius is 3.
void ObjectGridTree::ComputeLeaf(uint32_t node, Z_Vector& centre, float& radius) const
{
    const GameObject* object = m_ppCellHeads[m_pLeafToCell[node - m_FirstLeaf]];
    if (object == nullptr) {
        centre = Z_Vector();
        radius = 0.0f;
        return;
    }
    Z_Vector lo = object->m_Position - object->m_BoxHalfExtents;
    Z_Vector hi = object->m_Position + object->m_BoxHalfExtents;
    for (object = object->m_pGridNext; object != nullptr; object = object->m_pGridNext) {
        const Z_Vector a = object->m_Position - object->m_BoxHalfExtents;
        const Z_Vector b = object->m_Position + object->m_BoxHalfExtents;
        for (int k = 0; k < 3; ++k) {
            if (a[k] < lo[k])
                lo[k] = a[k];
            if (b[k] > hi[k])
                hi[k] = b[k];
        }
    }
    const Z_Vector size = hi - lo;
    centre = lo + size * 0.5f;
    radius = size.Length() / 2.0f;
}

// Merges the four child spheres one after another, skipping those of radius 0. If all are skipped
// the radius stays 0, which marks this node as empty in turn.
void ObjectGridTree::ComputeInner(uint32_t node, Z_Vector& centre, float& radius) const
{
    bool any = false;
    centre = Z_Vector();
    radius = 0.0f;
    for (uint32_t child = 4 * node + 4; child < 4 * node + 8; ++child) {
        const Node& c = m_pNodes[child];
        if (c.m_Radius == 0.0f)
            continue;
        if (!any) {
            centre = c.m_Centre;
            radius = c.m_Radius;
            any = true;
            continue;
        }
        const float d = centre.Distance(c.m_Centre);
        const float r = radius;
        const float R = c.m_Radius;
        // Squared form of |R - r| >= d, the test for one sphere lying within the other. Concentric
        // spheres pass it too, so d is above 0 in the division below.
        if ((R - r) * (R - r) >= d * d) {
            // One holds the other.
            if (R >= r) {
                centre = c.m_Centre;
                radius = R;
            }
        } else {
            // The smallest sphere around both: r = 1, R = 2 and d = 5 give 4, and the centre moves
            // (4 - 1) / 5 of the way, 3 units, towards the child.
            const float grown = (d + r + R) / 2.0f;
            centre += (c.m_Centre - centre) * ((grown - r) / d);
            radius = grown;
        }
    }
}

void ObjectGridTree::UpdateBounds()
{
    if (!IsBuilt())
        return;
    // The queue is first in, first out and starts with leaves, which share one depth. A level is
    // therefore finished before its parents come up, and a parent sees final child spheres. Leaf
    // 340 leads to 84, 20, 4 and 0.
    while (!m_DirtyQueue.IsEmpty()) {
        Node* node = m_DirtyQueue.RemoveHead();
        const uint32_t index = static_cast<uint32_t>(node->m_Index);
        Z_Vector centre;
        float radius;
        if (index >= m_FirstLeaf)
            ComputeLeaf(index, centre, radius);
        else
            ComputeInner(index, centre, radius);
        // An unchanged sphere ends the climb, since it gives the parent no reason to differ.
        if (centre == node->m_Centre && radius == node->m_Radius)
            continue;
        node->m_Centre = centre;
        node->m_Radius = radius;
        // Nodes 0 to 3 have no stored parent.
        if (index >= 4)
            MarkDirty(index / 4 - 1);
    }
    std::memset(m_pDirtyBits, 0, m_DirtyWordCount * sizeof(uint32_t));
}

const Z_List<GameObject*>* ObjectGridTree::GetInViewList(uint32_t classId) const
{
    const int32_t list = ListOfClass(classId);
    return list >= 0 ? &m_InView[list] : nullptr;
}

void ObjectGridTree::SetInViewHandlers(uint32_t classId, InViewForget forget, InViewCollect collect)
{
    const int32_t list = ListOfClass(classId);
    if (list < 0)
        return;
    m_Forget[list] = forget;
    m_Collect[list] = collect;
}

void ObjectGridTree::CollectVisible(uint32_t viewportWidth, uint32_t viewportHeight)
{
    // Emptied node by node so that the lists keep their pools.
    for (Z_List<GameObject*>& list : m_InView)
        while (!list.IsEmpty())
            list.RemoveHead();
    for (InViewForget forget : m_Forget)
        if (forget != nullptr)
            forget();
    // Runs even without a tree, as do the emptying and the forget hooks above, so no entry of an
    // earlier frame stays in the lists.
    UpdateViewFrustum(viewportWidth, viewportHeight);
    if (!IsBuilt())
        return;
    for (uint32_t node = 0; node < 4; ++node)
        WalkNode(node);
}

// A sphere outside the frustum drops the whole branch, one wholly inside takes its leaves
// untested, and a partial hit goes down to the children or, at a leaf, tests the objects one by
// one.
void ObjectGridTree::WalkNode(uint32_t node)
{
    const Node& n = m_pNodes[node];
    if (n.m_Radius == 0.0f)
        return;
    uint32_t whole = 0;
    if (!FrustumTestSphere(n.m_Centre, n.m_Radius, &whole))
        return;
    if (whole) {
        // Every cell below, without per-object tests: the leaves under a
        // node are consecutive.
        uint32_t start = node, count = 1;
        // With first leaf 340, node 20 goes to 84 and then 340 while count grows to 16, so leaves
        // 340 to 355 are taken.
        while (start < m_FirstLeaf) {
            start = 4 * start + 4;
            count *= 4;
        }
        for (uint32_t leaf = start; leaf < start + count; ++leaf)
            CollectCell(m_pLeafToCell[leaf - m_FirstLeaf], false);
        return;
    }
    if (node >= m_FirstLeaf) {
        CollectCell(m_pLeafToCell[node - m_FirstLeaf], true);
        return;
    }
    for (uint32_t child = 4 * node + 4; child < 4 * node + 8; ++child)
        WalkNode(child);
}

void ObjectGridTree::CollectCell(uint32_t cell, bool testEach)
{
    for (GameObject* object = m_ppCellHeads[cell]; object != nullptr; object = object->m_pGridNext)
        if (!testEach || object->IsInView())
            Collect(object);
}

void ObjectGridTree::Collect(GameObject* object)
{
    // The low 16 bits, free flag included: a free object matches no class.
    const uint32_t word = object->m_ObjectWord & 0xFFFFu;
    const int32_t list = word < 12 ? kListOfClass[word] : -1;
    if (list < 0)
        return;
    // The object is in the list before the hook runs, so a hook that reads the list finds it
    // there.
    m_InView[list].AddTail(object);
    if (m_Collect[list] != nullptr)
        m_Collect[list](object);
}

// The drawing-side spatial index of the world: a square grid of cells over the
// map (32 by 32 with 5 levels), an intrusive list of objects per cell (through
// GameObject::m_pGridNext), and a complete quadtree of bounding spheres over
// the cells that is recomputed lazily, only for the nodes that a change
// touched. Once per drawn frame UpdateBounds drains the dirty queue and
// CollectVisible walks the tree against the view frustum, filling one in-view
// list per object class.
//
// Node numbering: the root is not stored; nodes 0 to 3 are its children, the
// children of node i are 4i + 4 to 4i + 7 and the parent of i (i >= 4) is
// i / 4 - 1. Nodes from the first leaf on are leaves, one per cell. Cells are
// numbered row by row.
//
// Owners file their objects: AddObject when created, MoveObject after every
// position change, DetachObject when removed. Filing allocates nothing.
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Vector.h"

class ObjectGridTree
{
public:
    struct Node {
        Z_Vector m_Centre;
        float m_Radius;   // 0: nothing to draw below
        int32_t m_Index;  // the node's own index
    };

    // Tells a class's manager about the objects in view: forget runs at the
    // start of every CollectVisible, collect once per object found.
    typedef void (*InViewForget)();
    typedef void (*InViewCollect)(GameObject* object);

    static constexpr uint32_t IN_VIEW_LIST_COUNT = 10;

    ObjectGridTree();
    ~ObjectGridTree();
    ObjectGridTree(const ObjectGridTree&) = delete;
    ObjectGridTree& operator=(const ObjectGridTree&) = delete;

    // Frees what was there and builds an empty tree of (1 << levels) cells
    // each way over the map (levels 1 to 7; the game uses 5).
    void Build(float worldWidth, float worldHeight, uint32_t levels);
    // Frees everything; sizes 0, lists empty.
    void Free();
    int32_t IsBuilt() const { return m_pNodes != nullptr ? 1 : 0; }

    // Links the object at the head of the list of its position's cell and
    // marks that leaf dirty.
    void AddObject(GameObject* object);
    // When the tree is built: marks the object's leaf dirty and removes it.
    void DetachObject(GameObject* object);
    // Unlinks the object from the cell's list. An object that the list does
    // not hold is a fatal error ("ObjectGridTree::RemoveObject() failed.").
    void RemoveObject(int32_t cell, GameObject* object);
    // After every position change: re-files the object if its cell changed
    // and marks the leaves concerned dirty.
    void MoveObject(GameObject* object);
    // trunc(y / cell height) x cells across + trunc(x / cell width); column
    // and row are clamped into the grid (a position on the far edge or off
    // the map files into the nearest border cell).
    int32_t CellIndex(float x, float y) const;

    // Recomputes the spheres of the queued nodes, propagating upward while
    // they change. Once per drawn frame, before CollectVisible.
    void UpdateBounds();
    // Rebuilds the shared view frustum for the camera viewport and fills the
    // in-view lists with this frame's objects in view.
    void CollectVisible(uint32_t viewportWidth, uint32_t viewportHeight);

    // The in-view list of a class (unit, building, world object, static
    // object, effect, projectile, decal, visual building, visual object or
    // magic object); null for any other class.
    const Z_List<GameObject*>* GetInViewList(uint32_t classId) const;
    // Installs a class's manager hooks (either may be null).
    void SetInViewHandlers(uint32_t classId, InViewForget forget, InViewCollect collect);

    // --- Read access (tests, debugging) ---------------------------------------
    uint32_t GetCellsAcross() const { return m_CellsAcross; }
    uint32_t GetCellCount() const { return m_CellCount; }
    uint32_t GetNodeCount() const { return m_NodeCount; }
    uint32_t GetFirstLeaf() const { return m_FirstLeaf; }
    const Node& GetNode(uint32_t index) const { return m_pNodes[index]; }
    uint16_t GetLeafOfCell(uint32_t cell) const { return m_pCellToLeaf[cell]; }
    uint16_t GetCellOfLeaf(uint32_t leaf) const { return m_pLeafToCell[leaf - m_FirstLeaf]; }
    GameObject* GetCellHead(uint32_t cell) const { return m_ppCellHeads[cell]; }
    uint32_t GetDirtyCount() const { return m_DirtyQueue.GetCount(); }

private:
    struct Block {
        int32_t x0, x1, y0, y1;
    };

    void MarkDirty(uint32_t node);
    void MarkCellDirty(int32_t cell);
    void Split(int32_t node, const Block& block);
    void ComputeLeaf(uint32_t node, Z_Vector& centre, float& radius) const;
    void ComputeInner(uint32_t node, Z_Vector& centre, float& radius) const;
    void WalkNode(uint32_t node);
    void CollectCell(uint32_t cell, bool testEach);
    void Collect(GameObject* object);

    float m_CellWidth = 0.0f, m_CellHeight = 0.0f;
    uint32_t m_CellsAcross = 0, m_CellsDown = 0;
    uint32_t m_CellCount = 0;
    uint32_t m_NodeCount = 0;
    uint32_t m_DirtyWordCount = 0;
    uint32_t m_FirstLeaf = 0;
    GameObject** m_ppCellHeads = nullptr;
    Node* m_pNodes = nullptr;
    uint16_t* m_pCellToLeaf = nullptr;
    uint16_t* m_pLeafToCell = nullptr;
    uint32_t* m_pDirtyBits = nullptr;
    Z_List<Node*> m_DirtyQueue;
    Z_List<GameObject*> m_InView[IN_VIEW_LIST_COUNT];
    InViewForget m_Forget[IN_VIEW_LIST_COUNT] = {};
    InViewCollect m_Collect[IN_VIEW_LIST_COUNT] = {};
};

// The one grid tree of the game.
extern ObjectGridTree gObjectGridTree;

// Visits, in order, every cell of a grid of cellWidth x cellHeight cells that
// the segment (x0, y0)-(x1, y1) crosses, calling callback(column, row, 1,
// user) per cell until it returns 0. A segment through a cell corner steps
// diagonally there. Returns 1 when the walk ended, 0 when the callback stopped
// it (a walk along one row or column returns the last callback's result).
typedef int32_t (*GridLineCallback)(int32_t column, int32_t row, int32_t flag, void* user);
int32_t WalkGridLine(float x0, float y0, float x1, float y1, float cellWidth, float cellHeight,
                     GridLineCallback callback, void* user);

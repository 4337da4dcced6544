// Drawing with triangle counting, and the back end's vertex buffers with
// their re-creation after a device reset.
#include "Z_Rasterizer/D3D7.h"

#include "Z_Rasterizer/Z_VertexBuffer.h"
#include "z_standard/Z_List.h"

// The back end's record of one vertex buffer, reached from the front end's holder through
// holder->buffer and from sBuffers through its node. It keeps the creation arguments because
// D3D7_RestoreVertexBuffers rebuilds the device buffer from them. A null device marks a buffer
// that was refused or has been released.
struct Z_RastVertexBuffer {
    Z_RastHandle handle = nullptr;
    Z_String name;
    uint32_t count = 0;
    uint32_t format = 0;
    uint32_t flags = 0;
    uint32_t userWord = 0;
    Z_VBFillCallback callback = nullptr;
    uint32_t word1 = 0, word2 = 0;
    PlatVertexBuffer* device = nullptr;
    Z_List<void*>::Node* node = nullptr;  // in the back end's list
};

namespace {

Z_RastBackEnd& B = gRastBackEnd;
Z_List<void*> sBuffers;    // back-end records
Z_List<void*> sHolders;    // front-end holders; the nodes are the handles

// Works out the caps afresh on each call, so a rebuilt buffer follows the device description of
// that moment. Write-only needs both low flag bits clear: flags of 4 qualify because 4 & 3 is 0,
// flags of 5 do not.
uint32_t Caps(uint32_t flags)
{
    uint32_t caps = 0;
    if (!(flags & 3))
        caps |= PLAT_VBCAPS_WRITEONLY;
    if (!B.description[0].tnlHal)
        caps |= PLAT_VBCAPS_SYSTEMMEMORY;
    return caps;
}

Z_RastVertexBuffer* Record(Z_VBHolder* holder)
{
    return holder ? holder->buffer : nullptr;
}

// Returns 1 on success, the one result RasterizerCreateVertexBuffer accepts. The early returns
// leave holder->buffer untouched.
int32_t D3D7_CreateVertexBuffer(Z_VBHolder* holder, Z_RastHandle handle, const Z_String& name, uint32_t format,
                                uint32_t count, uint32_t flags, Z_VBFillCallback callback, uint32_t word1,
                                uint32_t word2)
{
    if (!RasterizerIsReady()) {
        RastFatal("Rasterizer Not Installed.", "D3D7_VBuffer");
        return RAST_E_INVALIDARG;
    }
    if (!holder)
        return RAST_E_INVALIDARG;
    if (!B.created)
        return PLATERR_GENERIC;  // no device to describe the buffer for
    Z_RastVertexBuffer* vb = new Z_RastVertexBuffer;
    vb->name = name;
    vb->count = count;
    vb->format = format;
    vb->flags = flags;
    // A refused buffer leaves the record without a device buffer.
    RastDevice()->CreateVertexBuffer(Caps(flags), format, count, &vb->device);
    // The record is attached to the holder and listed before the callback runs, so a callback that
    // locks the buffer finds it.
    holder->buffer = vb;
    vb->handle = handle;
    vb->node = sBuffers.AddTail(vb);
    vb->callback = callback;
    vb->word1 = word1;
    vb->word2 = word2;
    // This runs even when the device refused the buffer; a lock made from the callback then gets
    // RAST_E_INVALIDARG.
    if (callback)
        callback(handle, word1, word2);
    return 1;
}

int32_t D3D7_ReleaseVertexBuffer(Z_VBHolder* holder)
{
    Z_RastVertexBuffer* vb = Record(holder);
    if (!vb)
        return 0;
    if (vb->device)
        RastDevice()->ReleaseVertexBuffer(vb->device);
    vb->device = nullptr;
    vb->callback = nullptr;
    vb->word1 = vb->word2 = 0;
    sBuffers.RemoveNode(vb->node);
    delete vb;
    holder->buffer = nullptr;
    return 1;
}

int32_t D3D7_LockVertexBuffer(Z_VBHolder* holder, uint32_t flags, void** data, uint32_t* size)
{
    Z_RastVertexBuffer* vb = Record(holder);
    if (!vb || !vb->device || !data)
        return RAST_E_INVALIDARG;
    return RastDevice()->LockVertexBuffer(vb->device, flags, data, size);
}

int32_t D3D7_UnlockVertexBuffer(Z_VBHolder* holder)
{
    Z_RastVertexBuffer* vb = Record(holder);
    if (!vb || !vb->device)
        return RAST_E_INVALIDARG;
    return RastDevice()->UnlockVertexBuffer(vb->device);
}

int32_t D3D7_OptimizeVertexBuffer(Z_VBHolder* holder)
{
    Z_RastVertexBuffer* vb = Record(holder);
    if (!vb || !vb->device)
        return RAST_E_INVALIDARG;
    return RastDevice()->OptimizeVertexBuffer(vb->device);
}

// The count is the one asked for at creation, even if the device refused the buffer. A missing
// record reads as 0 here and in the three getters below.
uint32_t D3D7_GetVertexBufferCount(Z_VBHolder* h) { return Record(h) ? Record(h)->count : 0; }
uint32_t D3D7_GetVertexBufferFormat(Z_VBHolder* h) { return Record(h) ? Record(h)->format : 0; }
uint32_t D3D7_GetVertexBufferFlags(Z_VBHolder* h) { return Record(h) ? Record(h)->flags : 0; }
uint32_t D3D7_GetVertexBufferUserWord(Z_VBHolder* h) { return Record(h) ? Record(h)->userWord : 0; }

void D3D7_GetVertexBufferName(Z_VBHolder* h, Z_String& name)
{
    if (Record(h))
        name = Record(h)->name;
    else
        name.Empty();
}

// The word sits in the record, apart from the word1 and word2 handed to the callback, so it
// survives a device reset.
void D3D7_SetVertexBufferUserWord(Z_VBHolder* h, uint32_t word)
{
    if (Record(h))
        Record(h)->userWord = word;
}

// Rebuilds the device buffers while records, holders and handles stay the same, so callers go on
// using the handles they have. Contents are not copied: the callback refills them, and a buffer
// without one must be filled again by its owner.
void D3D7_RestoreVertexBuffers()
{
    Z_List<void*>::Node* node = sBuffers.GetHead();
    while (node) {
        // The next node is read before the callback runs, so a callback may release its own buffer
        // without breaking the walk. It must not release the following one.
        Z_List<void*>::Node* next = node->Next();
        Z_RastVertexBuffer* vb = static_cast<Z_RastVertexBuffer*>(node->Data());
        if (!RasterizerIsReady()) {
            RastFatal("Rasterizer Not Installed.", "D3D7_VBuffer");
            return;
        }
        PlatDevice* dev = RastDevice();
        if (vb->device)
            dev->ReleaseVertexBuffer(vb->device);
        vb->device = nullptr;
        dev->CreateVertexBuffer(Caps(vb->flags), vb->format, vb->count, &vb->device);
        if (vb->callback)
            vb->callback(vb->handle, vb->word1, vb->word2);
        node = next;
    }
}

void D3D7_ResetTriangleCount() { B.triangles = 0; }
uint32_t D3D7_GetTriangleCount() { return B.triangles; }

// A strip or fan of n points makes n - 2 triangles, so 5 gives 3. Counts of 0 and 1 give 0, where
// a plain unsigned subtraction would wrap to about four billion.
uint32_t LessTwo(uint32_t n) { return n >= 2 ? n - 2 : 0; }

// The material is applied first so that the draw uses it. The device is told a number of vertices,
// whatever unit the caller counts in, and the triangles are added whatever the device returns.
int32_t DrawList(uint32_t kind, const void* v, uint32_t sent, uint32_t format, uint32_t triangles)
{
    RastApplyCurrentMaterial();
    int32_t r = RastDevice()->DrawPrimitive(kind, format, v, sent, 0);
    B.triangles += triangles;
    return r;
}

int32_t DrawIndexed(uint32_t kind, const void* v, uint32_t n, uint32_t format, const uint16_t* idx, uint32_t m,
                    uint32_t triangles)
{
    RastApplyCurrentMaterial();
    int32_t r = RastDevice()->DrawIndexedPrimitive(kind, format, v, n, idx, m, 0);
    B.triangles += triangles;
    return r;
}

int32_t D3D7_DrawPointList(const void* v, uint32_t n, uint32_t f) { return DrawList(PLAT_PT_POINTLIST, v, n, f, 0); }
int32_t D3D7_DrawLineList(const void* v, uint32_t lines, uint32_t f)
{
    return DrawList(PLAT_PT_LINELIST, v, 2 * lines, f, 0);
}
int32_t D3D7_DrawLineStrip(const void* v, uint32_t n, uint32_t f) { return DrawList(PLAT_PT_LINESTRIP, v, n, f, 0); }
// Takes triangles, not vertices: 10 triangles send 30 vertices and add 10 to the counter.
// D3D7_DrawTriStrip takes vertices instead.
int32_t D3D7_DrawTriList(const void* v, uint32_t t, uint32_t f) { return DrawList(PLAT_PT_TRIANGLELIST, v, 3 * t, f, t); }
int32_t D3D7_DrawTriStrip(const void* v, uint32_t n, uint32_t f)
{
    return DrawList(PLAT_PT_TRIANGLESTRIP, v, n, f, LessTwo(n));
}
int32_t D3D7_DrawIndexedTriList(const void* v, uint32_t n, uint32_t f, const uint16_t* idx, uint32_t m)
{
    return DrawIndexed(PLAT_PT_TRIANGLELIST, v, n, f, idx, m, m / 3);
}
int32_t D3D7_DrawIndexedTriStrip(const void* v, uint32_t n, uint32_t f, const uint16_t* idx, uint32_t m)
{
    return DrawIndexed(PLAT_PT_TRIANGLESTRIP, v, n, f, idx, m, LessTwo(m));
}
int32_t D3D7_DrawIndexedTriFan(const void* v, uint32_t n, uint32_t f, const uint16_t* idx, uint32_t m)
{
    return DrawIndexed(PLAT_PT_TRIANGLEFAN, v, n, f, idx, m, LessTwo(m));
}

// The material is applied before the buffer is tested, so a refused call has still applied it but
// adds no triangles. No vertex format is passed, because the device buffer was created with one.
int32_t DrawVB(uint32_t kind, Z_VBHolder* holder, uint32_t first, uint32_t n, uint32_t triangles)
{
    RastApplyCurrentMaterial();
    Z_RastVertexBuffer* vb = Record(holder);
    if (!vb || !vb->device)
        return RAST_E_INVALIDARG;
    int32_t r = RastDevice()->DrawPrimitiveVB(kind, vb->device, first, n, 0);
    B.triangles += triangles;
    return r;
}

// Here n counts vertices, unlike in D3D7_DrawTriList, which takes triangles: 30 vertices add 10 to
// the counter.
int32_t D3D7_DrawTriListVB(Z_VBHolder* h, uint32_t first, uint32_t n)
{
    return DrawVB(PLAT_PT_TRIANGLELIST, h, first, n, n / 3);
}
int32_t D3D7_DrawTriStripVB(Z_VBHolder* h, uint32_t first, uint32_t n)
{
    return DrawVB(PLAT_PT_TRIANGLESTRIP, h, first, n, LessTwo(n));
}
int32_t D3D7_DrawIndexedTriListVB(Z_VBHolder* h, uint32_t first, uint32_t n, const uint16_t* idx, uint32_t m)
{
    RastApplyCurrentMaterial();
    Z_RastVertexBuffer* vb = Record(h);
    if (!vb || !vb->device)
        return RAST_E_INVALIDARG;
    int32_t r = RastDevice()->DrawIndexedPrimitiveVB(PLAT_PT_TRIANGLELIST, vb->device, first, n, idx, m, 0);
    B.triangles += m / 3;
    return r;
}

}  // namespace

// Gives up the device buffers but keeps the records listed, so D3D7_RestoreVertexBuffers can
// rebuild them later. Until then the null pointers make locks and buffer draws return
// RAST_E_INVALIDARG.
void RastReleaseDeviceVertexBuffers()
{
    for (Z_List<void*>::Node* node = sBuffers.GetHead(); node; node = node->Next()) {
        Z_RastVertexBuffer* vb = static_cast<Z_RastVertexBuffer*>(node->Data());
        if (vb->device)
            RastDevice()->ReleaseVertexBuffer(vb->device);
        vb->device = nullptr;
    }
}

// The record still owns the returned buffer, and a restore replaces it, so the pointer must not be
// kept across a device reset.
PlatVertexBuffer* RastDeviceBufferOf(Z_VBHolder* holder)
{
    Z_RastVertexBuffer* vb = Record(holder);
    return vb ? vb->device : nullptr;
}

void RastBackEndVertexBufferCount(uint32_t* count)
{
    *count = sBuffers.GetCount();
}

// The restore slot is filled here and not in RastInstallVertexBufferGroup, so buffers that are to
// survive a device reset need both functions.
void RastInstallDrawSlots()
{
    RastRestoreVertexBuffers = D3D7_RestoreVertexBuffers;
    RastResetTriangleCount = D3D7_ResetTriangleCount;
    RastGetTriangleCount = D3D7_GetTriangleCount;
    RastDrawPointList = D3D7_DrawPointList;
    RastDrawLineStrip = D3D7_DrawLineStrip;
    RastDrawTriStrip = D3D7_DrawTriStrip;
    RastDrawLineList = D3D7_DrawLineList;
    RastDrawTriList = D3D7_DrawTriList;
    RastDrawIndexedTriList = D3D7_DrawIndexedTriList;
    RastDrawIndexedTriStrip = D3D7_DrawIndexedTriStrip;
    RastDrawIndexedTriFan = D3D7_DrawIndexedTriFan;
    RastDrawTriListVB = D3D7_DrawTriListVB;
    RastDrawTriStripVB = D3D7_DrawTriStripVB;
    RastDrawIndexedTriListVB = D3D7_DrawIndexedTriListVB;
}

void RastInstallVertexBufferGroup(uint32_t)
{
    RastCreateVertexBuffer = D3D7_CreateVertexBuffer;
    RastReleaseVertexBuffer = D3D7_ReleaseVertexBuffer;
    RastLockVertexBuffer = D3D7_LockVertexBuffer;
    RastUnlockVertexBuffer = D3D7_UnlockVertexBuffer;
    RastOptimizeVertexBuffer = D3D7_OptimizeVertexBuffer;
    RastGetVertexBufferCount = D3D7_GetVertexBufferCount;
    RastGetVertexBufferFormat = D3D7_GetVertexBufferFormat;
    RastGetVertexBufferFlags = D3D7_GetVertexBufferFlags;
    RastGetVertexBufferUserWord = D3D7_GetVertexBufferUserWord;
    RastGetVertexBufferName = D3D7_GetVertexBufferName;
    RastSetVertexBufferUserWord = D3D7_SetVertexBufferUserWord;
}

// Front end.

Z_RastHandle RasterizerCreateVertexBuffer(const Z_String& name, uint32_t format, uint32_t count, uint32_t flags,
                                          Z_VBFillCallback callback, uint32_t word1, uint32_t word2)
{
    // The node is the handle, so the holder must be listed before the back end is called: the
    // record stores that handle and the fill callback receives it.
    Z_VBHolder* holder = new Z_VBHolder{nullptr};
    Z_List<void*>::Node* node = sHolders.AddTail(holder);
    int32_t r = RastCreateVertexBuffer ? RastCreateVertexBuffer(holder, node, name, format, count, flags, callback,
                                                                word1, word2)
                                       : -1;
    if (r != 1) {
        sHolders.RemoveNode(node);
        delete holder;
        return nullptr;
    }
    return node;
}

void RasterizerReleaseVertexBuffer(Z_RastHandle handle)
{
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(handle));
    // A result of 0 means the back end had no record. The holder then stays listed until
    // RasterizerShutdownVertexBuffers frees it.
    if (!holder || !RastReleaseVertexBuffer || RastReleaseVertexBuffer(holder) == 0)
        return;
    // The node goes back to the pool without its holder, so a second release
    // of the handle finds nothing instead of a freed holder.
    Z_List<void*>::Node* node = static_cast<Z_List<void*>::Node*>(handle);
    node->Data() = nullptr;
    sHolders.RemoveNode(node);
    delete holder;
}

void RasterizerInitVertexBuffers()
{
    RasterizerShutdownVertexBuffers();
    sHolders.Init(64, 64);
}

void RasterizerShutdownVertexBuffers()
{
    // RemoveNode is what moves this loop on, since each pass takes the head again. The device must
    // still exist if a record holds a device buffer, because the release goes through RastDevice.
    while (Z_List<void*>::Node* node = sHolders.GetHead()) {
        Z_VBHolder* holder = static_cast<Z_VBHolder*>(node->Data());
        if (RastReleaseVertexBuffer)
            RastReleaseVertexBuffer(holder);
        sHolders.RemoveNode(node);
        delete holder;
    }
}

// This method and the two below call their slots without testing them, so
// RastInstallVertexBufferGroup must have run first.
int32_t Z_VertexBuffer::Lock(Z_VBHolder* holder, uint32_t flags, void** data, uint32_t* size)
{
    return RastLockVertexBuffer(holder, flags, data, size);
}

int32_t Z_VertexBuffer::Unlock(Z_VBHolder* holder)
{
    return RastUnlockVertexBuffer(holder);
}

int32_t Z_VertexBuffer::Optimize(Z_VBHolder* holder)
{
    return RastOptimizeVertexBuffer(holder);
}

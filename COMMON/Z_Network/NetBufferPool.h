// The network library's message pool: fixed-size buffers, each with a small
// descriptor of where its data starts and ends, a peer address and a link to a
// further buffer (a chain: one reliable message made of several fragments).
// Every datagram, message and session payload lives in one of these buffers,
// handed around by handle; whoever holds a handle releases it.
//
// The pool has its own recursive lock, so the socket, the transport and the
// session can share it. SetAddress, GetAddress and FreeCount run without it:
// their callers hold the transport's lock or own the buffer.
//
// Hardening beyond the plain pool: handles that are not in use (released
// twice, or from another pool) are ignored by Release; Write refuses bytes
// that would run past the block; Advance and Trim never move past the data.
#pragma once

#include <cstdint>

#include "Z_Network/NetAddress.h"
#include "z_standard/Z_Lock.h"

struct NetBuffer {
    uint32_t start;      // offset of the first data byte in the block
    uint32_t end;        // offset just past the last data byte
    uint32_t length;     // end - start plus the lengths of the chained buffers
    uint8_t* data;       // the buffer's block (part of a chunk, not owned)
    NetBuffer* next;     // next buffer of a chain, or null
    NetAddress address;  // where the datagram came from or goes to
    // Pool bookkeeping.
    NetBuffer* link;     // next descriptor of the free list
    uint32_t inUse;
};

// A buffer handle; null is none.
typedef NetBuffer* NetBufferHandle;

class NetBufferPool
{
public:
    NetBufferPool();
    ~NetBufferPool();
    NetBufferPool(const NetBufferPool&) = delete;
    NetBufferPool& operator=(const NetBufferPool&) = delete;

    // Clear, then count buffers of blockSize bytes; growth buffers are added
    // each time the pool runs dry (0: a fixed pool).
    void Init(uint32_t blockSize, uint32_t count, uint32_t growth);
    // Adds n zeroed buffers to the free list, in order.
    void Grow(uint32_t n);
    // Frees every buffer; handles still held become invalid.
    void Clear();
    // 0xFFFFFFFF for a growing pool, else the number of free buffers.
    uint32_t FreeCount() const;
    // A free buffer for size bytes (start, end and length 0), or null when
    // size exceeds the block size or a fixed pool is exhausted.
    NetBufferHandle Lock(uint32_t size);
    // Returns the buffer and every buffer chained behind it to the pool.
    void Release(NetBufferHandle handle);
    // Appends n bytes at the end of the data; false (nothing written) when
    // they do not fit in the block. The lock is taken only when asked.
    bool Write(NetBufferHandle handle, const void* bytes, uint32_t n, bool takeLock);
    // The data of this buffer (not of its chain) and its size.
    uint8_t* GetData(NetBufferHandle handle, uint32_t* size);
    uint32_t GetLength(NetBufferHandle handle);
    // After a receive into PrepareReceive's block: the data is n bytes
    // (clamped to the block size).
    void SetLength(NetBufferHandle handle, uint32_t n);
    uint8_t* PrepareReceive(NetBufferHandle handle);
    // Skips n bytes at the front (at most the data there is).
    void Advance(NetBufferHandle handle, uint32_t n);
    // Cuts n bytes off the end (at most the data there is).
    void Trim(NetBufferHandle handle, uint32_t n);
    // Links second behind the last buffer of first's chain.
    void Append(NetBufferHandle first, NetBufferHandle second);
    // Copies the whole chain into destination when capacity holds its
    // length; returns the bytes copied, 0 when it does not fit.
    uint32_t Read(NetBufferHandle handle, void* destination, uint32_t capacity);
    void SetAddress(NetBufferHandle handle, const NetAddress& address);
    void GetAddress(NetBufferHandle handle, NetAddress* address) const;
    uint32_t BlockSize() const { return m_BlockSize; }
    // The most buffers ever in use at once.
    uint32_t HighWater() const { return m_HighWater; }
    uint32_t Count() const { return m_Count; }
    uint32_t UsedCount() const { return m_Used; }

private:
    struct Chunk {
        uint32_t n;
        NetBuffer* descriptors;
        uint8_t* block;
        Chunk* next;
    };
    bool IsValid(NetBufferHandle handle) const { return handle && handle->inUse; }

    uint32_t m_BlockSize;
    uint32_t m_Count;
    uint32_t m_Growth;
    uint32_t m_HighWater;
    mutable Z_CriticalSection m_Lock;
    uint32_t m_ChunkCount;
    Chunk* m_FirstChunk;
    Chunk* m_LastChunk;
    NetBuffer* m_FreeHead;
    NetBuffer* m_FreeTail;
    uint32_t m_Free;
    uint32_t m_Used;
};

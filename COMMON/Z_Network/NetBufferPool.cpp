/*
 * Hands out fixed-size byte buffers from a free list and takes them back, adding chunks of buffers
 * when growth is allowed. Init comes first, since it sets the block size that Lock, Write and
 * SetLength measure against. In each buffer start and end mark the current bytes within its block,
 * while length on the first buffer of a chain covers the whole chain. Data enters through Write,
 * or through PrepareReceive followed by SetLength, and leaves through Read or GetData before
 * Release. Init calls Clear and Grow while holding m_Lock and both take it again, so the lock must
 * let its holder re-enter.
 */
#include "Z_Network/NetBufferPool.h"

#include <cstring>
#include <new>

#include "z_standard/Z_Memory.h"

NetBufferPool::NetBufferPool()
    : m_BlockSize(0), m_Count(0), m_Growth(0), m_HighWater(0), m_ChunkCount(0), m_FirstChunk(nullptr),
      m_LastChunk(nullptr), m_FreeHead(nullptr), m_FreeTail(nullptr), m_Free(0), m_Used(0)
{
}

NetBufferPool::~NetBufferPool()
{
    Clear();
}

// Clear frees the earlier chunks, so no handle from before may still be in use. The block size
// must be set before Grow, which sizes its memory by it.
void NetBufferPool::Init(uint32_t blockSize, uint32_t count, uint32_t growth)
{
    Z_AutoLock lock(m_Lock);
    Clear();
    m_BlockSize = blockSize;
    m_Growth = growth;
    Grow(count);
}

void NetBufferPool::Grow(uint32_t n)
{
    if (n == 0)
        return;
    Z_AutoLock lock(m_Lock);
    Chunk* chunk = static_cast<Chunk*>(Z_Alloc(sizeof(Chunk)));
    chunk->n = n;
    chunk->descriptors = static_cast<NetBuffer*>(Z_Calloc(n, sizeof(NetBuffer)));
    chunk->block = static_cast<uint8_t*>(Z_Calloc(n, m_BlockSize ? m_BlockSize : 1));
    chunk->next = nullptr;
    for (uint32_t j = 0; j < n; ++j) {
        NetBuffer* d = new (&chunk->descriptors[j]) NetBuffer();
        d->start = d->end = d->length = 0;
        // Buffers are slices of one block: with 1024-byte blocks, buffer 3 starts at 3072. Growing
        // adds a chunk and moves none, so handles and data pointers in use stay valid.
        d->data = chunk->block + static_cast<size_t>(j) * m_BlockSize;
        d->next = nullptr;
        d->address.Clear();
        d->link = nullptr;
        d->inUse = 0;
        if (m_FreeTail)
            m_FreeTail->link = d;
        else
            m_FreeHead = d;
        m_FreeTail = d;
    }
    if (m_LastChunk)
        m_LastChunk->next = chunk;
    else
        m_FirstChunk = chunk;
    m_LastChunk = chunk;
    ++m_ChunkCount;
    m_Count += n;
    m_Free += n;
}

void NetBufferPool::Clear()
{
    Z_AutoLock lock(m_Lock);
    Chunk* chunk = m_FirstChunk;
    while (chunk) {
        Chunk* next = chunk->next;
        Z_Free(chunk->descriptors);
        Z_Free(chunk->block);
        Z_Free(chunk);
        chunk = next;
    }
    // With block size, growth and free list all zeroed, Lock returns null until Init runs again.
    m_BlockSize = m_Count = m_Growth = m_HighWater = m_ChunkCount = 0;
    m_FirstChunk = m_LastChunk = nullptr;
    m_FreeHead = m_FreeTail = nullptr;
    m_Free = m_Used = 0;
}

uint32_t NetBufferPool::FreeCount() const
{
    // A pool that can grow has no fixed limit, so it reports the largest value instead of the
    // buffers free right now.
    return m_Growth != 0 ? 0xFFFFFFFFu : m_Free;
}

NetBufferHandle NetBufferPool::Lock(uint32_t size)
{
    Z_AutoLock lock(m_Lock);
    // A request larger than one block fails; it is not split over a chain.
    if (size > m_BlockSize)
        return nullptr;
    if (!m_FreeHead) {
        if (m_Growth == 0)
            return nullptr;
        Grow(m_Growth);
    }
    // Buffers leave at the head and return at the tail, so a released one is reused after those
    // already free. When the list runs empty the tail must go too, or the next Release would link
    // onto a buffer in use.
    NetBuffer* d = m_FreeHead;
    m_FreeHead = d->link;
    if (!m_FreeHead)
        m_FreeTail = nullptr;
    d->link = nullptr;
    d->inUse = 1;
    --m_Free;
    if (++m_Used > m_HighWater)
        m_HighWater = m_Used;
    return d;
}

void NetBufferPool::Release(NetBufferHandle handle)
{
    Z_AutoLock lock(m_Lock);
    // A chain can only be as long as the pool: a damaged link cannot loop us.
    for (uint32_t guard = 0; IsValid(handle) && guard < m_Count; ++guard) {
        // Saved before the reset wipes it. Releasing the first buffer returns the whole chain, so
        // its later buffers must not be released separately.
        NetBuffer* next = handle->next;
        handle->start = handle->end = handle->length = 0;
        handle->next = nullptr;
        handle->address.Clear();
        handle->inUse = 0;
        handle->link = nullptr;
        if (m_FreeTail)
            m_FreeTail->link = handle;
        else
            m_FreeHead = handle;
        m_FreeTail = handle;
        ++m_Free;
        --m_Used;
        handle = next;
    }
}

bool NetBufferPool::Write(NetBufferHandle handle, const void* bytes, uint32_t n, bool takeLock)
{
    // A caller that passes false must already hold the lock.
    if (takeLock)
        m_Lock.Enter();
    bool ok = false;
    // Since end stays within the block size, the subtraction cannot wrap, as end + n could. With
    // 1024-byte blocks and end at 1000, 24 bytes fit and 25 are refused whole.
    if (IsValid(handle) && n <= m_BlockSize - handle->end) {
        if (n)
            memcpy(handle->data + handle->end, bytes, n);
        handle->end += n;
        handle->length = handle->end - handle->start;
        ok = true;
    }
    if (takeLock)
        m_Lock.Leave();
    return ok;
}

uint8_t* NetBufferPool::GetData(NetBufferHandle handle, uint32_t* size)
{
    Z_AutoLock lock(m_Lock);
    if (!IsValid(handle)) {
        if (size)
            *size = 0;
        return nullptr;
    }
    // The size is this buffer's own bytes, whereas GetLength gives the chain's total.
    if (size)
        *size = handle->end - handle->start;
    return handle->data + handle->start;
}

uint32_t NetBufferPool::GetLength(NetBufferHandle handle)
{
    Z_AutoLock lock(m_Lock);
    return IsValid(handle) ? handle->length : 0;
}

void NetBufferPool::SetLength(NetBufferHandle handle, uint32_t n)
{
    Z_AutoLock lock(m_Lock);
    if (!IsValid(handle))
        return;
    if (n > m_BlockSize)
        n = m_BlockSize;
    // Writes no data: it marks the first n bytes as content, such as those received at
    // PrepareReceive's pointer.
    handle->start = 0;
    handle->end = n;
    handle->length = n;
}

uint8_t* NetBufferPool::PrepareReceive(NetBufferHandle handle)
{
    Z_AutoLock lock(m_Lock);
    if (!IsValid(handle))
        return nullptr;
    handle->start = handle->end = handle->length = 0;
    return handle->data;
}

void NetBufferPool::Advance(NetBufferHandle handle, uint32_t n)
{
    Z_AutoLock lock(m_Lock);
    if (!IsValid(handle))
        return;
    const uint32_t here = handle->end - handle->start;
    if (n > here)
        n = here;
    // In a chain of length 30 whose first buffer holds 10 bytes, advancing by 4 leaves start 4 and
    // length 26; n stops at those 10 and never reaches the next buffer.
    handle->start += n;
    handle->length -= n;
}

void NetBufferPool::Trim(NetBufferHandle handle, uint32_t n)
{
    Z_AutoLock lock(m_Lock);
    if (!IsValid(handle))
        return;
    const uint32_t here = handle->end - handle->start;
    if (n > here)
        n = here;
    handle->end -= n;
    handle->length -= n;
}

void NetBufferPool::Append(NetBufferHandle first, NetBufferHandle second)
{
    Z_AutoLock lock(m_Lock);
    if (!IsValid(first) || !IsValid(second) || first == second)
        return;
    NetBuffer* last = first;
    for (uint32_t guard = 0; last->next && guard < m_Count; ++guard)
        last = last->next;
    // The first buffer now owns the second: lengths 100 and 50 give it 150, and releasing it
    // releases both. The second must not already be in the chain, or the links would form a loop.
    last->next = second;
    first->length += second->length;
}

uint32_t NetBufferPool::Read(NetBufferHandle handle, void* destination, uint32_t capacity)
{
    Z_AutoLock lock(m_Lock);
    // All or nothing: a chain of 100 and 50 bytes needs capacity 150, and 149 copies nothing. An
    // empty buffer also gives 0.
    if (!IsValid(handle) || capacity < handle->length)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    for (uint32_t guard = 0; IsValid(handle) && guard < m_Count; ++guard) {
        const uint32_t n = handle->end - handle->start;
        // Protects the destination should the buffers' own sizes add up to more than the first
        // one's length.
        if (n > capacity - copied)
            break;
        if (n)
            memcpy(out + copied, handle->data + handle->start, n);
        copied += n;
        handle = handle->next;
    }
    return copied;
}

void NetBufferPool::SetAddress(NetBufferHandle handle, const NetAddress& address)
{
    // Takes no lock, so whoever holds the buffer must keep other threads from using its address
    // meanwhile.
    if (handle)
        handle->address = address;
}

void NetBufferPool::GetAddress(NetBufferHandle handle, NetAddress* address) const
{
    if (handle && address)
        *address = handle->address;
}

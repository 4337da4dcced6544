// A doubly linked list of indices into an array of records that carry their
// own prev and next links (int32_t, -1 for none). Used for the transport's
// record, slot and block lists, which never allocate once built.
#pragma once

#include <cstdint>

struct PumperList
{
    int32_t head = -1;
    int32_t tail = -1;
    uint32_t count = 0;

    template <class T>
    void PushBack(T* items, int32_t i)
    {
        items[i].prev = tail;
        items[i].next = -1;
        if (tail >= 0)
            items[tail].next = i;
        else
            head = i;
        tail = i;
        ++count;
    }
    template <class T>
    void Remove(T* items, int32_t i)
    {
        if (items[i].prev >= 0)
            items[items[i].prev].next = items[i].next;
        else
            head = items[i].next;
        if (items[i].next >= 0)
            items[items[i].next].prev = items[i].prev;
        else
            tail = items[i].prev;
        items[i].prev = items[i].next = -1;
        --count;
    }
    template <class T>
    int32_t PopFront(T* items)
    {
        const int32_t i = head;
        if (i >= 0)
            Remove(items, i);
        return i;
    }
    void Clear() { *this = PumperList(); }
    bool Empty() const { return count == 0; }
};

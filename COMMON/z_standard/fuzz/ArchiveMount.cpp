/*
 * Mounts the input as an in-memory archive, once for each value of the byName flag, then reads
 * every entry the enumeration reports and looks up one fixed name.
 */
#include "z_standard/Z_Archive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Walk
{
    Z_Archive* m_Archive;
};

void OpenAndRead(const Z_String& path, void* user)
{
    Z_Archive* a = static_cast<Walk*>(user)->m_Archive;
    Z_EntryHandle e = a->OpenEntry(path);
    if (e == nullptr)
        return;
    uint32_t size = 0;
    // The size comes from the archive, so the 1 MiB cap bounds the buffer. An entry over it is
    // still closed below.
    if (a->GetEntrySize(e, &size) && size <= (1u << 20)) {
        std::vector<uint8_t> buf(size);
        a->ReadEntry(e, buf.data(), 1, size);
        a->SeekEntry(e, size / 2);
        a->ReadEntry(e, buf.data(), 1, 2);
    }
    a->CloseEntry(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    for (int byName = 0; byName < 2; ++byName) {
        Z_Archive archive;
        if (!archive.OpenBlock(data, static_cast<uint32_t>(size), byName != 0, 0))
            continue;
        Walk w{&archive};
        archive.EnumerateEntries(OpenAndRead, &w, true);
        uint32_t index = 0;
        archive.FindEntry(Z_String("a\\b.txt"), &index);
    }
    return 0;
}

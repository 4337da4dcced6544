/*
 * Mounts archive files and serves their contents to Z_File as if they were loose files. A mount
 * reads and checks the tables once, builds folded look-up maps, joins a global list and installs a
 * table of hooks. An open request then walks the mounts in order, and each archive tries its
 * override folder before its own tables. The handle that comes back leads later reads, seeks and
 * closes through the mount to one open entry. Open entries share the archive's single file, so
 * m_EntryLock guards both their set and the file position.
 */
#include "z_standard/Z_Archive.h"

#include "z_standard/Z_Compress.h"
#include "z_standard/Z_ArchiveFormat.h"
#include "z_standard/Z_ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

// The file layout is described in Z_ArchiveFormat.h.

struct Z_ArchiveEntry
{
    enum Kind { kOverrideFile = 0, kStored = 2, kUnpacked = 3 };
    Kind m_Kind = kStored;
    // Keeps its own position and size, so m_Size and m_Position below play no part for this kind.
    Z_File m_File;                      // kOverrideFile
    uint32_t m_Index = 0;               // kStored
    std::unique_ptr<uint8_t[]> m_Block; // kUnpacked
    uint32_t m_Size = 0;                // kStored: stored size; kUnpacked: block size
    // Stays at or below m_Size, which lets ReadEntry subtract the two without wrapping.
    uint32_t m_Position = 0;            // kStored, kUnpacked
};

namespace {

struct Mount
{
    Z_Archive m_Archive;
    // Counts successful Z_MountArchive calls for the same file; the mount is deleted when the
    // count returns to zero.
    uint32_t m_References = 0;
};

constexpr uint32_t kVersion = Z_ARCHIVE_VERSION;
constexpr uint32_t kNoIndex = Z_ARCHIVE_NO_INDEX;
constexpr uint32_t kEntrySize = Z_ARCHIVE_ENTRY_SIZE;
constexpr uint32_t kMaxNameBlock = 64u << 20;   // unpacked name table
constexpr uint32_t kMaxEntryUnpacked = 1u << 30; // unpacked size of one compressed entry
// The longest match (518 bytes) costs at least 22 bits, so a packed byte never
// unpacks to more than 189 bytes: a block claiming more is refused before its
// buffer is allocated.
constexpr uint64_t kMaxExpansion = 256;
// A name (folder path or file name) is a path of at most 259 characters and
// its terminator; every name is used by an entry, so a block holds no more
// names than the archive has entries. Both bound what a name block may
// unpack to, and so what a small file can make a mount allocate.
constexpr uint64_t kMaxNameBytes = 260 * 2;

// The product is taken in 64 bits, so a large packed size cannot wrap. For example, 100 packed
// bytes may claim up to 25600 unpacked ones, and 0 packed bytes may claim none.
bool PlausibleSizes(uint32_t packed, uint32_t unpacked)
{
    return unpacked <= static_cast<uint64_t>(packed) * kMaxExpansion;
}

// Archive names, table names and looked-up paths compare with the 26 ASCII
// letters folded.
std::u16string Folded(const Z_String& s)
{
    // A string without wide text gives an empty key. Only A to Z move, by 32 (0x41 becomes 0x61),
    // so accented letters must match exactly and the result does not depend on the locale.
    std::u16string out;
    const char16_t* w = s.GetWide();
    if (w == nullptr)
        return out;
    const uint32_t n = s.GetLength();
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = w[i];
        out.push_back((c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c);
    }
    return out;
}

// The zero character keeps the two parts apart: without it folder "ab" with name "c" and folder
// "a" with name "bc" would share a key. Both parts must already be folded.
std::u16string PathKey(const std::u16string& folder, const std::u16string& name)
{
    std::u16string key = folder;
    key.push_back(u'\0');
    key += name;
    return key;
}

// The mounted archives in mount order. The flag outlives the list (it is
// constant-initialised and trivially destroyed), so unmounts after the exit
// clean-up see it.
//
// Mounting and unmounting happen on the main thread, but an open entry may be
// read, positioned and closed on another (the sound mixer's), and each such
// call looks its mount up in the list: changes to the list and those look-ups
// hold the lock. Walks of the list on the main thread need no lock.
bool gMountsDestroyed = false;
// Released before any call into an archive, so it is not held together with an archive's
// m_EntryLock.
std::mutex gMountsLock;

struct MountList
{
    std::vector<Mount*> m_Items;
    ~MountList()
    {
        // The flag goes up before anything is deleted, so FindMount and the mounting functions
        // give null from here on without touching the list.
        gMountsDestroyed = true;
        Z_SetFileArchiveHooks(nullptr);
        for (Mount* m : m_Items)
            delete m;
        m_Items.clear();
    }
};

MountList gMounts;

// The live mount of a handle, or null.
Mount* FindMount(Z_MountHandle mount)
{
    // The handle is only compared with the listed pointers, not dereferenced, so an unknown value
    // simply gives null. The flag is tested first because the list may already be gone.
    if (mount == nullptr || gMountsDestroyed)
        return nullptr;
    std::lock_guard<std::mutex> guard(gMountsLock);
    for (Mount* m : gMounts.m_Items)
        if (m == mount)
            return m;
    return nullptr;
}

// ---- The look-up that Z_File uses ----

bool HookOpenFirst(const Z_String& path, Z_MountHandle* mount, Z_EntryHandle* entry)
{
    if (gMountsDestroyed)
        return false;
    // The earliest mount that can open the path wins. Since OpenEntry covers overrides as well, a
    // table entry in the first archive beats an override file that belongs to the second.
    for (Mount* m : gMounts.m_Items) {
        if (Z_EntryHandle e = m->m_Archive.OpenEntry(path)) {
            *mount = m;
            *entry = e;
            return true;
        }
    }
    return false;
}

bool HookOpenIn(Z_MountHandle mount, const Z_String& path, Z_EntryHandle* entry)
{
    // Asks one given mount only; the other mounts are not tried when it lacks the path.
    Mount* m = FindMount(mount);
    if (m == nullptr)
        return false;
    *entry = m->m_Archive.OpenEntry(path);
    return *entry != nullptr;
}

bool HookRead(Z_MountHandle mount, Z_EntryHandle entry, void* buffer, uint32_t size, uint32_t count)
{
    Mount* m = FindMount(mount);
    return m != nullptr && m->m_Archive.ReadEntry(entry, buffer, size, count);
}

bool HookSeek(Z_MountHandle mount, Z_EntryHandle entry, uint32_t position)
{
    Mount* m = FindMount(mount);
    return m != nullptr && m->m_Archive.SeekEntry(entry, position);
}

bool HookTell(Z_MountHandle mount, Z_EntryHandle entry, uint32_t* position)
{
    Mount* m = FindMount(mount);
    return m != nullptr && m->m_Archive.TellEntry(entry, position);
}

bool HookGetSize(Z_MountHandle mount, Z_EntryHandle entry, uint64_t* size)
{
    Mount* m = FindMount(mount);
    // Archive entries have 32-bit sizes while the hook reports 64 bits, hence the local. The
    // caller's value is left alone on failure.
    uint32_t s = 0;
    if (m == nullptr || !m->m_Archive.GetEntrySize(entry, &s))
        return false;
    *size = s;
    return true;
}

void HookClose(Z_MountHandle mount, Z_EntryHandle entry)
{
    if (Mount* m = FindMount(mount))
        m->m_Archive.CloseEntry(entry);
}

// Filled by position, so the order here must follow the member order of Z_FileArchiveHooks.
const Z_FileArchiveHooks kHooks = {HookOpenFirst, HookOpenIn, HookRead, HookSeek, HookTell, HookGetSize, HookClose};

struct OverrideSearch
{
    Z_String m_Found;
    bool m_Have = false;
};

int TakeFirstFile(const Z_String& path, void* user, uint32_t attributes)
{
    OverrideSearch* s = static_cast<OverrideSearch*>(user);
    // Directories are passed over, and m_Have keeps later matches from replacing the first file.
    if (!s->m_Have && (attributes & Z_FILE_ATTRIBUTE_DIRECTORY) == 0) {
        s->m_Found = path;
        s->m_Have = true;
    }
    return 0;
}

}  // namespace

// ---- Mounting ------------------------------------------------------------------

Z_MountHandle Z_MountArchive(const Z_String& path, bool byName, uint32_t copy)
{
    if (gMountsDestroyed || path.IsEmpty())
        return nullptr;
    // Mounts are matched by absolute, folded path, so different spellings of the same path find
    // the one mount. On a match only the reference count rises: byName and copy of the later call
    // are ignored, and the first mount's settings stay.
    Z_String absolute(path);
    absolute.MakeAbsolute();
    const std::u16string key = Folded(absolute);
    for (Mount* m : gMounts.m_Items) {
        Z_String name;
        if (m->m_Archive.GetName(name) && Folded(name) == key) {
            ++m->m_References;
            return m;
        }
    }
    // Opened before it is listed: a failed open frees the mount here, and look-ups on other
    // threads do not wait for the tables to be read.
    auto m = std::make_unique<Mount>();
    if (!m->m_Archive.Open(path, byName, copy))
        return nullptr;
    m->m_References = 1;
    Mount* added = m.release();
    {
        std::lock_guard<std::mutex> guard(gMountsLock);
        gMounts.m_Items.push_back(added);
    }
    // Installed after the mount is in the list. The hooks stay in place when the last archive is
    // unmounted; HookOpenFirst then walks an empty list and returns false.
    Z_SetFileArchiveHooks(&kHooks);
    return added;
}

Z_MountHandle Z_UnmountArchive(Z_MountHandle mount)
{
    Mount* m = FindMount(mount);
    if (m == nullptr)
        return nullptr;
    // After two mounts of one file, the first unmount takes the count from 2 to 1 and returns the
    // handle; the second reaches 0, deletes the mount and returns null.
    if (--m->m_References > 0)
        return mount;
    {
        std::lock_guard<std::mutex> guard(gMountsLock);
        gMounts.m_Items.erase(std::find(gMounts.m_Items.begin(), gMounts.m_Items.end(), m));
    }
    // Off the list first, so no new look-up can find it. The deletion also closes the archive,
    // which frees any entries still open in it.
    delete m;
    return nullptr;
}

Z_Archive* Z_GetArchive(Z_MountHandle mount)
{
    // The pointer belongs to the mount and dies with its last unmount.
    Mount* m = FindMount(mount);
    return m != nullptr ? &m->m_Archive : nullptr;
}

Z_MountHandle Z_GetFirstMountedArchive()
{
    if (gMountsDestroyed || gMounts.m_Items.empty())
        return nullptr;
    return gMounts.m_Items.front();
}

Z_MountHandle Z_GetNextMountedArchive(Z_MountHandle mount)
{
    // A mount that has been removed has no successor, so a loop that unmounts as it goes must
    // fetch the next handle first.
    Mount* m = FindMount(mount);
    if (m == nullptr)
        return nullptr;
    auto it = std::find(gMounts.m_Items.begin(), gMounts.m_Items.end(), m);
    return ++it == gMounts.m_Items.end() ? nullptr : *it;
}

uint32_t Z_GetArchiveReferences(Z_MountHandle mount)
{
    Mount* m = FindMount(mount);
    return m != nullptr ? m->m_References : 0;
}

// ---- Z_Archive -------------------------------------------------------------------

Z_Archive::Z_Archive() = default;

Z_Archive::~Z_Archive()
{
    Close();
}

bool Z_Archive::IsOpen() const
{
    return m_Open;
}

void Z_Archive::Close()
{
    // Takes the lock itself, so it must not be called with m_EntryLock held. It also cleans up
    // after a half-finished open, as it relies on no table being complete.
    std::lock_guard<std::mutex> guard(m_EntryLock);
    for (Z_ArchiveEntry* e : m_OpenEntries)
        delete e;
    // Handles given out earlier are no longer in the set, so calls with them fail the ownership
    // test instead of reaching freed entries.
    m_OpenEntries.clear();
    m_Entries.clear();
    m_EightByteRecords.clear();
    m_FolderNames.Free();
    m_FileNames.Free();
    m_Indices.clear();
    m_ByPath.clear();
    m_ByFileName.clear();
    std::memset(m_Header, 0, sizeof(m_Header));
    m_File.Close();
    m_Name.clear();
    // Open and OpenBlock start with Close, so an override folder has to be set after opening.
    m_OverrideDir.clear();
    m_Open = false;
    m_ByName = false;
    m_Copy = 0;
    m_FileSize = 0;
}

bool Z_Archive::Open(const Z_String& path, bool byName, uint32_t copy)
{
    Close();
    if (copy > 1)
        return false;
    if (!m_File.OpenRead(path)) {
        Close();
        return false;
    }
    // The absolute name is what Z_MountArchive compares to recognise an archive already mounted.
    // OpenBlock has no path and leaves the name empty.
    Z_String absolute(path);
    absolute.MakeAbsolute();
    if (absolute.GetWide() != nullptr)
        m_Name.assign(absolute.GetWide(), absolute.GetLength());
    return FinishOpen(byName, copy);
}

bool Z_Archive::OpenBlock(const void* data, uint32_t size, bool byName, uint32_t copy)
{
    Close();
    if (copy > 1 || !m_File.OpenBlock(data, size)) {
        Close();
        return false;
    }
    return FinishOpen(byName, copy);
}

bool Z_Archive::FinishOpen(bool byName, uint32_t copy)
{
    // What a file can make us allocate is bounded by its size; should memory
    // still run out, the archive is refused like a damaged one.
    try {
        // ReadTables must come first: it sets m_FileSize, which ReadAt checks against, and proves
        // the name indices that BuildLookups uses without testing.
        if (!ReadTables(copy)) {
            Close();
            return false;
        }
        BuildLookups();
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    m_ByName = byName;
    m_Copy = copy;
    // Set last, so an archive counts as open only with complete tables and look-ups.
    m_Open = true;
    return true;
}

// Moves the position of the shared file, so once entries can be open the caller must hold
// m_EntryLock. A size of 0 succeeds at any offset.
bool Z_Archive::ReadAt(uint64_t offset, void* buffer, uint64_t size)
{
    if (size == 0)
        return true;
    // Compared by subtraction because offset + size could wrap for an offset taken from a table.
    // In a file of 1000 bytes, offset 900 leaves 100, so a size of 200 is refused. Z_File takes a
    // 32-bit size here, hence the last test.
    if (offset > m_FileSize || size > m_FileSize - offset || size > 0xFFFFFFFFu)
        return false;
    return m_File.Seek(static_cast<int64_t>(offset)) &&
           m_File.Read(buffer, static_cast<uint32_t>(size), 1);
}

// Reads the block at *at when keep is set, otherwise only steps over it. Either way a successful
// call leaves *at behind the packed bytes, where the next block starts.
bool Z_Archive::ReadNameBlock(uint64_t* at, bool keep, uint32_t maxNames, Z_StringArray* names)
{
    uint8_t raw[Z_BLOCK_HEADER_SIZE];
    if (!ReadAt(*at, raw, sizeof(raw)))
        return false;
    const Z_BlockHeader h = Z_ReadBlockHeader(raw);
    *at += Z_BLOCK_HEADER_SIZE;
    // The header was read successfully, so *at is within the file and the subtraction cannot wrap.
    if (h.m_PackedSize > m_FileSize - *at)
        return false;
    if (keep) {
        // With 10 entries the block may unpack to at most 8 + 10 * 520 = 5208 bytes. With no
        // entries only a block of exactly 8 bytes passes. All of this is settled before the
        // buffers are allocated.
        if (h.m_PackedSize == 0 || h.m_UnpackedSize < 8 || h.m_UnpackedSize > kMaxNameBlock ||
            h.m_UnpackedSize > 8 + maxNames * kMaxNameBytes || !PlausibleSizes(h.m_PackedSize, h.m_UnpackedSize))
            return false;
        std::vector<uint8_t> packed(h.m_PackedSize);
        std::vector<uint8_t> block(h.m_UnpackedSize);
        if (!ReadAt(*at, packed.data(), packed.size()))
            return false;
        if (Z_Unpack(packed.data(), h.m_PackedSize, block.data(), h.m_UnpackedSize, h) != h.m_UnpackedSize)
            return false;
        // The first word of the block is held to the entry count before LoadFromBlock works
        // through the block.
        if (Z_ReadLE32(block.data()) > maxNames)
            return false;
        if (!names->LoadFromBlock(block.data(), h.m_UnpackedSize))
            return false;
    }
    *at += h.m_PackedSize;
    return true;
}

bool Z_Archive::ReadTables(uint32_t copy)
{
    if (!m_File.GetSize64(m_FileSize))
        return false;

    // Preamble: everything up to and including the first 0x1A.
    uint64_t at = 0;
    // Scanned chunk by chunk: a marker at position 5 of the second chunk gives at = 4096 + 5 + 1 =
    // 4102, the first header byte. A file that is empty or has no marker runs out of bytes and is
    // refused.
    uint8_t chunk[4096];
    for (;;) {
        const uint64_t left = m_FileSize - at;
        if (left == 0)
            return false;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(sizeof(chunk), left));
        if (!ReadAt(at, chunk, n))
            return false;
        const void* mark = std::memchr(chunk, Z_ARCHIVE_PREAMBLE_END, n);
        if (mark != nullptr) {
            at += static_cast<uint64_t>(static_cast<const uint8_t*>(mark) - chunk) + 1;
            break;
        }
        at += n;
    }

    uint8_t header[32];
    if (!ReadAt(at, header, sizeof(header)))
        return false;
    at += sizeof(header);
    // Eight little-endian words. The first is the version, the second the number of entries and
    // the third the number of 8-byte records further on.
    for (int i = 0; i < 8; ++i)
        m_Header[i] = Z_ReadLE32(header + 4 * i);
    if (m_Header[0] != kVersion)
        return false;
    // Widened to 64 bits so that the size products below cannot wrap for large counts.
    const uint64_t count = m_Header[1];
    const uint64_t records = m_Header[2];

    // Entry tables: both copies must be present before anything is allocated.
    const uint64_t tableBytes = count * kEntrySize;
    if (tableBytes * 2 > m_FileSize - at)
        return false;
    std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
    // The copies lie one after the other. Only the chosen one is read, and the position then moves
    // past both.
    if (!ReadAt(at + (copy == 1 ? tableBytes : 0), table.data(), tableBytes))
        return false;
    at += tableBytes * 2;
    m_Entries.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        // The fields are read at fixed offsets, not by copying a struct, so padding and byte order
        // of the platform do not matter. Bytes 20 to 23 are not read.
        const uint8_t* p = table.data() + i * kEntrySize;
        Entry& e = m_Entries[i];
        e.m_Compressed = Z_ReadLE32(p);
        e.m_Folder = Z_ReadLE32(p + 4);
        e.m_Name = Z_ReadLE32(p + 8);
        e.m_Size = Z_ReadLE32(p + 12);
        e.m_StoredSize = Z_ReadLE32(p + 16);
        e.m_Offset = Z_ReadLE64(p + 24);
    }

    // Name blocks: folder names copy 0 and 1, file names copy 0 and 1.
    const uint32_t maxNames = static_cast<uint32_t>(count);
    // All four calls are needed whichever copy is wanted, because each block's start is known only
    // from the one before. Copy 0 keeps the first and third, copy 1 the second and fourth.
    if (!ReadNameBlock(&at, copy == 0, maxNames, &m_FolderNames) ||
        !ReadNameBlock(&at, copy == 1, maxNames, &m_FolderNames) ||
        !ReadNameBlock(&at, copy == 0, maxNames, &m_FileNames) ||
        !ReadNameBlock(&at, copy == 1, maxNames, &m_FileNames))
        return false;

    // Index arrays.
    uint8_t counts[8];
    if (!ReadAt(at, counts, sizeof(counts)))
        return false;
    at += sizeof(counts);
    const uint64_t count0 = Z_ReadLE32(counts);
    const uint64_t count1 = Z_ReadLE32(counts + 4);
    if ((count0 + count1) * 4 > m_FileSize - at)
        return false;
    const uint64_t selected = copy == 0 ? count0 : count1;
    m_Indices.resize(static_cast<size_t>(selected));
    std::vector<uint8_t> words(static_cast<size_t>(selected * 4));
    // With count0 = 3 and count1 = 5, copy 1 starts 12 bytes in and reads 20 bytes; the position
    // then moves on by 32, past both arrays.
    if (!ReadAt(at + (copy == 1 ? count0 * 4 : 0), words.data(), words.size()))
        return false;
    for (size_t i = 0; i < m_Indices.size(); ++i)
        m_Indices[i] = Z_ReadLE32(words.data() + 4 * i);
    at += (count0 + count1) * 4;

    // 8-byte records.
    if (records * 8 > m_FileSize - at)
        return false;
    m_EightByteRecords.resize(static_cast<size_t>(records * 8));
    if (!ReadAt(at, m_EightByteRecords.data(), m_EightByteRecords.size()))
        return false;

    // Every name index must name a table entry, and every entry's data must
    // lie inside the file: a cut-short archive is refused as a whole rather
    // than failing entry by entry later in the game.
    for (const Entry& e : m_Entries) {
        // These two tests let BuildLookups and EnumerateEntries index the name tables directly.
        // kNoIndex is a legal value meaning no folder or no name, and they handle it themselves.
        if (e.m_Folder != kNoIndex && e.m_Folder >= m_FolderNames.GetCount())
            return false;
        if (e.m_Name != kNoIndex && e.m_Name >= m_FileNames.GetCount())
            return false;
        // A compressed entry has a block header in front of its packed bytes that m_StoredSize
        // does not count.
        const uint64_t stored = e.m_Compressed == 0 ? e.m_StoredSize
                                                    : static_cast<uint64_t>(Z_BLOCK_HEADER_SIZE) + e.m_StoredSize;
        if (e.m_Offset > m_FileSize || stored > m_FileSize - e.m_Offset)
            return false;
    }
    return true;
}

void Z_Archive::BuildLookups()
{
    // Each table name is folded once here, however many entries use it.
    std::vector<std::u16string> folders(m_FolderNames.GetCount());
    for (uint32_t i = 0; i < m_FolderNames.GetCount(); ++i)
        folders[i] = Folded(*m_FolderNames.Get(i));
    std::vector<std::u16string> names(m_FileNames.GetCount());
    for (uint32_t i = 0; i < m_FileNames.GetCount(); ++i)
        names[i] = Folded(*m_FileNames.Get(i));
    for (uint32_t i = 0; i < m_Entries.size(); ++i) {
        const Entry& e = m_Entries[i];
        // An entry without a name gets into neither map, so no path can reach it.
        if (e.m_Name == kNoIndex)
            continue;
        const std::u16string& name = names[e.m_Name];
        m_ByFileName.emplace(name, i);  // keeps the first in table order
        // An entry without a folder is filed under an empty folder part. One whose folder exists
        // but has an empty name is left out of this map and can be found by file name only. As
        // above, the first of two equal keys stays.
        if (e.m_Folder == kNoIndex)
            m_ByPath.emplace(PathKey(std::u16string(), name), i);
        else if (!folders[e.m_Folder].empty())
            m_ByPath.emplace(PathKey(folders[e.m_Folder], name), i);
    }
}

bool Z_Archive::GetName(Z_String& out) const
{
    // An archive opened from a block still returns true, with an empty name.
    if (!m_Open)
        return false;
    std::u16string copy = m_Name;
    out.Assign(copy.c_str());
    return true;
}

bool Z_Archive::SetOverrideDirectory(const Z_String& folder)
{
    // Cleared before the checks, so a call with an empty or missing folder turns overriding off.
    m_OverrideDir.clear();
    if (folder.IsEmpty() || !Z_IsDirectory(folder))
        return false;
    Z_String absolute(folder);
    absolute.MakeAbsolute();
    // OverridePath adds its own backslash between this folder and the path.
    absolute.RemoveBackslash();
    m_OverrideDir.assign(absolute.GetWide(), absolute.GetLength());
    return true;
}

bool Z_Archive::FindEntry(const Z_String& path, uint32_t* index) const
{
    if (!m_Open || m_Entries.empty())
        return false;
    Z_String file;
    path.GetFileName(file, true);
    std::map<std::u16string, uint32_t>::const_iterator it;
    // By name, the folder part of the path is ignored: "maps\a.dat" finds the first "a.dat" in
    // table order, whatever its folder. Otherwise folder and file must both match.
    if (m_ByName) {
        it = m_ByFileName.find(Folded(file));
        if (it == m_ByFileName.end())
            return false;
    } else {
        Z_String folder;
        path.GetDirectory(folder, false);
        it = m_ByPath.find(PathKey(Folded(folder), Folded(file)));
        if (it == m_ByPath.end())
            return false;
    }
    // A null index serves callers that only want to know whether the entry exists.
    if (index != nullptr)
        *index = it->second;
    return true;
}

// Builds a candidate path only; true does not mean that the file exists, which OpenEntry learns by
// opening it. Absolute paths are not overridden.
bool Z_Archive::OverridePath(const Z_String& path, Z_String& out) const
{
    if (m_OverrideDir.empty() || path.IsEmpty() || path.IsAbsolutePath())
        return false;
    out.Assign(m_OverrideDir.c_str());
    out += u"\\";
    out += path;
    if (m_ByName) {
        Z_String folder;
        Z_String file;
        out.GetDirectory(folder, true);
        path.GetFileName(file, true);
        // In by-name mode the first file the search reports replaces the joined path. If it
        // reports none, the joined path stays as the candidate.
        OverrideSearch search;
        Z_EnumFolder(folder + file, TakeFirstFile, &search, 7);
        if (search.m_Have)
            out = search.m_Found;
    }
    return true;
}

Z_EntryHandle Z_Archive::OpenEntry(const Z_String& path)
{
    if (!m_Open)
        return nullptr;

    // An override file that cannot be opened is no error: the search goes on in the archive's
    // tables.
    Z_String overridePath;
    if (OverridePath(path, overridePath)) {
        auto e = std::make_unique<Z_ArchiveEntry>();
        if (e->m_File.OpenReadIn(overridePath, nullptr)) {
            // Entry sizes and positions are 32-bit, so an override of 4 GiB or more is refused.
            // This ends the call; the archive's own entry is not used in its place.
            uint64_t size = 0;
            if (!e->m_File.GetSize64(size) || (size >> 32) != 0)
                return nullptr;
            e->m_Kind = Z_ArchiveEntry::kOverrideFile;
            Z_ArchiveEntry* raw = e.release();
            std::lock_guard<std::mutex> guard(m_EntryLock);
            m_OpenEntries.insert(raw);
            return raw;
        }
    }

    uint32_t index = 0;
    if (!FindEntry(path, &index))
        return nullptr;
    const Entry& entry = m_Entries[index];
    auto e = std::make_unique<Z_ArchiveEntry>();
    e->m_Index = index;
    if (entry.m_Compressed == 0) {
        // The data must lie inside the archive file.
        if (entry.m_Offset > m_FileSize || entry.m_StoredSize > m_FileSize - entry.m_Offset)
            return nullptr;
        e->m_Kind = Z_ArchiveEntry::kStored;
        e->m_Size = entry.m_StoredSize;
    } else {
        const uint64_t need = static_cast<uint64_t>(Z_BLOCK_HEADER_SIZE) + entry.m_StoredSize;
        // The sizes come from the file, so they are checked before either buffer is allocated. A
        // compressed entry that claims to unpack to nothing is refused too.
        if (entry.m_Size == 0 || entry.m_Size > kMaxEntryUnpacked || !PlausibleSizes(entry.m_StoredSize, entry.m_Size) ||
            entry.m_Offset > m_FileSize || need > m_FileSize - entry.m_Offset)
            return nullptr;
        // The block header and the packed bytes in one read. A block too
        // large for the memory left refuses the entry.
        std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[need]);
        e->m_Block.reset(new (std::nothrow) uint8_t[entry.m_Size]);
        if (packed == nullptr || e->m_Block == nullptr)
            return nullptr;
        {
            // Held for the read alone, because that moves the shared file position. Unpacking
            // below runs unlocked, so reads of other entries need not wait for it.
            std::lock_guard<std::mutex> guard(m_EntryLock);
            if (!ReadAt(entry.m_Offset, packed.get(), need))
                return nullptr;
        }
        const Z_BlockHeader h = Z_ReadBlockHeader(packed.get());
        // Anything but exactly the size given in the entry table counts as damage, and the handle
        // is never given out.
        if (Z_Unpack(packed.get() + Z_BLOCK_HEADER_SIZE, entry.m_StoredSize, e->m_Block.get(), entry.m_Size, h) !=
            entry.m_Size)
            return nullptr;
        e->m_Kind = Z_ArchiveEntry::kUnpacked;
        e->m_Size = entry.m_Size;
    }
    Z_ArchiveEntry* raw = e.release();
    // Being in this set is what makes a handle valid for the other calls. Until CloseEntry or
    // Close, the set owns the entry.
    std::lock_guard<std::mutex> guard(m_EntryLock);
    m_OpenEntries.insert(raw);
    return raw;
}

bool Z_Archive::OwnsEntry(Z_EntryHandle entry) const
{
    std::lock_guard<std::mutex> guard(m_EntryLock);
    return OwnsEntryLocked(entry);
}

// The caller must hold m_EntryLock. The entry methods use this form because std::mutex may not be
// locked again by the thread that holds it. The handle is looked up without being dereferenced.
bool Z_Archive::OwnsEntryLocked(Z_EntryHandle entry) const
{
    return entry != nullptr && m_OpenEntries.count(static_cast<Z_ArchiveEntry*>(entry)) != 0;
}

bool Z_Archive::ReadEntry(Z_EntryHandle handle, void* buffer, uint32_t size, uint32_t count)
{
    std::lock_guard<std::mutex> guard(m_EntryLock);
    if (!OwnsEntryLocked(handle))
        return false;
    Z_ArchiveEntry* entry = static_cast<Z_ArchiveEntry*>(handle);
    if (entry->m_Kind == Z_ArchiveEntry::kOverrideFile)
        return entry->m_File.Read(buffer, size, count);
    // Reads are all or nothing for archive entries: at position 90 of 100, a request of 3 * 4 = 12
    // bytes fails and the position stays 90. The product is taken in 64 bits, and a zero-byte read
    // succeeds even with a null buffer.
    const uint64_t n = static_cast<uint64_t>(size) * count;
    if (n == 0)
        return true;
    if (buffer == nullptr || n > static_cast<uint64_t>(entry->m_Size) - entry->m_Position)
        return false;
    if (entry->m_Kind == Z_ArchiveEntry::kStored) {
        // The file offset is worked out afresh for each read, since other entries may have moved
        // the shared position in between.
        if (!ReadAt(m_Entries[entry->m_Index].m_Offset + entry->m_Position, buffer, n))
            return false;
    } else {
        std::memcpy(buffer, entry->m_Block.get() + entry->m_Position, static_cast<size_t>(n));
    }
    entry->m_Position += static_cast<uint32_t>(n);
    return true;
}

bool Z_Archive::SeekEntry(Z_EntryHandle handle, uint32_t position)
{
    std::lock_guard<std::mutex> guard(m_EntryLock);
    if (!OwnsEntryLocked(handle))
        return false;
    Z_ArchiveEntry* entry = static_cast<Z_ArchiveEntry*>(handle);
    if (entry->m_Kind == Z_ArchiveEntry::kOverrideFile)
        return entry->m_File.Seek(position);
    // The position may equal the size; from there only reads of zero bytes succeed.
    if (position > entry->m_Size)
        return false;
    entry->m_Position = position;
    return true;
}

bool Z_Archive::TellEntry(Z_EntryHandle handle, uint32_t* position)
{
    std::lock_guard<std::mutex> guard(m_EntryLock);
    if (!OwnsEntryLocked(handle) || position == nullptr)
        return false;
    Z_ArchiveEntry* entry = static_cast<Z_ArchiveEntry*>(handle);
    if (entry->m_Kind == Z_ArchiveEntry::kOverrideFile) {
        int64_t p = 0;
        if (!entry->m_File.Tell(p))
            return false;
        *position = static_cast<uint32_t>(p);
        return true;
    }
    *position = entry->m_Position;
    return true;
}

bool Z_Archive::GetEntrySize(Z_EntryHandle handle, uint32_t* size)
{
    std::lock_guard<std::mutex> guard(m_EntryLock);
    if (!OwnsEntryLocked(handle) || size == nullptr)
        return false;
    Z_ArchiveEntry* entry = static_cast<Z_ArchiveEntry*>(handle);
    if (entry->m_Kind == Z_ArchiveEntry::kOverrideFile)
        return entry->m_File.GetSize(*size);
    *size = entry->m_Size;
    return true;
}

void Z_Archive::CloseEntry(Z_EntryHandle handle)
{
    // The lock spans the removal and the deletion, so the entry cannot be freed while another
    // thread is reading it. A handle not in the set is ignored.
    std::lock_guard<std::mutex> guard(m_EntryLock);
    if (!OwnsEntryLocked(handle))
        return;
    Z_ArchiveEntry* entry = static_cast<Z_ArchiveEntry*>(handle);
    m_OpenEntries.erase(entry);
    delete entry;
}

void Z_Archive::EnumerateEntries(Z_ArchiveEnumCallback callback, void* user, bool all) const
{
    // No lock is held during the callbacks, so a callback may open or read entries of this
    // archive.
    if (!m_Open || callback == nullptr)
        return;
    for (const Entry& e : m_Entries) {
        // Without all, only entries that have no folder are reported. Entries come in table order
        // and duplicates are each reported, although a look-up finds only the first; the override
        // folder is not consulted.
        if (e.m_Name == kNoIndex || (!all && e.m_Folder != kNoIndex))
            continue;
        Z_String path(*m_FileNames.Get(e.m_Name));
        if (e.m_Folder != kNoIndex)
            path = *m_FolderNames.Get(e.m_Folder) + u"\\" + path;
        callback(path, user);
    }
}

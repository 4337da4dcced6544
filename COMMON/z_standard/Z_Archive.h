// Data archives (".KPX"): mounted once by path and shared by reference count;
// Z_File::OpenRead looks into every mounted archive, in mount order, after
// the disk. Entries are stored as they are or as compressed blocks with a
// CRC-32; a compressed entry is unpacked into memory when it is opened, a
// stored one is read in place from the archive file.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_StringArray.h"

class Z_Archive;
struct Z_ArchiveEntry;

// Handles (Z_File.h): a Z_MountHandle is a mounted archive, a Z_EntryHandle an
// open entry of one; null means none. Every call checks that a handle it is
// given is live, so stale or foreign handles fail harmlessly.
//
// The first successful mount installs the archive look-up of Z_File, so from
// then on Z_File::OpenRead finds entries of every mounted archive.

// Mounts the archive at `path` (made absolute; an archive already mounted
// under the same absolute path, compared without case, gains a reference).
// Null when the archive cannot be read.
Z_MountHandle Z_MountArchive(const Z_String& path, bool byName = false, uint32_t copy = 0);
// Drops one reference; at zero the archive is closed and destroyed and the
// result is null, otherwise the handle is returned. Null handles, unknown
// handles and calls after the program's exit clean-up do nothing.
Z_MountHandle Z_UnmountArchive(Z_MountHandle mount);
// The archive of a handle (null for a null or unknown handle).
Z_Archive* Z_GetArchive(Z_MountHandle mount);

// The mounted archives in mount order, for Z_File: the first one (null when
// none is mounted) and the one after a given handle (null at the end).
Z_MountHandle Z_GetFirstMountedArchive();
Z_MountHandle Z_GetNextMountedArchive(Z_MountHandle mount);

// Reference count of a mount (0 for a null or unknown handle).
uint32_t Z_GetArchiveReferences(Z_MountHandle mount);

typedef void (*Z_ArchiveEnumCallback)(const Z_String& path, void* user);

class Z_Archive
{
public:
    Z_Archive();
    ~Z_Archive();
    Z_Archive(const Z_Archive&) = delete;
    Z_Archive& operator=(const Z_Archive&) = delete;

    // Reads the archive's header, tables and names (copy 0 or 1 of the
    // duplicated tables). The file is opened with Z_File::OpenRead, so an
    // archive may itself lie in an archive mounted earlier. False (and closed)
    // on any short read, wrong version, bad block or malformed table, on an
    // entry whose data does not lie wholly inside the file (a cut-short
    // archive), on a name block holding more names than there are entries,
    // and when memory runs out.
    bool Open(const Z_String& path, bool byName = false, uint32_t copy = 0);
    // As Open, reading the archive from a memory block that the caller keeps
    // alive until Close (the archive then has no name). For tools and tests.
    bool OpenBlock(const void* data, uint32_t size, bool byName = false, uint32_t copy = 0);
    // Closes every open entry, frees the tables, closes the file.
    void Close();
    bool IsOpen() const;

    // The absolute path; false when not open.
    bool GetName(Z_String& out) const;

    // Files in this folder (and, in by-name mode, its subfolders) replace the
    // archive's entries. Clears the folder; true when `folder` exists and is set.
    bool SetOverrideDirectory(const Z_String& folder);

    // By name: the first entry in table order with the path's file name.
    // Otherwise the entry with the path's folder and file name (no folder
    // part: an entry in no folder).
    bool FindEntry(const Z_String& path, uint32_t* index) const;

    Z_EntryHandle OpenEntry(const Z_String& path);
    // All-or-nothing read of size * count bytes at the entry's position.
    bool ReadEntry(Z_EntryHandle entry, void* buffer, uint32_t size, uint32_t count);
    bool SeekEntry(Z_EntryHandle entry, uint32_t position);
    bool TellEntry(Z_EntryHandle entry, uint32_t* position);
    bool GetEntrySize(Z_EntryHandle entry, uint32_t* size);
    void CloseEntry(Z_EntryHandle entry);
    // Whether the handle is an open entry of this archive.
    bool OwnsEntry(Z_EntryHandle entry) const;

    // Calls `callback` with the relative path of each named entry in table
    // order; entries in folders only when `all` is set.
    void EnumerateEntries(Z_ArchiveEnumCallback callback, void* user, bool all) const;

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }

    struct Entry
    {
        uint32_t m_Compressed;
        uint32_t m_Folder;
        uint32_t m_Name;
        uint32_t m_Size;        // unpacked
        uint32_t m_StoredSize;  // stored data, or packed bytes after the block header
        uint64_t m_Offset;
    };

private:
    // Reads the tables of the file just opened and marks the archive open;
    // closes it again on failure.
    bool FinishOpen(bool byName, uint32_t copy);
    bool ReadTables(uint32_t copy);
    bool ReadNameBlock(uint64_t* at, bool keep, uint32_t maxNames, Z_StringArray* names);
    bool OverridePath(const Z_String& path, Z_String& out) const;
    bool ReadAt(uint64_t offset, void* buffer, uint64_t size);
    void BuildLookups();
    bool OwnsEntryLocked(Z_EntryHandle entry) const;

    Z_File m_File;
    std::u16string m_Name;                      // absolute path
    uint32_t m_Header[8] = {};
    std::vector<Entry> m_Entries;               // the selected entry table
    std::vector<uint8_t> m_EightByteRecords;    // kept, not used
    Z_StringArray m_FolderNames;                // sorted without case
    Z_StringArray m_FileNames;
    std::vector<uint32_t> m_Indices;            // the selected index array, kept, not used
    std::u16string m_OverrideDir;
    bool m_Open = false;
    bool m_ByName = false;
    uint32_t m_Copy = 0;
    uint64_t m_FileSize = 0;
    // Look-ups built when the archive is opened: folded "folder\name" (or
    // "\name" for no folder) to the entry, and folded name to its first entry.
    std::map<std::u16string, uint32_t> m_ByPath;
    std::map<std::u16string, uint32_t> m_ByFileName;
    std::set<Z_ArchiveEntry*> m_OpenEntries;
    // Entries of one archive may be opened, read and closed on several
    // threads at once (the main thread and the sound mixer's): the set of
    // open entries and the archive file's position are shared by all of them.
    mutable std::mutex m_EntryLock;
};

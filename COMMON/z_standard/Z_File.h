// Z_File: the one file object of the engine and the game, and the file and
// path operations of the base library.
//
// One Z_File reads a file on disk, an entry of a mounted data archive or a
// block of memory, and writes files on disk. Opening for reading looks on disk
// first and then in every mounted archive in mount order, so loose files on
// disk take precedence over archived ones. Every read is all-or-nothing.
//
// Paths are Z_String texts with backslashes as folder separators (a '/' is
// accepted as well). At the platform boundary they become host paths: each
// component is matched without case when the exact name does not exist, and
// relative paths start at the logical current directory (Z_SetCurrentDirectory
// never changes the process's own working directory). Folder texts that this
// module hands out (current and start-up directory, executable path) use
// backslashes too: the host folder /home/a is the text \home\a.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "z_standard/Z_String.h"

// A mounted archive (Z_MountArchive) and an entry opened in one; both are
// opaque to this module.
typedef void* Z_MountHandle;
typedef void* Z_EntryHandle;

class Z_File {
public:
    enum Mode : int32_t { kClosed = 0, kDisk = 1, kArchive = 2, kMemory = 3, kSink = 4 };

    Z_File() = default;
    ~Z_File();
    Z_File(const Z_File&) = delete;
    Z_File& operator=(const Z_File&) = delete;

    // --- Opening and closing (each open first closes the object) ------------

    // Opens for reading: the disk first, then each mounted archive in mount
    // order. An empty path or a folder fails.
    bool OpenRead(const Z_String& path);
    // With a mount handle: only in that archive. With an empty handle: only
    // on disk.
    bool OpenReadIn(const Z_String& path, Z_MountHandle mount);
    // Creates the file fresh (an existing one is replaced, also when it is
    // read-only), with the folders of its path. With writeThrough each write
    // returns only once its data is on the disk (logs open theirs so).
    bool OpenWrite(const Z_String& path, bool writeThrough = false);
    // Reads the whole file (found as by OpenRead) into memory and reads from
    // there. Without a buffer the file allocates and owns a block of the
    // file's size; a given buffer must hold at least the file's size. The
    // memory file's size is the file's size.
    bool OpenMemory(const Z_String& path, void* buffer = nullptr, uint32_t capacity = 0);
    bool OpenMemoryIn(const Z_String& path, void* buffer, uint32_t capacity, Z_MountHandle mount);
    // Reads from a block that the caller keeps alive until Close; the block is
    // neither copied nor freed. For loaders fed from memory.
    bool OpenBlock(const void* data, uint32_t size);
    // Writes into a byte vector that the caller keeps alive until Close (its
    // bytes from the position on are overwritten or appended; it starts
    // empty). For writers whose output stays in memory: no disk, no system
    // call per write. Reading from it fails; Seek takes any position up to
    // its size.
    bool OpenWriteSink(std::vector<uint8_t>* sink);

    // Closes the file; false when it was not open (or the disk close failed).
    bool Close();
    bool IsOpen() const { return m_Mode != kClosed; }
    int32_t GetMode() const { return m_Mode; }
    bool IsWritable() const { return m_Writable != 0; }
    // The archive that serves an archive entry; empty otherwise.
    Z_MountHandle GetArchive() const;

    // --- Reading, writing and positioning -----------------------------------

    // Reads size * count bytes; true only when every byte was read. A product
    // of 0 succeeds. On failure a memory file or archive entry keeps its
    // position; a disk file has moved by what could be read.
    bool Read(void* buffer, uint32_t size, uint32_t count);
    // Only for files opened for writing. True only when every byte was written;
    // a product of 0 succeeds. flush forces the data onto the disk.
    bool Write(const void* buffer, uint32_t size, uint32_t count, bool flush = false);
    // Forces what was written onto the disk (a file in memory: nothing to
    // do). False when the file is not open for writing or the disk refused.
    bool Flush();
    // Sets the position from the start. Negative positions fail. A disk file
    // opened for reading needs a position below its size; one opened for
    // writing takes any position. An archive entry or memory file takes any
    // position up to its size (inclusive). A failed seek keeps the position.
    bool Seek(int64_t position);
    // The current position (0 and false when closed).
    bool Tell(int64_t& position) const;
    bool Tell(int64_t* position) const;
    // Seek to the current position + distance.
    bool Skip(int64_t distance);
    bool GetSize64(uint64_t& size) const;
    bool GetSize64(uint64_t* size) const;
    // As GetSize64; a disk file of 4 GB or more fails.
    bool GetSize(uint32_t& size) const;
    bool GetSize(uint32_t* size) const;

private:
    int32_t m_Mode = kClosed;
    int32_t m_Writable = 0;
    // kDisk: the platform file handle; kArchive: the mount handle; kMemory:
    // the block; kSink: the byte vector.
    void* m_Handle = nullptr;
    int32_t m_Disk = -1;
    // kArchive: the open-entry handle.
    Z_EntryHandle m_Entry = nullptr;
    // kMemory: size and read position; kSink: the write position.
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;
    int32_t m_OwnsMemory = 0;

    bool OpenMemoryFrom(Z_File& source, void* buffer, uint32_t capacity);
};

// --- Archive look-up ---------------------------------------------------------
//
// Z_File reaches the mounted archives only through these calls, which the
// archive module installs with Z_SetFileArchiveHooks (for example when it
// mounts its first archive). Until hooks are installed Z_File sees no archives.
// Each call returns true on success.
//
// How the archive module plugs in: give Z_MountHandle the value of the mount
// list's node (cast to void*) and Z_EntryHandle that of the open-entry node;
// openFirst walks the mount list in mount order calling Z_Archive::OpenEntry,
// the other calls forward to ReadEntry, SeekEntry, TellEntry, GetEntrySize and
// CloseEntry of the archive behind the mount handle. Z_File keeps the mount
// handle for GetArchive and passes both handles back unchanged; it closes an
// entry exactly once (Close, a new open, or the destructor). An archive that
// is closed while entries are open must make later calls on those entries
// fail (its handle check does that).
struct Z_FileArchiveHooks {
    // Walks the mounted archives from the first mounted to the last and opens
    // the path (unchanged) as an entry of the first that has it.
    bool (*openFirst)(const Z_String& path, Z_MountHandle* mount, Z_EntryHandle* entry);
    // Opens the path as an entry of the given archive only.
    bool (*openIn)(Z_MountHandle mount, const Z_String& path, Z_EntryHandle* entry);
    // All-or-nothing read of size * count bytes at the entry's position; a
    // failed read keeps the position.
    bool (*read)(Z_MountHandle mount, Z_EntryHandle entry, void* buffer, uint32_t size, uint32_t count);
    // Sets the position when it does not exceed the entry's size.
    bool (*seek)(Z_MountHandle mount, Z_EntryHandle entry, uint32_t position);
    bool (*tell)(Z_MountHandle mount, Z_EntryHandle entry, uint32_t* position);
    bool (*getSize)(Z_MountHandle mount, Z_EntryHandle entry, uint64_t* size);
    void (*close)(Z_MountHandle mount, Z_EntryHandle entry);
};

// Installs (or, with an empty pointer, removes) the archive look-up. The
// record must stay alive while installed.
void Z_SetFileArchiveHooks(const Z_FileArchiveHooks* hooks);

// --- Whole files -------------------------------------------------------------

// The file can be opened for reading (disk or mounted archive) and its size
// read.
bool Z_FileExists(const Z_String& path);
bool Z_GetFileSize(const Z_String& path, uint32_t& size);
bool Z_GetFileSize64(const Z_String& path, uint64_t& size);
bool Z_GetFileSizeIn(const Z_String& path, uint32_t& size, Z_MountHandle mount);
bool Z_GetFileSize64In(const Z_String& path, uint64_t& size, Z_MountHandle mount);
// Reads the whole file into the buffer and returns its size; 0 when the file
// is missing, empty, larger than the capacity or not read completely.
uint32_t Z_LoadFile(const Z_String& path, void* buffer, uint32_t capacity);
uint32_t Z_LoadFileIn(const Z_String& path, void* buffer, uint32_t capacity, Z_MountHandle mount);

// Clears the read-only state, then deletes the file. A file that another
// Z_File holds open for writing is not deleted.
bool Z_DeleteFile(const Z_String& path);
// Flags: 0 or containing 0x10 make the file normal (writable); otherwise 0x40
// makes it read-only. Hidden (0x20) has no counterpart here.
bool Z_SetFileAttributes(const Z_String& path, uint32_t flags);
bool Z_IsDirectory(const Z_String& path);
// Creates every missing folder of the path; true when the path is a folder
// afterwards.
bool Z_CreateDirectoryTree(const Z_String& path);
// Renames a file or folder; an existing target file is replaced atomically.
bool Z_RenameFile(const Z_String& from, const Z_String& to);
// Writes a whole file through a temporary file in the same folder that is
// renamed over the target, so the target is never left half written.
bool Z_SaveFileSafely(const Z_String& path, const void* data, uint32_t size);
// A fresh temporary file name in the folder of the path, for writers that
// stream into a Z_File and then Z_RenameFile it over the target.
void Z_GetTempPathFor(const Z_String& path, Z_String& temp);

// The logical current folder without a trailing backslash; false when it does
// not fit in the buffer (capacity in characters, terminator included).
bool Z_GetCurrentDirectory(char16_t* buffer, uint32_t capacity);
void Z_GetCurrentDirectory(Z_String& out);
// Makes an existing folder the current one for relative paths.
bool Z_SetCurrentDirectory(const Z_String& path);

// The last-write time of a file on disk as a Windows file time (100 ns units
// since 1601-01-01 UTC); 0 when there is no such file on disk. A file found
// only in an archive has no time.
uint64_t Z_GetFileTime(const Z_String& path);

// The last-write time of a file on disk as local date or time text, made by
// Z_FormatDate or Z_FormatTime with the given format index; false when the
// time cannot be read.
bool Z_GetFileDateText(const Z_String& path, int32_t format, Z_String& out);
bool Z_GetFileTimeText(const Z_String& path, int32_t format, Z_String& out);

// The host path (UTF-8, '/' separators, resolved) that a path names.
bool Z_GetHostPath(const Z_String& path, std::string& host);
// The text of a host path in the form this module hands out (\home\a).
void Z_HostPathToText(const std::string& host, Z_String& out);

// --- Folder enumeration ------------------------------------------------------

enum : uint32_t {
    Z_ENUM_RECURSE = 1,   // descend into subfolders
    Z_ENUM_ABSOLUTE = 2,  // make the folder absolute first
    Z_ENUM_FILES = 4,     // report files
    Z_ENUM_FOLDERS = 8,   // report folders
};
constexpr uint32_t Z_FILE_ATTRIBUTE_DIRECTORY = 16;

// Called with the full text (folder text + name), the user value, and 16 for
// a folder or 0 for a file. The result is ignored.
typedef int (*Z_EnumFolderCallback)(const Z_String& path, void* user, uint32_t attributes);

// Reports the entries of the pattern's folder that match its file-name part
// ('*' and '?'), then, with Z_ENUM_RECURSE, those of each subfolder in turn.
// Names that begin with a point are neither reported nor entered; entries
// come in name order. Folders reached through a symbolic link are reported
// but not entered.
void Z_EnumFolder(const Z_String& pattern, Z_EnumFolderCallback callback, void* user, uint32_t flags);
// Every file of the current folder, by bare name or, with absolute set, by
// full path.
void Z_EnumFiles(Z_EnumFolderCallback callback, void* user, bool absolute);

// --- Start-up paths ----------------------------------------------------------

// Stores the current folder again as the start-up directory; the program's
// entry calls it first. (Both start-up texts are also captured before the
// entry point.)
void Z_RefreshStartupDirectory();

// The bytes left to read from the file's position to its end; 0 when the
// size or the position is unknown. Readers check counts against it before
// they allocate.
uint64_t Z_FileBytesLeft(const Z_File& file);
// Reads one little-endian 32-bit value; false (value unchanged) when the
// file cannot supply four bytes.
bool Z_FileReadLE32(Z_File& file, uint32_t& value);
// The start-up directory, without a trailing backslash.
const char16_t* Z_GetStartupDirectory();

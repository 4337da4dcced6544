// Files and folders of the platform layer.
//
// Every path given to this module is a game path in UTF-8: folders may be
// separated by '\' (as the game builds them) or '/'. At this boundary:
//   - both separators become '/';
//   - a drive prefix such as "C:" is dropped (a path that then begins with a
//     separator is rooted, any other is relative);
//   - a relative path is taken from the logical current directory (the
//     process's own working directory is never changed);
//   - "." and ".." components are applied to the text;
//   - each component that does not exist under its exact name is looked up
//     case-insensitively (ASCII letters folded) among the folder's entries; when
//     several entries match, the lowest name in byte order wins. Components from
//     the first one that cannot be found onward are kept as given, so a path
//     can name a file or folder that is about to be created.
// A path that ends in a separator names a folder: the calls below that work on
// files (open, delete, file information) fail for it when it leads to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Paths and the logical current directory

// Turns a game path into an absolute host path ("/..." without a trailing
// '/', except for the root itself). False for an empty or absent path.
bool Plat_ResolvePath(const char* path, std::string& hostPath);

// The logical current directory as an absolute host path. At start it is the
// process's working directory.
std::string Plat_GetCurrentDirectory();

// Makes an existing folder the logical current directory; false (and no
// change) when the path does not name a folder.
bool Plat_SetCurrentDirectory(const char* path);

// The executable's full host path (empty when it cannot be read).
std::string Plat_GetExecutablePath();

// How many times a folder has been read to look a name up without case. The
// listings of folders that have not changed for a few seconds are kept and
// used again until the folder changes, so names that are not on disk cost no
// folder read. (A diagnostic for tests and benchmarks.)
uint64_t Plat_GetFolderScanCount();

// Folds ASCII letters to lower case; every other byte is kept.
bool Plat_EqualNoCase(const char* a, const char* b);

// Win32-style name pattern: '*' matches any run of characters, '?' one
// character; ASCII letters compare without case; a pattern ending in ".*" also
// matches names without a point ("*.*" matches every name).
bool Plat_MatchWildcard(const char* pattern, const char* name);

// ---------------------------------------------------------------------------
// Folders and whole files

struct PlatFileInfo {
    bool isDirectory = false;
    bool isReadOnly = false;     // no write permission for the owner
    uint64_t size = 0;           // bytes; 0 for folders
    int64_t writeTimeSec = 0;    // last write, seconds since 1970-01-01 UTC
    uint32_t writeTimeNsec = 0;  // and nanoseconds
};

// False when nothing exists at the path (symbolic links are followed), or when
// a path ending in a separator leads to something other than a folder.
bool Plat_GetFileInfo(const char* path, PlatFileInfo* info);

bool Plat_IsDirectory(const char* path);

// Creates one folder (its parent must exist); false when it exists already or
// cannot be made.
bool Plat_CreateDirectory(const char* path);

// Deletes a file (not a folder). Refuses a file that is open for writing
// through Plat_OpenWrite, here or in another process, so that a live log or
// save is never pulled from under its writer.
bool Plat_DeleteFile(const char* path);

// Deletes an empty folder.
bool Plat_RemoveDirectory(const char* path);

// Renames a file or folder; an existing target file is replaced atomically.
bool Plat_RenameFile(const char* from, const char* to);

// Sets or clears the read-only state (the write permission bits).
bool Plat_SetReadOnly(const char* path, bool readOnly);

struct PlatDirEntry {
    std::string name;          // bare name, UTF-8
    bool isDirectory = false;  // a folder, or a link to one
    bool isSymlink = false;    // the entry itself is a symbolic link
};

// Lists a folder's entries except "." and "..", sorted by name (ASCII letters
// folded, then byte order) so every machine sees the same order. False when
// the folder cannot be read.
bool Plat_ListDirectory(const char* folder, std::vector<PlatDirEntry>& entries);

// Writes a whole file safely: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so the
// target holds either its old or its new contents, never a mix.
bool Plat_WriteFileAtomically(const char* path, const void* data, size_t size);

// Reads a whole file by its exact host path (no game-path resolution; for the
// build tools). PLAT_HOST_READ_OK with the bytes in *out; otherwise the file
// could not be opened or the read broke off (a folder, an I/O error), and
// *out holds what was read before.
enum PlatHostReadResult { PLAT_HOST_READ_OK, PLAT_HOST_READ_CANNOT_OPEN, PLAT_HOST_READ_FAILED };
PlatHostReadResult Plat_ReadHostFile(const char* hostPath, std::string* out);

// A fresh name for a temporary file beside the given file (same folder, so a
// rename can replace the target); game-form text is accepted and a host path
// returned. Used with Plat_RenameFile by writers that stream their output.
std::string Plat_TempPathFor(const char* path);

// ---------------------------------------------------------------------------
// Open files

typedef int PlatFileHandle;
constexpr PlatFileHandle PLAT_INVALID_FILE = -1;

// Opens an existing regular file for reading (folders and devices fail).
// isFolder, when given, tells whether the path named a folder.
PlatFileHandle Plat_OpenRead(const char* path, bool* isFolder = nullptr);

// Creates a file for writing, replacing the contents of an existing one. The
// file is held exclusively: a second Plat_OpenWrite of the same file (here or
// in another process) fails until this handle is closed, and leaves the
// first writer's contents alone. Every write goes straight to the system
// (nothing is buffered in the process), so what was written survives a crash
// of the program. With writeThrough each write also returns only once its
// data is on the disk (O_DSYNC), so it survives a crash of the machine.
PlatFileHandle Plat_OpenWrite(const char* path, bool writeThrough);

bool Plat_CloseFile(PlatFileHandle file);

// Reads up to n bytes; *got receives the number read. True only when all n
// bytes were read.
bool Plat_ReadFile(PlatFileHandle file, void* buffer, size_t n, size_t* got);

// Writes n bytes; *written receives the number written. True only when all n
// bytes were written.
bool Plat_WriteFile(PlatFileHandle file, const void* buffer, size_t n, size_t* written);

// Flushes the file's data to the disk.
bool Plat_FlushFile(PlatFileHandle file);
// How many flushes succeeded so far (a diagnostic for tests). While fail is
// set (tests only), every flush fails as on a disk that cannot take the
// data, so that what callers do then can be seen.
uint64_t Plat_GetFlushCount();
void Plat_SetFlushFailureForTests(bool fail);

bool Plat_SeekFile(PlatFileHandle file, int64_t position);
bool Plat_TellFile(PlatFileHandle file, int64_t* position);
bool Plat_GetOpenFileSize(PlatFileHandle file, uint64_t* size);

/*
 * Gives the program one file object over four kinds of storage: a disk file, an archive entry, a
 * memory block and a byte vector. m_Mode says which one is open and therefore what m_Handle,
 * m_Disk and m_Entry mean; reads, writes, seeks and size queries branch on it, and Close resets
 * them all. Archive access goes through a hook table that may be absent. The whole-file helpers
 * open a short-lived Z_File, while deleting, renaming and folder work go to the platform layer
 * directly. The rest handles path texts, which are UTF-16 with backslashes here and UTF-8 on the
 * platform side.
 */
#include "z_standard/Z_File.h"

#include "z_standard/Z_ByteOrder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "Platform/PlatFile.h"
#include "Platform/PlatTime.h"
#include "z_standard/Z_DateTime.h"
#include "z_standard/Z_Memory.h"

namespace {

// ---------------------------------------------------------------------------
// Text conversions at the platform boundary

std::string ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    Z_AppendUtf8(out, text, length);
    return out;
}

std::string ToUtf8(const Z_String& text) {
    return text.GetUtf8();
}

std::u16string FromUtf8(const std::string& text) {
    // The byte count is room enough: one to three UTF-8 bytes make one UTF-16 unit and four make
    // two. The text is then cut to the count the decoder returns.
    std::u16string out(text.size(), u'\0');
    out.resize(Z_DecodeUtf8(text.data(), text.size(), out.data()));
    return out;
}

// "/home/a" -> "\home\a"; the root itself gives the empty text (no trailing
// backslash).
std::u16string HostToText(const std::string& host) {
    std::u16string text = FromUtf8(host);
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    if (!text.empty() && text.back() == u'\\') text.pop_back();
    return text;
}

void AssignText(Z_String& out, const std::u16string& text) {
    out.Assign(text.c_str(), static_cast<uint32_t>(text.size()));
}

inline bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// ---------------------------------------------------------------------------
// Archive hooks

std::atomic<const Z_FileArchiveHooks*> g_ArchiveHooks{nullptr};

// The acquire load pairs with the release store in Z_SetFileArchiveHooks, so a thread that sees
// the pointer also sees the filled table behind it.
const Z_FileArchiveHooks* ArchiveHooks() {
    return g_ArchiveHooks.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------
// Start-up texts

struct StartupTexts {
    std::mutex lock;
    std::u16string directory;
    std::u16string executable;
    bool captured = false;
};

StartupTexts& Startup() {
    // A local static is built on first use, which matters because g_StartupCapture calls in here
    // while static objects are still being constructed.
    static StartupTexts texts;
    return texts;
}

// The first call takes both texts. A forced later call retakes only the directory, as the
// executable path is set while captured is still false.
void CaptureStartup(bool force) {
    StartupTexts& s = Startup();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.captured && !force) return;
    s.directory = HostToText(Plat_GetCurrentDirectory());
    if (!s.captured) s.executable = HostToText(Plat_GetExecutablePath());
    s.captured = true;
}

// The start-up texts are taken before the program's entry point.
const struct StartupCapture {
    StartupCapture() { CaptureStartup(false); }
} g_StartupCapture;

}  // namespace

// ---------------------------------------------------------------------------
// Z_File

Z_File::~Z_File() {
    Close();
}

// Null switches archives off. Replace the table only while no archive file is open, since Close,
// Read and Seek use whatever table is installed at that moment.
void Z_SetFileArchiveHooks(const Z_FileArchiveHooks* hooks) {
    g_ArchiveHooks.store(hooks, std::memory_order_release);
}

// The disk is tried before the archives, so a loose file takes the place of an archived one with
// the same path. A failed open leaves the object closed, whatever it held before.
bool Z_File::OpenRead(const Z_String& path) {
    Close();
    if (path.IsEmpty()) return false;
    std::string host = ToUtf8(path);
    bool isFolder = false;
    int fd = Plat_OpenRead(host.c_str(), &isFolder);
    if (fd != PLAT_INVALID_FILE) {
        m_Mode = kDisk;
        m_Disk = fd;
        return true;
    }
    // A folder of that name ends the search; the archives are not asked.
    if (isFolder) return false;
    const Z_FileArchiveHooks* hooks = ArchiveHooks();
    Z_MountHandle mount = nullptr;
    Z_EntryHandle entry = nullptr;
    if (hooks != nullptr && hooks->openFirst(path, &mount, &entry)) {
        m_Mode = kArchive;
        m_Handle = mount;
        m_Entry = entry;
        return true;
    }
    return false;
}

// A null mount means the disk alone and any other mount that archive alone; neither case falls
// back on the other as OpenRead does.
bool Z_File::OpenReadIn(const Z_String& path, Z_MountHandle mount) {
    Close();
    if (path.IsEmpty()) return false;
    if (mount == nullptr) {
        std::string host = ToUtf8(path);
        int fd = Plat_OpenRead(host.c_str());
        if (fd == PLAT_INVALID_FILE) return false;
        m_Mode = kDisk;
        m_Disk = fd;
        return true;
    }
    const Z_FileArchiveHooks* hooks = ArchiveHooks();
    Z_EntryHandle entry = nullptr;
    if (hooks == nullptr || !hooks->openIn(mount, path, &entry)) return false;
    m_Mode = kArchive;
    m_Handle = mount;
    m_Entry = entry;
    return true;
}

// The old file is deleted before the new one is opened, so its content may be gone even when this
// returns false. Missing folders on the way are created.
bool Z_File::OpenWrite(const Z_String& path, bool writeThrough) {
    Close();
    if (path.IsEmpty()) return false;
    Z_DeleteFile(path);  // a read-only file goes too; a failure shows below

    Z_String folder(path);
    folder.RemoveBackslash();
    folder.GetDirectory(folder, true);
    if (!folder.IsEmpty()) Z_CreateDirectoryTree(folder);

    std::string host = ToUtf8(path);
    int fd = Plat_OpenWrite(host.c_str(), writeThrough);
    if (fd == PLAT_INVALID_FILE) return false;
    m_Mode = kDisk;
    m_Writable = 1;
    m_Disk = fd;
    return true;
}

// Reads the whole source into one block. The target must be closed already, as its fields are
// overwritten without a Close. A null buffer means the block is allocated here and freed by Close;
// a caller's buffer stays the caller's and must be large enough and outlive the open file.
bool Z_File::OpenMemoryFrom(Z_File& source, void* buffer, uint32_t capacity) {
    uint32_t size = 0;
    if (!source.GetSize(size)) return false;
    bool owned = buffer == nullptr;
    if (owned) {
        buffer = Z_AllocBuffer(size != 0 ? size : 1);
    } else if (capacity < size) {
        return false;
    }
    if (!source.Read(buffer, size, 1)) {
        if (owned) Z_Free(buffer);
        return false;
    }
    source.Close();
    m_Mode = kMemory;
    m_Handle = buffer;
    m_Size = size;
    m_Position = 0;
    m_OwnsMemory = owned ? 1 : 0;
    return true;
}

bool Z_File::OpenMemory(const Z_String& path, void* buffer, uint32_t capacity) {
    Close();
    Z_File source;
    if (!source.OpenRead(path)) return false;
    return OpenMemoryFrom(source, buffer, capacity);
}

bool Z_File::OpenMemoryIn(const Z_String& path, void* buffer, uint32_t capacity, Z_MountHandle mount) {
    Close();
    Z_File source;
    if (!source.OpenReadIn(path, mount)) return false;
    return OpenMemoryFrom(source, buffer, capacity);
}

// The vector stays the caller's and must live as long as the file is open. Its earlier content is
// dropped here.
bool Z_File::OpenWriteSink(std::vector<uint8_t>* sink) {
    Close();
    if (sink == nullptr) return false;
    sink->clear();
    m_Mode = kSink;
    m_Writable = 1;
    m_Handle = sink;
    m_Position = 0;
    return true;
}

// The block is not copied and must outlive the open file. Casting const away does no harm, because
// Write refuses memory mode.
bool Z_File::OpenBlock(const void* data, uint32_t size) {
    Close();
    if (data == nullptr && size != 0) return false;
    m_Mode = kMemory;
    m_Handle = const_cast<void*>(data);
    m_Size = size;
    m_Position = 0;
    m_OwnsMemory = 0;
    return true;
}

// Only a disk file can report a failed close; a file that is not open gives false as well. The
// fields are reset in every case, so a second Close finds kClosed and releases nothing twice.
bool Z_File::Close() {
    bool result = true;
    switch (m_Mode) {
        case kDisk:
            result = Plat_CloseFile(m_Disk);
            break;
        case kArchive:
            if (const Z_FileArchiveHooks* hooks = ArchiveHooks()) hooks->close(m_Handle, m_Entry);
            break;
        case kMemory:
            if (m_OwnsMemory) Z_Free(m_Handle);
            break;
        case kSink:
            break;
        default:
            result = false;
            break;
    }
    m_Mode = kClosed;
    m_Writable = 0;
    m_Handle = nullptr;
    m_Disk = -1;
    m_Entry = nullptr;
    m_Size = 0;
    m_Position = 0;
    m_OwnsMemory = 0;
    return result;
}

Z_MountHandle Z_File::GetArchive() const {
    return m_Mode == kArchive ? m_Handle : nullptr;
}

bool Z_File::Read(void* buffer, uint32_t size, uint32_t count) {
    // The product is taken in 64 bits: 65536 items of 65536 bytes would come out as 0 in 32 bits
    // and pass as an empty read. A request for no bytes succeeds even on a closed file.
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes == 0) return true;
    if (buffer == nullptr) return false;
    switch (m_Mode) {
        case kDisk: {
            size_t got = 0;
            return Plat_ReadFile(m_Disk, buffer, static_cast<size_t>(bytes), &got);
        }
        case kArchive: {
            const Z_FileArchiveHooks* hooks = ArchiveHooks();
            return hooks != nullptr && hooks->read(m_Handle, m_Entry, buffer, size, count);
        }
        case kMemory:
            // All or nothing: with size 10 and position 8, a read of 4 gives 12 > 10 and fails
            // with the position unmoved.
            if (m_Position + bytes > m_Size) return false;
            std::memcpy(buffer, static_cast<const char*>(m_Handle) + m_Position, static_cast<size_t>(bytes));
            m_Position += static_cast<uint32_t>(bytes);
            return true;
        default:
            return false;
    }
}

bool Z_File::Write(const void* buffer, uint32_t size, uint32_t count, bool flush) {
    // This comes before the zero-byte test, so unlike in Read, an empty request on a closed or
    // read-only file fails.
    if ((m_Mode != kDisk && m_Mode != kSink) || !m_Writable) return false;
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes == 0) return true;
    if (buffer == nullptr) return false;
    if (m_Mode == kSink) {
        auto* sink = static_cast<std::vector<uint8_t>*>(m_Handle);
        if (m_Position + bytes > 0xFFFFFFFFull) return false;
        const auto* p = static_cast<const uint8_t*>(buffer);
        // After a seek back, the first bytes replace existing ones and the rest is appended. With
        // 10 bytes held, position 8 and 4 to write, overlap is 2, two bytes are added and both
        // size and position become 12. Seek never takes a sink past its end, so no gap can arise.
        // The buffer must not lie inside the sink, as insert may move its storage.
        const size_t overlap = m_Position < sink->size() ? std::min<size_t>(sink->size() - m_Position, bytes) : 0;
        if (overlap != 0) std::memcpy(sink->data() + m_Position, p, overlap);
        sink->insert(sink->end(), p + overlap, p + bytes);
        m_Position += static_cast<uint32_t>(bytes);
        return true;
    }
    size_t written = 0;
    if (!Plat_WriteFile(m_Disk, buffer, static_cast<size_t>(bytes), &written)) return false;
    return !flush || Plat_FlushFile(m_Disk);
}

bool Z_File::Flush()
{
    if ((m_Mode != kDisk && m_Mode != kSink) || !m_Writable)
        return false;
    return m_Mode == kSink || Plat_FlushFile(m_Disk);
}

bool Z_File::Seek(int64_t position) {
    if (position < 0) return false;
    switch (m_Mode) {
        case kDisk: {
            // A disk file open for reading refuses a position at or after its end, so a 10-byte
            // file accepts 0 to 9. A writable one leaves the limit to the platform.
            if (!m_Writable) {
                uint64_t size = 0;
                if (!Plat_GetOpenFileSize(m_Disk, &size) || static_cast<uint64_t>(position) >= size) return false;
            }
            return Plat_SeekFile(m_Disk, position);
        }
        case kArchive: {
            const Z_FileArchiveHooks* hooks = ArchiveHooks();
            if (hooks == nullptr || position > 0xFFFFFFFFll) return false;
            return hooks->seek(m_Handle, m_Entry, static_cast<uint32_t>(position));
        }
        case kMemory:
            if (position > static_cast<int64_t>(m_Size)) return false;
            m_Position = static_cast<uint32_t>(position);
            return true;
        case kSink:
            if (position > static_cast<int64_t>(static_cast<std::vector<uint8_t>*>(m_Handle)->size())) return false;
            m_Position = static_cast<uint32_t>(position);
            return true;
        default:
            return false;
    }
}

bool Z_File::Tell(int64_t& position) const {
    position = 0;
    switch (m_Mode) {
        case kDisk:
            return Plat_TellFile(m_Disk, &position);
        case kArchive: {
            const Z_FileArchiveHooks* hooks = ArchiveHooks();
            uint32_t at = 0;
            if (hooks == nullptr || !hooks->tell(m_Handle, m_Entry, &at)) return false;
            position = at;
            return true;
        }
        case kMemory:
        case kSink:
            position = m_Position;
            return true;
        default:
            return false;
    }
}

bool Z_File::Tell(int64_t* position) const {
    int64_t at = 0;
    bool ok = Tell(at);
    if (position != nullptr) *position = at;
    return ok;
}

// Seek judges the target: from position 10 a distance of -12 asks for -2, which is refused and
// leaves the position as it was.
bool Z_File::Skip(int64_t distance) {
    int64_t at = 0;
    if (!Tell(at)) return false;
    // A distance that would overflow cannot name a valid position.
    if ((distance > 0 && at > INT64_MAX - distance) || (distance < 0 && at < INT64_MIN - distance)) return false;
    return Seek(at + distance);
}

bool Z_File::GetSize64(uint64_t& size) const {
    size = 0;
    switch (m_Mode) {
        case kDisk:
            return Plat_GetOpenFileSize(m_Disk, &size);
        case kArchive: {
            const Z_FileArchiveHooks* hooks = ArchiveHooks();
            return hooks != nullptr && hooks->getSize(m_Handle, m_Entry, &size);
        }
        case kMemory:
            size = m_Size;
            return true;
        case kSink:
            size = static_cast<std::vector<uint8_t>*>(m_Handle)->size();
            return true;
        default:
            return false;
    }
}

bool Z_File::GetSize64(uint64_t* size) const {
    uint64_t value = 0;
    bool ok = GetSize64(value);
    if (size != nullptr) *size = value;
    return ok;
}

bool Z_File::GetSize(uint32_t& size) const {
    size = 0;
    uint64_t size64 = 0;
    if (!GetSize64(size64) || size64 > 0xFFFFFFFFull) return false;
    size = static_cast<uint32_t>(size64);
    return true;
}

bool Z_File::GetSize(uint32_t* size) const {
    uint32_t value = 0;
    bool ok = GetSize(value);
    if (size != nullptr) *size = value;
    return ok;
}

// ---------------------------------------------------------------------------
// Whole files

bool Z_FileExists(const Z_String& path) {
    Z_File file;
    uint64_t size = 0;
    return file.OpenRead(path) && file.GetSize64(size);
}

bool Z_GetFileSize(const Z_String& path, uint32_t& size) {
    size = 0;
    Z_File file;
    return file.OpenRead(path) && file.GetSize(size);
}

bool Z_GetFileSize64(const Z_String& path, uint64_t& size) {
    size = 0;
    Z_File file;
    return file.OpenRead(path) && file.GetSize64(size);
}

bool Z_GetFileSizeIn(const Z_String& path, uint32_t& size, Z_MountHandle mount) {
    size = 0;
    Z_File file;
    return file.OpenReadIn(path, mount) && file.GetSize(size);
}

bool Z_GetFileSize64In(const Z_String& path, uint64_t& size, Z_MountHandle mount) {
    size = 0;
    Z_File file;
    return file.OpenReadIn(path, mount) && file.GetSize64(size);
}

static uint32_t LoadFrom(Z_File& file, void* buffer, uint32_t capacity) {
    uint32_t size = 0;
    // Zero stands for a failure and for an empty file alike. A file larger than the buffer is not
    // loaded in part, and no terminator is added.
    if (!file.GetSize(size) || size == 0 || size > capacity) return 0;
    return file.Read(buffer, size, 1) ? size : 0;
}

uint32_t Z_LoadFile(const Z_String& path, void* buffer, uint32_t capacity) {
    Z_File file;
    return file.OpenRead(path) ? LoadFrom(file, buffer, capacity) : 0;
}

uint32_t Z_LoadFileIn(const Z_String& path, void* buffer, uint32_t capacity, Z_MountHandle mount) {
    Z_File file;
    return file.OpenReadIn(path, mount) ? LoadFrom(file, buffer, capacity) : 0;
}

bool Z_DeleteFile(const Z_String& path) {
    if (path.IsEmpty()) return false;
    std::string host = ToUtf8(path);
    PlatFileInfo info;
    // The read-only mark is cleared first so that it does not hinder the deletion. The result of
    // that step is ignored, and the deletion alone decides what is returned.
    if (Plat_GetFileInfo(host.c_str(), &info) && !info.isDirectory && info.isReadOnly)
        Plat_SetReadOnly(host.c_str(), false);
    return Plat_DeleteFile(host.c_str());
}

bool Z_SetFileAttributes(const Z_String& path, uint32_t flags) {
    if (path.IsEmpty()) return false;
    std::string host = ToUtf8(path);
    // A value of 0 or bit 0x10 makes the file writable, even together with bit 0x40: 0x40 alone
    // sets read-only, 0x50 does not.
    bool normal = flags == 0 || (flags & 0x10) != 0;
    return Plat_SetReadOnly(host.c_str(), !normal && (flags & 0x40) != 0);
}

bool Z_IsDirectory(const Z_String& path) {
    if (path.IsEmpty()) return false;
    std::string host = ToUtf8(path);
    return Plat_IsDirectory(host.c_str());
}

bool Z_CreateDirectoryTree(const Z_String& path) {
    if (path.IsEmpty()) return false;
    if (Z_IsDirectory(path)) return true;
    Z_String whole(path);
    whole.RemoveBackslash();
    const char16_t* text = whole.GetWide();
    uint32_t length = whole.GetLength();
    // Creates the parents from the top down: "a\b\c" gives "a", then "a\b", and the whole path
    // follows after the loop. Starting at 1 passes over a leading separator, which would give an
    // empty name.
    for (uint32_t i = 1; i < length; ++i) {
        if (IsSeparator(text[i])) {
            std::string part = ToUtf8(text, i);
            Plat_CreateDirectory(part.c_str());  // failures (it exists) are of no account
        }
    }
    std::string host = ToUtf8(whole);
    if (!host.empty()) Plat_CreateDirectory(host.c_str());
    return Z_IsDirectory(path);
}

bool Z_RenameFile(const Z_String& from, const Z_String& to) {
    if (from.IsEmpty() || to.IsEmpty()) return false;
    std::string hostFrom = ToUtf8(from);
    std::string hostTo = ToUtf8(to);
    return Plat_RenameFile(hostFrom.c_str(), hostTo.c_str());
}

bool Z_SaveFileSafely(const Z_String& path, const void* data, uint32_t size) {
    if (path.IsEmpty()) return false;
    std::string host = ToUtf8(path);
    return Plat_WriteFileAtomically(host.c_str(), data, size);
}

void Z_GetTempPathFor(const Z_String& path, Z_String& temp) {
    std::string host = ToUtf8(path);
    std::string tempHost = path.IsEmpty() ? std::string() : Plat_TempPathFor(host.c_str());
    if (tempHost.empty()) {
        temp.Empty();
        return;
    }
    AssignText(temp, HostToText(tempHost));
}

bool Z_GetCurrentDirectory(char16_t* buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity == 0) return false;
    std::u16string text = HostToText(Plat_GetCurrentDirectory());
    // The comparison is strict to keep room for the terminator. With capacity 4, "\home" is cut to
    // "\ho" and false is returned, still terminated.
    bool fits = text.size() < capacity;
    size_t n = fits ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return fits;
}

void Z_GetCurrentDirectory(Z_String& out) {
    AssignText(out, HostToText(Plat_GetCurrentDirectory()));
}

bool Z_SetCurrentDirectory(const Z_String& path) {
    if (path.IsEmpty()) return false;
    std::string host = ToUtf8(path);
    return Plat_SetCurrentDirectory(host.c_str());
}

uint64_t Z_GetFileTime(const Z_String& path) {
    if (path.IsEmpty()) return 0;
    std::string host = ToUtf8(path);
    PlatFileInfo info;
    // 0 stands for no time: a missing file or a folder. FileSystemTime relies on it.
    if (!Plat_GetFileInfo(host.c_str(), &info) || info.isDirectory) return 0;
    return PlatTime_UnixToFileTime(info.writeTimeSec, info.writeTimeNsec);
}

static bool FileSystemTime(const Z_String& path, Z_SystemTime& utc) {
    uint64_t fileTime = Z_GetFileTime(path);
    return fileTime != 0 && PlatTime_FileTimeToSystemTime(fileTime, &utc);
}

bool Z_GetFileDateText(const Z_String& path, int32_t format, Z_String& out) {
    Z_SystemTime utc{};
    if (!FileSystemTime(path, utc)) return false;
    Z_FormatDate(out, format, utc);
    return true;
}

bool Z_GetFileTimeText(const Z_String& path, int32_t format, Z_String& out) {
    Z_SystemTime utc{};
    if (!FileSystemTime(path, utc)) return false;
    Z_FormatTime(out, format, utc);
    return true;
}

bool Z_GetHostPath(const Z_String& path, std::string& host) {
    host.clear();
    if (path.IsEmpty()) return false;
    std::string text = ToUtf8(path);
    return Plat_ResolvePath(text.c_str(), host);
}

void Z_HostPathToText(const std::string& host, Z_String& out) {
    AssignText(out, HostToText(host));
}

// ---------------------------------------------------------------------------
// Folder enumeration

void Z_EnumFolder(const Z_String& pattern, Z_EnumFolderCallback callback, void* user, uint32_t flags) {
    // The pattern is split into a folder and a wildcard name. The matches of one folder are
    // reported first, then its sub-folders are walked with the same name.
    if (pattern.IsEmpty() || callback == nullptr || (flags & (Z_ENUM_FILES | Z_ENUM_FOLDERS)) == 0) return;

    Z_String folder;
    Z_String name;
    pattern.GetDirectory(folder, true);
    pattern.GetFileName(name, true);
    if ((flags & Z_ENUM_ABSOLUTE) != 0) folder.MakeAbsolute();
    // An empty folder stays empty, because a lone backslash would name the root instead of the
    // current directory.
    if (!folder.IsEmpty()) folder.AddBackslash();

    std::string hostFolder = ToUtf8(folder);
    std::string namePattern = ToUtf8(name);
    std::vector<PlatDirEntry> entries;
    // The whole list is read before the first callback, so the callback may add or delete files
    // without disturbing the loop.
    if (!Plat_ListDirectory(hostFolder.c_str(), entries)) return;

    Z_String full;
    for (const PlatDirEntry& e : entries) {
        if (e.name.empty() || e.name[0] == '.') continue;
        bool wanted = e.isDirectory ? (flags & Z_ENUM_FOLDERS) != 0 : (flags & Z_ENUM_FILES) != 0;
        if (!wanted || !Plat_MatchWildcard(namePattern.c_str(), e.name.c_str())) continue;
        AssignText(full, FromUtf8(e.name));
        full.Prepend(folder);
        callback(full, user, e.isDirectory ? Z_FILE_ATTRIBUTE_DIRECTORY : 0u);
    }

    if ((flags & Z_ENUM_RECURSE) == 0) return;
    Z_String sub;
    for (const PlatDirEntry& e : entries) {
        // A folder reached through a link could lead back up the tree.
        if (!e.isDirectory || e.isSymlink || e.name.empty() || e.name[0] == '.') continue;
        // Sub-folders are entered whether or not their names match: "saves\*.sav" goes on to
        // "saves\old\*.sav".
        AssignText(sub, FromUtf8(e.name));
        sub.Prepend(folder);
        sub += u"\\";
        sub += name;
        Z_EnumFolder(sub, callback, user, flags & ~Z_ENUM_ABSOLUTE);
    }
}

void Z_EnumFiles(Z_EnumFolderCallback callback, void* user, bool absolute) {
    Z_EnumFolder(Z_String("*"), callback, user, Z_ENUM_FILES | (absolute ? Z_ENUM_ABSOLUTE : 0u));
}

// ---------------------------------------------------------------------------
// Start-up paths

void Z_RefreshStartupDirectory() {
    CaptureStartup(true);
}

const char16_t* Z_GetStartupDirectory() {
    CaptureStartup(false);
    // The pointer leads into the shared text, which a refresh replaces. AssignStartupDirectory
    // takes a copy instead.
    return Startup().directory.c_str();
}

// ---------------------------------------------------------------------------
// Path methods of Z_String. A folder separator is the backslash; '/' counts as
// one too, since it is one on this system.

namespace {

int32_t LastSeparator(const char16_t* text, uint32_t length) {
    // i runs one above the index, so the unsigned count ends at 0 without wrapping. The -1 for no
    // separator lets GetFileName add 1 and get the start of the name.
    for (uint32_t i = length; i > 0; --i) {
        if (IsSeparator(text[i - 1])) return static_cast<int32_t>(i - 1);
    }
    return -1;
}

// Index of the point that starts the extension, or -1.
int32_t ExtensionPoint(const char16_t* text, uint32_t length) {
    for (uint32_t i = length; i > 0; --i) {
        char16_t c = text[i - 1];
        // A point in a folder name is no extension: for "a.b\c" the search meets the separator
        // first and gives -1.
        if (IsSeparator(c)) return -1;
        if (c == u'.') return static_cast<int32_t>(i - 1);
    }
    return -1;
}

std::u16string TextOf(const Z_String& s) {
    // The copy lets the path methods take the same string as source and target, and turns a null
    // text into an empty one.
    const char16_t* wide = s.GetWide();
    return wide == nullptr ? std::u16string() : std::u16string(wide, s.GetLength());
}

}  // namespace

bool Z_String::IsAbsolutePath() const {
    uint32_t n = GetLength();
    if (n == 0) return false;
    const char16_t* t = GetWide();
    // Either a leading separator or a drive form such as "C:\x" counts; the length test guards
    // t[1] and t[2]. "C:x" is relative.
    return IsSeparator(t[0]) || (n >= 3 && t[1] == u':' && IsSeparator(t[2]));
}

bool Z_String::HasExtension() const {
    uint32_t n = GetLength();
    if (n == 0) return false;
    int32_t point = ExtensionPoint(GetWide(), n);
    return point >= 0 && static_cast<uint32_t>(point) != n - 1;
}

void Z_String::GetExtension(Z_String& out) const {
    std::u16string text = TextOf(*this);
    int32_t point = ExtensionPoint(text.c_str(), static_cast<uint32_t>(text.size()));
    if (point < 0) {
        out.Empty();
        return;
    }
    AssignText(out, text.substr(static_cast<size_t>(point) + 1));
}

void Z_String::GetFileName(Z_String& out, bool withExtension) const {
    // Read in place: the name is the text after the last separator (up to
    // its last point without the extension), copied into out once (Assign
    // copies first when out is this string).
    const char16_t* text = GetWide() != nullptr ? GetWide() : u"";
    const uint32_t n = GetWide() != nullptr ? GetLength() : 0;
    const uint32_t first = static_cast<uint32_t>(LastSeparator(text, n) + 1);
    uint32_t last = n;
    if (!withExtension) {
        // For "a\b.txt" first is 2 and the point is at 3, so last becomes 3 and the name is "b". A
        // name such as ".cfg" comes out empty.
        for (uint32_t i = n; i > first; --i) {
            if (text[i - 1] == u'.') {
                last = i - 1;
                break;
            }
        }
    }
    out.Assign(text + first, last - first);
}

void Z_String::GetDirectory(Z_String& out, bool withBackslash) const {
    std::u16string text = TextOf(*this);
    int32_t sep = LastSeparator(text.c_str(), static_cast<uint32_t>(text.size()));
    if (sep < 0) {
        out.Empty();
        return;
    }
    // The root keeps its separator even when none is asked for: "\a" gives "\", since the empty
    // text would mean no folder.
    size_t keep = (withBackslash || sep == 0) ? static_cast<size_t>(sep) + 1 : static_cast<size_t>(sep);
    text.resize(keep);
    AssignText(out, text);
}

void Z_String::AddExtension(const Z_String& extension) {
    if (HasExtension()) return;
    std::u16string text = TextOf(*this);
    // A closing point is dropped and one is added only where the extension lacks it, so "a" or
    // "a." with "txt" or ".txt" all give "a.txt".
    if (!text.empty() && text.back() == u'.') text.pop_back();
    std::u16string ext = TextOf(extension);
    if (ext.empty() || ext[0] != u'.') text += u'.';
    text += ext;
    AssignText(*this, text);
}

void Z_String::RemoveExtension() {
    std::u16string text = TextOf(*this);
    size_t point = text.rfind(u'.');
    if (point == std::u16string::npos) return;
    int32_t sep = LastSeparator(text.c_str(), static_cast<uint32_t>(text.size()));
    // In "a.b\c" the last point, at 1, lies before the separator at 3 and belongs to the folder,
    // so nothing is removed.
    if (static_cast<int32_t>(point) < sep) return;
    text.resize(point);
    AssignText(*this, text);
}

void Z_String::AddBackslash() {
    std::u16string text = TextOf(*this);
    if (!text.empty() && IsSeparator(text.back())) return;
    text += u'\\';
    AssignText(*this, text);
}

void Z_String::RemoveBackslash() {
    std::u16string text = TextOf(*this);
    if (text.empty() || !IsSeparator(text.back())) return;
    text.pop_back();
    AssignText(*this, text);
}

void Z_String::MakeAbsolute() {
    if (IsAbsolutePath()) return;
    std::u16string text = HostToText(Plat_GetCurrentDirectory());
    // The directory text carries no closing backslash, so exactly one is put between. In the root
    // it is empty, which gives "\name". Parts such as ".." are kept as they are.
    text += u'\\';
    text += TextOf(*this);
    AssignText(*this, text);
}

void Z_String::AssignCurrentDirectory(bool withBackslash) {
    std::u16string text = HostToText(Plat_GetCurrentDirectory());
    if (withBackslash) text += u'\\';
    AssignText(*this, text);
}

void Z_String::AssignStartupDirectory() {
    CaptureStartup(false);
    StartupTexts& s = Startup();
    std::u16string text;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        text = s.directory;
    }
    AssignText(*this, text);
}

void Z_String::AssignExecutablePath() {
    CaptureStartup(false);
    StartupTexts& s = Startup();
    std::u16string text;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        text = s.executable;
    }
    AssignText(*this, text);
}

uint64_t Z_FileBytesLeft(const Z_File& file)
{
    int64_t position = 0;
    uint64_t size = 0;
    // Gives 0 on failure too, and for a position past the end, where the subtraction would wrap
    // round. Size 100 and position 96 leave 4.
    if (!file.Tell(position) || !file.GetSize64(size) || position < 0 || static_cast<uint64_t>(position) > size)
        return 0;
    return size - static_cast<uint64_t>(position);
}

bool Z_FileReadLE32(Z_File& file, uint32_t& value)
{
    uint8_t bytes[4];
    // value is left alone when the read fails.
    if (!file.Read(bytes, 4, 1))
        return false;
    value = Z_ReadLE32(bytes);
    return true;
}

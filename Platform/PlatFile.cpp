#include "Platform/PlatFile.h"

#include "Platform/PlatTime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// Logical current directory

std::mutex& CwdLock() {
    static std::mutex lock;
    return lock;
}

std::string& CwdText() {
    static std::string cwd = [] {
        std::string text;
        std::vector<char> buffer(4096);
        while (getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string("/");
            buffer.resize(buffer.size() * 2);
        }
        text = buffer.data();
        if (text.empty() || text[0] != '/') text = "/";
        return text;
    }();
    return cwd;
}

inline char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool NameLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char fa = static_cast<unsigned char>(FoldAscii(a[i]));
        unsigned char fb = static_cast<unsigned char>(FoldAscii(b[i]));
        if (fa != fb) return fa < fb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool Exists(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

bool IsDirectoryHost(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path that ends in a separator names a folder, never a file.
bool EndsWithSeparator(const char* path) {
    if (path == nullptr || path[0] == 0) return false;
    return IsSeparator(path[std::strlen(path) - 1]);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

std::string FoldName(const std::string& name) {
    std::string folded(name);
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

// ---------------------------------------------------------------------------
// Folder listings for the look-up without case
//
// Reading a folder costs far more than a look-up in memory, and names that are
// not on disk (files served from the mounted archives) would read their
// deepest existing folder on every open. So the listings of folders that have
// not changed for a while are kept, each with the folder's identity and its
// change and status-change times; any later change of the folder's entries
// (and of its permissions) gives it new times, which drops the listing. File
// systems stamp these times from a coarse clock (some only to 2 seconds), so
// two changes close together can carry the same time: a folder changed in the
// last few seconds is read afresh on every look-up and never kept.

constexpr int64_t kStableSeconds = 3;
constexpr size_t kMaxCachedFolders = 32;
constexpr size_t kMaxCachedEntries = 16384;

struct FolderListing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    uint64_t lastUse = 0;
    // Folded name -> the lowest entry name in byte order that folds to it.
    std::map<std::string, std::string> byFolded;
    // Too many entries to keep: the folder is read for each look-up.
    bool tooLarge = false;
};

struct FolderCache {
    std::mutex lock;
    std::map<std::string, FolderListing> folders;
    uint64_t useCounter = 0;
    std::atomic<uint64_t> scans{0};
};

FolderCache& Folders() {
    static FolderCache* cache = new FolderCache;  // lives to the very end of the process
    return *cache;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when a file time lies at least kStableSeconds before now (seconds since
// 1970). A time in the future never has.
bool IsSettled(const struct timespec& t, int64_t nowSeconds) {
    return static_cast<int64_t>(t.tv_sec) <= nowSeconds - kStableSeconds;
}

// Reads the folder and keeps, for each folded name, the lowest entry name in
// byte order. False when the folder cannot be read.
bool ReadListing(const std::string& folder, std::map<std::string, std::string>& byFolded) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    Folders().scans.fetch_add(1, std::memory_order_relaxed);
    while (struct dirent* e = readdir(dir)) {
        std::string name(e->d_name);
        std::string& lowest = byFolded[FoldName(name)];
        if (lowest.empty() || name < lowest) lowest = std::move(name);
    }
    closedir(dir);
    return true;
}

// Reads the folder for one name only.
bool ScanFor(const std::string& folder, const std::string& name, std::string& found) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    Folders().scans.fetch_add(1, std::memory_order_relaxed);
    bool any = false;
    while (struct dirent* e = readdir(dir)) {
        if (Plat_EqualNoCase(e->d_name, name.c_str())) {
            if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
            any = true;
        }
    }
    closedir(dir);
    return any;
}

// Finds a folder entry whose name equals `name` with ASCII letters folded; the
// lowest such name in byte order wins.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found) {
    // The folder's times are taken before it is read: a change while it is
    // read gives it newer times, which the next look-up sees.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;

    FolderCache& cache = Folders();
    bool knownTooLarge = false;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto it = cache.folders.find(folder);
        if (it != cache.folders.end()) {
            FolderListing& listing = it->second;
            if (listing.dev == st.st_dev && listing.ino == st.st_ino && SameTime(listing.mtime, st.st_mtim) &&
                SameTime(listing.ctime, st.st_ctim)) {
                listing.lastUse = ++cache.useCounter;
                knownTooLarge = listing.tooLarge;
                if (!knownTooLarge) {
                    auto hit = listing.byFolded.find(FoldName(name));
                    if (hit == listing.byFolded.end()) return false;
                    found = hit->second;
                    return true;
                }
            } else {
                cache.folders.erase(it);
            }
        }
    }

    // File times come from the wall clock; a test's fake clock decides here
    // which folders count as settled.
    const int64_t nowSeconds = PlatTime_GetUnixMilliseconds() / 1000;
    if (knownTooLarge || !IsSettled(st.st_mtim, nowSeconds) || !IsSettled(st.st_ctim, nowSeconds)) {
        return ScanFor(folder, name, found);
    }

    FolderListing listing;
    if (!ReadListing(folder, listing.byFolded)) return false;
    auto hit = listing.byFolded.find(FoldName(name));
    bool any = hit != listing.byFolded.end();
    if (any) found = hit->second;
    if (listing.byFolded.size() > kMaxCachedEntries) {
        listing.byFolded.clear();
        listing.tooLarge = true;
    }

    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.mtime = st.st_mtim;
    listing.ctime = st.st_ctim;
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.folders.size() >= kMaxCachedFolders) {
        auto oldest = cache.folders.begin();
        for (auto it = cache.folders.begin(); it != cache.folders.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        cache.folders.erase(oldest);
    }
    listing.lastUse = ++cache.useCounter;
    cache.folders[folder] = std::move(listing);
    return any;
}

bool WriteAll(int fd, const void* data, size_t n, size_t* written) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (w == 0) break;
        done += static_cast<size_t>(w);
    }
    if (written != nullptr) *written = done;
    return done == n;
}

void SyncFolderOf(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    std::string folder = (slash == 0 || slash == std::string::npos) ? "/" : hostPath.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths

bool Plat_EqualNoCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    while (*a != 0 && FoldAscii(*a) == FoldAscii(*b)) {
        ++a;
        ++b;
    }
    return *a == 0 && *b == 0;
}

namespace {

// A path made absolute and normalised as text only, before any look-up.
struct LexicalPath {
    std::vector<std::string> parts;
    size_t knownParts = 0;  // leading parts that come from the current directory
    std::string text;       // the parts joined: "/a/b"
};

bool MakeLexical(const char* path, LexicalPath& lex) {
    lex.parts.clear();
    lex.text.clear();
    if (path == nullptr || path[0] == 0) return false;

    const char* p = path;
    // A drive prefix names nothing here.
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') p += 2;

    if (!IsSeparator(p[0])) {
        std::string cwd = Plat_GetCurrentDirectory();
        size_t i = 0;
        while (i < cwd.size()) {
            while (i < cwd.size() && cwd[i] == '/') ++i;
            size_t start = i;
            while (i < cwd.size() && cwd[i] != '/') ++i;
            if (i > start) lex.parts.push_back(cwd.substr(start, i - start));
        }
    }
    // The current directory's own components are taken as they are; only the
    // caller's components are looked up without case.
    lex.knownParts = lex.parts.size();
    for (size_t i = 0; p[i] != 0;) {
        while (p[i] != 0 && IsSeparator(p[i])) ++i;
        size_t start = i;
        while (p[i] != 0 && !IsSeparator(p[i])) ++i;
        if (i == start) continue;
        std::string part(p + start, i - start);
        if (part == ".") continue;
        if (part == "..") {
            if (!lex.parts.empty()) lex.parts.pop_back();
            if (lex.knownParts > lex.parts.size()) lex.knownParts = lex.parts.size();
            continue;
        }
        lex.parts.push_back(std::move(part));
    }
    lex.text = "/";
    for (const std::string& part : lex.parts) lex.text = Join(lex.text, part);
    return true;
}

// Looks each component up, exact name first, then without case.
std::string WalkNoCase(const LexicalPath& lex) {
    std::string current = "/";
    bool searching = true;
    for (size_t i = 0; i < lex.parts.size(); ++i) {
        std::string candidate = Join(current, lex.parts[i]);
        if (searching && i >= lex.knownParts && !Exists(candidate)) {
            std::string found;
            if (FindNoCase(current, lex.parts[i], found)) {
                candidate = Join(current, found);
            } else {
                searching = false;  // nothing below a missing component exists
            }
        }
        current = std::move(candidate);
    }
    return current;
}

}  // namespace

bool Plat_ResolvePath(const char* path, std::string& hostPath) {
    hostPath.clear();
    LexicalPath lex;
    if (!MakeLexical(path, lex)) return false;
    // The exact path is the common case and costs one look-up.
    hostPath = Exists(lex.text) ? lex.text : WalkNoCase(lex);
    return true;
}

std::string Plat_GetCurrentDirectory() {
    std::lock_guard<std::mutex> guard(CwdLock());
    return CwdText();
}

uint64_t Plat_GetFolderScanCount() {
    return Folders().scans.load(std::memory_order_relaxed);
}

bool Plat_SetCurrentDirectory(const char* path) {
    std::string host;
    if (!Plat_ResolvePath(path, host) || !IsDirectoryHost(host)) return false;
    std::lock_guard<std::mutex> guard(CwdLock());
    CwdText() = host;
    return true;
}

std::string Plat_GetExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool Plat_MatchWildcard(const char* pattern, const char* name) {
    if (pattern == nullptr || name == nullptr) return false;
    size_t plen = std::strlen(pattern);
    if (plen >= 2 && pattern[plen - 2] == '.' && pattern[plen - 1] == '*' && std::strchr(name, '.') == nullptr) {
        std::string shorter(pattern, plen - 2);
        if (Plat_MatchWildcard(shorter.c_str(), name)) return true;
    }
    // Iterative matcher with one back-tracking point for the last '*'.
    const char* p = pattern;
    const char* n = name;
    const char* starP = nullptr;
    const char* starN = nullptr;
    auto skipChar = [](const char* s) {
        // One UTF-8 character: a lead byte and its continuation bytes.
        ++s;
        while ((static_cast<unsigned char>(*s) & 0xC0) == 0x80) ++s;
        return s;
    };
    while (*n != 0) {
        if (*p == '*') {
            starP = ++p;
            starN = n;
        } else if (*p == '?') {
            ++p;
            n = skipChar(n);
        } else if (*p != 0 && FoldAscii(*p) == FoldAscii(*n)) {
            ++p;
            ++n;
        } else if (starP != nullptr) {
            p = starP;
            starN = skipChar(starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

// ---------------------------------------------------------------------------
// Folders and whole files

bool Plat_GetFileInfo(const char* path, PlatFileInfo* info) {
    std::string host;
    if (!Plat_ResolvePath(path, host)) return false;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return false;
    if (EndsWithSeparator(path) && !S_ISDIR(st.st_mode)) return false;
    if (info != nullptr) {
        info->isDirectory = S_ISDIR(st.st_mode);
        info->isReadOnly = (st.st_mode & S_IWUSR) == 0;
        info->size = info->isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
        info->writeTimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
        info->writeTimeNsec = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    }
    return true;
}

bool Plat_IsDirectory(const char* path) {
    std::string host;
    return Plat_ResolvePath(path, host) && IsDirectoryHost(host);
}

bool Plat_CreateDirectory(const char* path) {
    std::string host;
    if (!Plat_ResolvePath(path, host)) return false;
    return mkdir(host.c_str(), 0777) == 0;
}

bool Plat_DeleteFile(const char* path) {
    std::string host;
    if (EndsWithSeparator(path) || !Plat_ResolvePath(path, host)) return false;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    int fd = -1;
    if (S_ISREG(st.st_mode)) {
        fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;  // a writer holds it
        }
    }
    bool ok = unlink(host.c_str()) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

bool Plat_RemoveDirectory(const char* path) {
    std::string host;
    if (!Plat_ResolvePath(path, host)) return false;
    return rmdir(host.c_str()) == 0;
}

bool Plat_RenameFile(const char* from, const char* to) {
    std::string hostFrom, hostTo;
    if (!Plat_ResolvePath(from, hostFrom) || !Plat_ResolvePath(to, hostTo)) return false;
    return rename(hostFrom.c_str(), hostTo.c_str()) == 0;
}

bool Plat_SetReadOnly(const char* path, bool readOnly) {
    std::string host;
    if (!Plat_ResolvePath(path, host)) return false;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    if (readOnly) {
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    } else {
        mode |= S_IWUSR;
    }
    return chmod(host.c_str(), mode) == 0;
}

bool Plat_ListDirectory(const char* folder, std::vector<PlatDirEntry>& entries) {
    entries.clear();
    std::string host;
    if (folder == nullptr || folder[0] == 0) {
        host = Plat_GetCurrentDirectory();
    } else if (!Plat_ResolvePath(folder, host)) {
        return false;
    }
    DIR* dir = opendir(host.c_str());
    if (dir == nullptr) return false;
    while (struct dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        PlatDirEntry entry;
        entry.name = e->d_name;
        std::string full = Join(host, entry.name);
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;  // vanished meanwhile
        if (S_ISLNK(st.st_mode)) {
            entry.isSymlink = true;
            entry.isDirectory = IsDirectoryHost(full);
        } else {
            entry.isDirectory = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const PlatDirEntry& a, const PlatDirEntry& b) { return NameLess(a.name, b.name); });
    return true;
}

namespace {

// A name beside the host path that no other writer uses.
std::string TempBeside(const std::string& host) {
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld_%u", static_cast<long>(getpid()), counter.fetch_add(1));
    return host + suffix;
}

}  // namespace

std::string Plat_TempPathFor(const char* path) {
    std::string host;
    if (!Plat_ResolvePath(path, host)) return std::string();
    return TempBeside(host);
}

PlatHostReadResult Plat_ReadHostFile(const char* hostPath, std::string* out) {
    out->clear();
    std::FILE* f = std::fopen(hostPath, "rb");
    if (f == nullptr) {
        return PLAT_HOST_READ_CANNOT_OPEN;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        out->append(buffer, got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? PLAT_HOST_READ_FAILED : PLAT_HOST_READ_OK;
}

bool Plat_WriteFileAtomically(const char* path, const void* data, size_t size) {
    std::string host;
    if (!Plat_ResolvePath(path, host)) return false;
    if (size != 0 && data == nullptr) return false;
    // The path is resolved once; the temporary file lies beside the result.
    std::string temp = TempBeside(host);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size, nullptr) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(temp.c_str(), host.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(host);
    return true;
}

// ---------------------------------------------------------------------------
// Open files

PlatFileHandle Plat_OpenRead(const char* path, bool* isFolder) {
    if (isFolder != nullptr) *isFolder = false;
    LexicalPath lex;
    if (!MakeLexical(path, lex)) return PLAT_INVALID_FILE;
    // O_NONBLOCK keeps a FIFO from blocking the open; it does not change reads
    // of a regular file.
    int fd = open(lex.text.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        std::string host = WalkNoCase(lex);
        if (host != lex.text) fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) return PLAT_INVALID_FILE;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || EndsWithSeparator(path)) {
        if (isFolder != nullptr) *isFolder = S_ISDIR(st.st_mode);
        close(fd);
        return PLAT_INVALID_FILE;
    }
    return fd;
}

PlatFileHandle Plat_OpenWrite(const char* path, bool writeThrough) {
    std::string host;
    if (EndsWithSeparator(path) || !Plat_ResolvePath(path, host)) return PLAT_INVALID_FILE;
    // Write-through: each write returns once its data is on the disk.
    const int sync = writeThrough ? O_DSYNC : 0;
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | sync, 0666);
    if (fd < 0) return PLAT_INVALID_FILE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return PLAT_INVALID_FILE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Plat_CloseFile(PlatFileHandle file) {
    if (file < 0) return false;
    return close(file) == 0;
}

bool Plat_ReadFile(PlatFileHandle file, void* buffer, size_t n, size_t* got) {
    size_t done = 0;
    if (file >= 0 && (buffer != nullptr || n == 0)) {
        char* p = static_cast<char*>(buffer);
        while (done < n) {
            ssize_t r = read(file, p + done, n - done);
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (r == 0) break;
            done += static_cast<size_t>(r);
        }
    } else {
        if (got != nullptr) *got = 0;
        return false;
    }
    if (got != nullptr) *got = done;
    return done == n;
}

bool Plat_WriteFile(PlatFileHandle file, const void* buffer, size_t n, size_t* written) {
    if (file < 0 || (buffer == nullptr && n != 0)) {
        if (written != nullptr) *written = 0;
        return false;
    }
    return WriteAll(file, buffer, n, written);
}

namespace {
std::atomic<uint64_t> sFlushes{0};
std::atomic<bool> sFailFlushes{false};
}  // namespace

bool Plat_FlushFile(PlatFileHandle file) {
    if (file < 0 || sFailFlushes.load(std::memory_order_relaxed) || fdatasync(file) != 0)
        return false;
    sFlushes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint64_t Plat_GetFlushCount()
{
    return sFlushes.load(std::memory_order_relaxed);
}

void Plat_SetFlushFailureForTests(bool fail)
{
    sFailFlushes.store(fail, std::memory_order_relaxed);
}

bool Plat_SeekFile(PlatFileHandle file, int64_t position) {
    if (file < 0 || position < 0) return false;
    return lseek(file, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool Plat_TellFile(PlatFileHandle file, int64_t* position) {
    if (file < 0) return false;
    off_t at = lseek(file, 0, SEEK_CUR);
    if (at < 0) return false;
    if (position != nullptr) *position = static_cast<int64_t>(at);
    return true;
}

bool Plat_GetOpenFileSize(PlatFileHandle file, uint64_t* size) {
    struct stat st;
    if (file < 0 || fstat(file, &st) != 0) return false;
    if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
    return true;
}

#include "z_standard/Z_Registry.h"

#include "Platform/PlatFile.h"
#include "z_standard/Z_String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

// The store file is text:
//   OTREG 1
//   d<TAB>name<TAB>8 hex digits
//   s<TAB>name<TAB>text
// Names and texts escape backslash, tab, line feed and carriage return as
// \\, \t, \n and \r. Names compare without ASCII case, as registry value names do.

namespace {

constexpr const char* kFirstLine = "OTREG 1";
constexpr size_t kMaxStoreSize = 1u << 20;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kReadBufferSize = 511;  // bytes a text may fill, terminator included

enum Kind { kDWord = 1, kText = 2 };

struct Value
{
    Kind m_Kind = kDWord;
    uint32_t m_DWord = 0;
    std::string m_Text;
};

struct LessNoCase
{
    static unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
    bool operator()(const std::string& a, const std::string& b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
            const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

using ValueMap = std::map<std::string, Value, LessNoCase>;

struct Store
{
    bool m_Open = false;
    bool m_Saving = true;  // false when a store that could not be read stays in place
    uint32_t m_Disposition = 0;
    std::string m_Path;
    std::string m_SetAside;
    size_t m_DamagedLines = 0;  // lines of a readable store that were dropped
    std::string m_DamagedCopy;  // where that store was copied
    ValueMap m_Values;
};

Store gStore;

std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const char* p, size_t n, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\\') {
            out->push_back(p[i]);
            continue;
        }
        if (++i == n)
            return false;
        switch (p[i]) {
        case '\\': out->push_back('\\'); break;
        case 't': out->push_back('\t'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        default: return false;
        }
    }
    return true;
}

// False when the file is not a store at all (too large, or without the
// first line); malformed value lines are skipped. Lines may end with CR LF
// (a raw CR is never part of a value: it is written escaped) and the file may
// begin with a UTF-8 byte-order mark, as a text editor may leave them.
bool Parse(const char* data, size_t size, ValueMap* values, size_t* damaged = nullptr)
{
    values->clear();
    size_t lines = 0, taken = 0;
    if (damaged != nullptr)
        *damaged = 0;
    if (data == nullptr || size > kMaxStoreSize)
        return false;
    size_t pos = 0;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    bool first = true;
    while (pos < size) {
        const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        const size_t end = nl != nullptr ? static_cast<size_t>(nl - data) : size;
        const char* line = data + pos;
        size_t len = end - pos;
        pos = end + 1;
        if (len > 0 && line[len - 1] == '\r')
            --len;
        if (first) {
            if (len != std::strlen(kFirstLine) || std::memcmp(line, kFirstLine, len) != 0)
                return false;
            first = false;
            continue;
        }
        // kind, TAB, name, TAB, value (an empty line holds nothing to lose)
        if (len == 0)
            continue;
        ++lines;
        if (len < 3 || line[1] != '\t')
            continue;
        const char* tab = static_cast<const char*>(std::memchr(line + 2, '\t', len - 2));
        if (tab == nullptr)
            continue;
        std::string name;
        if (!Unescape(line + 2, static_cast<size_t>(tab - line) - 2, &name) || name.empty() ||
            name.size() > kMaxNameLength)
            continue;
        const char* v = tab + 1;
        const size_t vn = static_cast<size_t>(line + len - v);
        Value value;
        if (line[0] == 'd') {
            if (vn != 8)
                continue;
            uint32_t x = 0;
            bool ok = true;
            for (size_t i = 0; i < 8 && ok; ++i) {
                const char c = v[i];
                int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
                ok = d >= 0;
                x = (x << 4) | static_cast<uint32_t>(d < 0 ? 0 : d);
            }
            if (!ok)
                continue;
            value.m_Kind = kDWord;
            value.m_DWord = x;
        } else if (line[0] == 's') {
            if (!Unescape(v, vn, &value.m_Text) || value.m_Text.find('\0') != std::string::npos)
                continue;
            value.m_Kind = kText;
        } else {
            continue;
        }
        (*values)[name] = std::move(value);
        ++taken;
    }
    if (damaged != nullptr)
        *damaged = lines - taken;
    return !first;
}

std::string Serialise(const ValueMap& values)
{
    std::string out = kFirstLine;
    out += '\n';
    char hex[16];
    for (const auto& [name, value] : values) {
        out += value.m_Kind == kDWord ? "d\t" : "s\t";
        out += Escape(name);
        out += '\t';
        if (value.m_Kind == kDWord) {
            std::snprintf(hex, sizeof(hex), "%08X", value.m_DWord);
            out += hex;
        } else {
            out += Escape(value.m_Text);
        }
        out += '\n';
    }
    return out;
}

bool Save()
{
    if (!gStore.m_Saving)
        return false;
    const std::string text = Serialise(gStore.m_Values);
    return Plat_WriteFileAtomically(gStore.m_Path.c_str(), text.data(), text.size());
}

// Reads and parses the store file; false when it cannot be read or parsed.
// The file's bytes and its damaged lines (skipped) are given back.
bool Load(const std::string& path, uint64_t size, ValueMap* values, std::vector<char>* file, size_t* damaged)
{
    if (size > kMaxStoreSize)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    const PlatFileHandle f = Plat_OpenRead(path.c_str());
    if (f == PLAT_INVALID_FILE)
        return false;
    size_t got = 0;
    const bool read = Plat_ReadFile(f, bytes.data(), bytes.size(), &got) && got == bytes.size();
    Plat_CloseFile(f);
    if (!read)
        return false;
    // An empty file holds no settings to lose; it counts as an empty store.
    const bool ok = bytes.empty() || Parse(bytes.data(), bytes.size(), values, damaged);
    *file = std::move(bytes);
    return ok;
}

// Keeps a copy of a store whose damaged lines were dropped, as
// "<store>.damaged" (numbered when that exists); the copy's path, or empty
// when it could not be written.
std::string CopyAside(const std::string& path, const std::vector<char>& bytes)
{
    for (int n = 1; n < 100; ++n) {
        std::string target = path + ".damaged";
        if (n > 1)
            target += "-" + std::to_string(n);
        PlatFileInfo info;
        if (Plat_GetFileInfo(target.c_str(), &info))
            continue;
        return Plat_WriteFileAtomically(target.c_str(), bytes.data(), bytes.size()) ? target : std::string();
    }
    return std::string();
}

// Moves a store that cannot be read out of the way, to "<store>.unreadable"
// (or "<store>.unreadable-2", -3, ... when that exists); returns the new
// path, or empty when it could not be moved.
std::string SetAside(const std::string& path)
{
    for (int n = 1; n < 100; ++n) {
        std::string target = path + ".unreadable";
        if (n > 1)
            target += "-" + std::to_string(n);
        PlatFileInfo info;
        if (Plat_GetFileInfo(target.c_str(), &info))
            continue;
        return Plat_RenameFile(path.c_str(), target.c_str()) ? target : std::string();
    }
    return std::string();
}

// Whether the store, with `name` set to `value`, stays within the limits a
// read accepts.
bool FitsStore(const std::string& name, const Value& value)
{
    ValueMap values = gStore.m_Values;
    values[name] = value;
    return Serialise(values).size() <= kMaxStoreSize;
}

// Folder and file names come from the program's own title; anything that
// could leave the folder is replaced.
std::string SafeComponent(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

bool MakeFolders(const std::string& path)
{
    // path is absolute; create every component.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (!Plat_IsDirectory(part.c_str()) && !Plat_CreateDirectory(part.c_str()))
                return false;
        }
    }
    return true;
}

std::string BaseFolder()
{
    const char* dir = std::getenv("OT_REGISTRY_DIR");
    if (dir != nullptr && dir[0] != 0)
        return dir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0)
        return std::string(home) + "/.config";
    return std::string();
}

std::string NarrowOf(const Z_String& s)
{
    const char* n = const_cast<Z_String&>(s).GetNarrow();
    return n != nullptr ? std::string(n) : std::string();
}

const Value* Find(const Z_String& name, Kind kind)
{
    if (!gStore.m_Open || gStore.m_Disposition != 2)
        return nullptr;
    auto it = gStore.m_Values.find(NarrowOf(name));
    if (it == gStore.m_Values.end() || it->second.m_Kind != kind)
        return nullptr;
    return &it->second;
}

}  // namespace

void Z_RegOpen(const Z_String& title, float version)
{
    Z_RegClose();
    const std::string base = BaseFolder();
    if (base.empty())
        return;
    std::string hostBase;
    if (!Plat_ResolvePath(base.c_str(), hostBase))
        return;
    char versionText[64];
    std::snprintf(versionText, sizeof(versionText), "Version %.1f", static_cast<double>(version));
    const std::string folder = hostBase + "/Zorvan Entertainment/" + SafeComponent(NarrowOf(title));
    const std::string path = folder + "/" + SafeComponent(versionText) + ".reg";

    PlatFileInfo info;
    if (Plat_GetFileInfo(path.c_str(), &info)) {
        if (info.isDirectory)
            return;
        gStore.m_Path = path;
        gStore.m_Open = true;
        std::vector<char> bytes;
        size_t damaged = 0;
        if (Load(path, info.size, &gStore.m_Values, &bytes, &damaged)) {
            gStore.m_Disposition = 2;
            // Lines that could not be read give way to the defaults; the file
            // as it was is copied aside first, since the next write drops them.
            if (damaged != 0) {
                gStore.m_DamagedLines = damaged;
                gStore.m_DamagedCopy = CopyAside(path, bytes);
                gStore.m_Saving = !gStore.m_DamagedCopy.empty();
            }
            return;
        }
        // A store that cannot be read is never written over: it is kept
        // aside and this run starts from the defaults with a fresh store.
        // When it cannot be moved, it stays as it is and nothing is saved.
        gStore.m_Values.clear();
        gStore.m_Disposition = 1;
        gStore.m_SetAside = SetAside(path);
        gStore.m_Saving = !gStore.m_SetAside.empty();
        if (gStore.m_Saving)
            Save();
        return;
    }
    // Created by this run: an empty store, written now so that the next run
    // finds it.
    gStore.m_Path = path;
    if (!MakeFolders(folder) || !Save()) {
        gStore = Store();
        return;
    }
    gStore.m_Disposition = 1;
    gStore.m_Open = true;
}

void Z_RegClose()
{
    gStore = Store();
}

bool Z_RegWriteDWord(const Z_String& name, uint32_t value)
{
    if (!gStore.m_Open)
        return false;
    const std::string n = NarrowOf(name);
    Value v;
    v.m_Kind = kDWord;
    v.m_DWord = value;
    if (n.empty() || n.size() > kMaxNameLength || !FitsStore(n, v))
        return false;
    gStore.m_Values[n] = std::move(v);
    Save();
    return true;
}

bool Z_RegWriteString(const Z_String& name, const Z_String& text)
{
    if (!gStore.m_Open)
        return false;
    if (text.IsEmpty())
        return true;
    const std::string n = NarrowOf(name);
    Value v;
    v.m_Kind = kText;
    v.m_Text = NarrowOf(text);
    // A value the next read would not deliver is refused now.
    if (n.empty() || n.size() > kMaxNameLength || v.m_Text.size() + 1 > kReadBufferSize || !FitsStore(n, v))
        return false;
    gStore.m_Values[n] = std::move(v);
    Save();
    return true;
}

bool Z_RegReadDWord(const Z_String& name, uint32_t* out)
{
    const Value* v = Find(name, kDWord);
    if (v == nullptr || out == nullptr)
        return false;
    *out = v->m_DWord;
    return true;
}

bool Z_RegReadFloat(const Z_String& name, float* out)
{
    const Value* v = Find(name, kDWord);
    if (v == nullptr || out == nullptr)
        return false;
    std::memcpy(out, &v->m_DWord, sizeof(float));
    return true;
}

bool Z_RegReadString(const Z_String& name, Z_String* out)
{
    const Value* v = Find(name, kText);
    if (v == nullptr || out == nullptr || v->m_Text.size() + 1 > kReadBufferSize)
        return false;
    out->Assign(v->m_Text.c_str());
    return true;
}

uint32_t Z_RegGetDisposition()
{
    return gStore.m_Disposition;
}

std::string Z_RegGetStorePath()
{
    return gStore.m_Open ? gStore.m_Path : std::string();
}

bool Z_RegStoreWasUnreadable(std::string* setAside)
{
    if (!gStore.m_Open || gStore.m_Disposition == 2 || (gStore.m_Saving && gStore.m_SetAside.empty()))
        return false;
    if (setAside != nullptr)
        *setAside = gStore.m_SetAside;
    return true;
}

size_t Z_RegDamagedLines(std::string* copy)
{
    if (!gStore.m_Open || gStore.m_DamagedLines == 0)
        return 0;
    if (copy != nullptr)
        *copy = gStore.m_DamagedCopy;
    return gStore.m_DamagedLines;
}

size_t Z_RegParseStore(const char* data, size_t size)
{
    ValueMap values;
    return Parse(data, size, &values) ? values.size() : 0;
}

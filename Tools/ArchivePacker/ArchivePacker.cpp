/*
 * Entries gather in memory and become one archive image in a single pass. Each file, whether
 * handed over directly or found by walking a host folder, goes through the same name checks and
 * duplicate test before it joins the entry list. Build then derives everything from that list:
 * sorted name tables, entry order, packed data and offsets. It leaves the packer unchanged, so it
 * may be called again after more entries are added. Failures come back as false with a message.
 */
#include "Tools/ArchivePacker/ArchivePacker.h"

#include "Platform/PlatFile.h"
#include "z_standard/Z_Compress.h"
#include "z_standard/Z_ArchiveFormat.h"
#include "z_standard/Z_ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace ArchivePacker {

namespace {

constexpr uint32_t kVersion = Z_ARCHIVE_VERSION;
constexpr uint32_t kNoIndex = Z_ARCHIVE_NO_INDEX;
constexpr size_t kEntrySize = Z_ARCHIVE_ENTRY_SIZE;
constexpr size_t kMaxEntries = 1u << 20;

// Folds ASCII letters only, so "Ä" and "ä" stay different names. The duplicate key in AddFile and
// the table order both go through here, which keeps them agreeing on which names are equal.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool Fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

// Checks one path part, not a whole path. The bytes are taken as unsigned so that UTF-8 bytes from
// 0x80 up pass; as signed values they would be negative and fail the 0x20 test.
bool ValidName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == '/' || c == ':')
            return false;
    return true;
}

// Brings a folder path to the one spelling the tables use: "/Maps/Big/" becomes "Maps\Big". An
// empty result is valid and means no folder. A doubled separator inside the path leaves an empty
// part, which ValidName refuses. The output is written only on success.
bool NormaliseFolder(const std::string& folder, std::string* out)
{
    std::string f = folder;
    std::replace(f.begin(), f.end(), '/', '\\');
    while (!f.empty() && f.front() == '\\')
        f.erase(f.begin());
    while (!f.empty() && f.back() == '\\')
        f.pop_back();
    size_t start = 0;
    // For "Maps\Big" the parts are 0 to 4 and 5 to 8; start then becomes 9, past the size of 8,
    // and the loop ends.
    while (!f.empty() && start <= f.size()) {
        size_t end = f.find('\\', start);
        if (end == std::string::npos)
            end = f.size();
        if (!ValidName(f.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    *out = f;
    return true;
}

// Makes the maps in Build treat "Maps" and "maps" as one key, so both share one table row, spelled
// as first added.
struct LessNoCase
{
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return CompareNoCase(a, b) < 0;
    }
};

}  // namespace

std::u16string ToUtf16(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A bad lead byte or a broken sequence yields one U+FFFD and uses up a single byte, so
        // decoding resumes at the very next byte.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            bool ok = i + len <= n;
            // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            uint32_t v = c & (0x7Fu >> len);
            for (size_t k = 1; ok && k < len; ++k) {
                const unsigned char cc = static_cast<unsigned char>(text[i + k]);
                if ((cc & 0xC0) != 0x80)
                    ok = false;
                else
                    v = (v << 6) | (cc & 0x3Fu);
            }
            if (ok)
                cp = v;
            else
                len = 1;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Code points beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600, whose
            // upper bits give 0xD83D and lower ten bits 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

int CompareNoCase(const std::u16string& a, const std::u16string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = Fold(a[i]);
        const char16_t y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so "map" precedes "MAPS".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::vector<uint8_t> BuildStringBlock(const std::vector<std::u16string>& texts)
{
    std::vector<uint8_t> block;
    Z_PutLE32(block, static_cast<uint32_t>(texts.size()));
    // Placeholder for the byte size, filled in once the texts are written. The size covers these
    // two words too: a block with the single text "ab" is 8 + 4 + 2 = 14 bytes.
    Z_PutLE32(block, 0);
    for (const std::u16string& t : texts) {
        for (char16_t c : t) {
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(static_cast<uint8_t>(c >> 8));
        }
        block.push_back(0);
        block.push_back(0);
    }
    Z_WriteLE32(block.data() + 4, static_cast<uint32_t>(block.size()));
    return block;
}

// All checks come before the entry is stored, and the key insertion is the last of them, so a
// refused call leaves the packer as it was.
bool Packer::AddFile(const std::string& folder, const std::string& name, std::vector<uint8_t> data,
                     bool compress, std::string* error)
{
    SourceEntry e;
    if (!NormaliseFolder(folder, &e.m_Folder))
        return Fail(error, "bad folder name \"" + folder + "\"");
    if (!ValidName(name))
        return Fail(error, "bad file name \"" + name + "\"");
    // Sizes are written as 32-bit fields in the entry table.
    if (data.size() > 0xFFFFFFFFu)
        return Fail(error, "file too large: " + name);
    if (m_Entries.size() >= kMaxEntries)
        return Fail(error, "too many entries");
    // Folder and name folded, joined by a zero character.
    std::u16string key = ToUtf16(e.m_Folder);
    // Without the zero, folder "a" with name "bc" and folder "ab" with name "c" would give the
    // same key.
    key.push_back(0);
    key += ToUtf16(name);
    for (char16_t& ch : key)
        ch = Fold(ch);
    if (!m_Keys.insert(key).second)
        return Fail(error, "entry added twice: " + (e.m_Folder.empty() ? name : e.m_Folder + "\\" + name));
    e.m_Name = name;
    e.m_Data = std::move(data);
    e.m_Compress = compress;
    m_Entries.push_back(std::move(e));
    return true;
}

// Stops at the first failure; files added before it stay in the packer.
bool Packer::AddFolderTree(const std::string& hostFolder, bool compress,
                           const std::vector<std::string>& storedExtensions, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(hostFolder);
    if (!fs::is_directory(root, ec))
        return Fail(error, "not a folder: " + hostFolder);
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    if (ec)
        return Fail(error, "cannot read folder " + hostFolder + ": " + ec.message());
    // Directory iteration has no guaranteed order. Sorting makes the result repeatable, including
    // which spelling of a folder name enters the table when two differ only in case.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        const fs::path rel = fs::relative(p, root, ec);
        // The '/' separators produced here are turned into '\' by AddFile. A file directly in the
        // root has an empty parent path and so no folder.
        std::string folder = rel.parent_path().generic_string();
        std::string name = rel.filename().string();
        std::string bytes;
        if (Plat_ReadHostFile(p.string().c_str(), &bytes) != PLAT_HOST_READ_OK)
            return Fail(error, "cannot read " + p.string());
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        std::string ext = p.extension().string();
        if (!ext.empty())
            ext.erase(0, 1);
        // The extension list can only turn compression off; when `compress` is false it changes
        // nothing.
        bool pack = compress;
        for (const std::string& s : storedExtensions)
            if (Plat_EqualNoCase(s.c_str(), ext.c_str()))
                pack = false;
        if (!AddFile(folder, name, std::move(data), pack, error))
            return false;
    }
    return true;
}

bool Packer::Build(std::vector<uint8_t>* out, std::string* error) const
{
    // Name tables, sorted without case.
    std::map<std::u16string, uint32_t, LessNoCase> folderIndex;
    std::map<std::u16string, uint32_t, LessNoCase> nameIndex;
    for (const SourceEntry& e : m_Entries) {
        if (!e.m_Folder.empty())
            folderIndex.emplace(ToUtf16(e.m_Folder), 0);
        nameIndex.emplace(ToUtf16(e.m_Name), 0);
    }
    std::vector<std::u16string> folders;
    std::vector<std::u16string> names;
    // The map already iterates in table order, so the running count is each text's position in its
    // table. The indexes must be final before the entries below look them up.
    for (auto& [text, index] : folderIndex) {
        index = static_cast<uint32_t>(folders.size());
        folders.push_back(text);
    }
    for (auto& [text, index] : nameIndex) {
        index = static_cast<uint32_t>(names.size());
        names.push_back(text);
    }

    struct Placed
    {
        const SourceEntry* m_Source;
        uint32_t m_Folder;
        uint32_t m_Name;
    };
    std::vector<Placed> placed;
    placed.reserve(m_Entries.size());
    for (const SourceEntry& e : m_Entries)
        placed.push_back({&e, e.m_Folder.empty() ? kNoIndex : folderIndex.at(ToUtf16(e.m_Folder)),
                          nameIndex.at(ToUtf16(e.m_Name))});
    // Orders entries by folder index, then name index. AddFile admits no equal pairs, so the order
    // is fully determined whatever order the entries were added in. Lookups by name alone depend
    // on it, as they take the first match.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.m_Folder != b.m_Folder ? a.m_Folder < b.m_Folder : a.m_Name < b.m_Name;
    });

    std::vector<uint8_t> folderBlock;
    std::vector<uint8_t> nameBlock;
    const std::vector<uint8_t> folderTable = BuildStringBlock(folders);
    const std::vector<uint8_t> nameTable = BuildStringBlock(names);
    if (folderTable.size() > 0xFFFFFFFFu || nameTable.size() > 0xFFFFFFFFu)
        return Fail(error, "name tables too large");
    Z_PackBlock(folderTable.data(), static_cast<uint32_t>(folderTable.size()), &folderBlock);
    Z_PackBlock(nameTable.data(), static_cast<uint32_t>(nameTable.size()), &nameBlock);

    // Entry data blocks.
    struct Data
    {
        std::vector<uint8_t> m_Bytes;  // what goes into the file at the entry's offset
        uint32_t m_StoredSize;
        uint32_t m_Crc;
        bool m_Compressed;
    };
    std::vector<Data> data(placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const SourceEntry& e = *placed[i].m_Source;
        Data& d = data[i];
        const uint32_t size = static_cast<uint32_t>(e.m_Data.size());
        // The checksum covers the unpacked bytes, for packed entries as well.
        d.m_Crc = Z_Crc32(e.m_Data.data(), size);
        // An empty file cannot form a compressed block; it is stored.
        d.m_Compressed = e.m_Compress && size > 0;
        if (d.m_Compressed) {
            Z_PackBlock(e.m_Data.data(), size, &d.m_Bytes);
            // The stored size leaves out the block header, although m_Bytes contains it and the
            // header goes into the file.
            d.m_StoredSize = static_cast<uint32_t>(d.m_Bytes.size() - Z_BLOCK_HEADER_SIZE);
        } else {
            d.m_Bytes = e.m_Data;
            d.m_StoredSize = size;
        }
    }

    static const char kPreamble[] = "Orvane Tessel data archive\r\n\x1A";
    std::vector<uint8_t>& o = *out;
    // The terminating zero is dropped, so 0x1A is the last preamble byte and the version word
    // follows it directly.
    o.assign(kPreamble, kPreamble + sizeof(kPreamble) - 1);
    const uint32_t n = static_cast<uint32_t>(placed.size());
    Z_PutLE32(o, kVersion);
    Z_PutLE32(o, n);
    Z_PutLE32(o, 0);  // no 8-byte records
    // Completes a header of eight words, 32 bytes.
    for (int i = 0; i < 5; ++i)
        Z_PutLE32(o, 0);

    // Kept as an offset, not a pointer, because the vector may move as it grows. Both table copies
    // are reserved now and filled in later, when the data offsets are known.
    const size_t tableAt = o.size();
    o.resize(o.size() + 2 * kEntrySize * n, 0);
    o.insert(o.end(), folderBlock.begin(), folderBlock.end());
    o.insert(o.end(), folderBlock.begin(), folderBlock.end());
    o.insert(o.end(), nameBlock.begin(), nameBlock.end());
    o.insert(o.end(), nameBlock.begin(), nameBlock.end());
    Z_PutLE32(o, 0);  // index arrays: both empty
    Z_PutLE32(o, 0);

    std::vector<uint8_t> entry(kEntrySize);
    for (uint32_t i = 0; i < n; ++i) {
        // Offsets count from the start of the file, preamble included, so this must be read before
        // the data is appended.
        const uint64_t offset = o.size();
        o.insert(o.end(), data[i].m_Bytes.begin(), data[i].m_Bytes.end());
        std::fill(entry.begin(), entry.end(), 0);
        Z_WriteLE32(&entry[0], data[i].m_Compressed ? 1u : 0u);
        Z_WriteLE32(&entry[4], placed[i].m_Folder);
        Z_WriteLE32(&entry[8], placed[i].m_Name);
        Z_WriteLE32(&entry[12], static_cast<uint32_t>(placed[i].m_Source->m_Data.size()));
        Z_WriteLE32(&entry[16], data[i].m_StoredSize);
        Z_WriteLE32(&entry[20], data[i].m_Crc);
        Z_WriteLE64(&entry[24], offset);
        // Copy c of entry i goes to row c * n + i: with three entries, entry 1 fills rows 1 and 4.
        for (int copy = 0; copy < 2; ++copy)
            std::memcpy(&o[tableAt + (static_cast<size_t>(copy) * n + i) * kEntrySize], entry.data(), kEntrySize);
    }
    return true;
}

// If Build fails, the target on disk is not touched.
bool Packer::Write(const std::string& hostPath, std::string* error) const
{
    std::vector<uint8_t> bytes;
    if (!Build(&bytes, error))
        return false;
    if (!Plat_WriteFileAtomically(hostPath.c_str(), bytes.data(), bytes.size()))
        return Fail(error, "cannot write " + hostPath);
    return true;
}

}  // namespace ArchivePacker

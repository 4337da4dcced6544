// Writer of ".KPX" data archives.
//
// Entries are added with a folder path (relative to the archive root, parts
// separated by '\' or '/', may be empty) and a file name; the packer builds the
// sorted folder- and file-name tables, the duplicated entry tables and the
// entry data, each entry stored as it is or packed into a compressed block.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ArchivePacker {

struct SourceEntry
{
    std::string m_Folder;  // normalised: '\' separators, no leading or trailing '\'
    std::string m_Name;    // file name with extension
    std::vector<uint8_t> m_Data;
    bool m_Compress = false;
};

class Packer
{
public:
    // Adds one entry. Names are UTF-8. Fails (with a message) for an empty or
    // malformed name or folder, or a folder and name already added (names
    // compare without ASCII case, as the reader looks them up).
    bool AddFile(const std::string& folder, const std::string& name, std::vector<uint8_t> data,
                 bool compress, std::string* error);

    // Adds every file below a host folder; files directly in it have no folder.
    // Files whose extension (without the point, any case) is in
    // `storedExtensions` are stored, the others compressed when `compress`.
    bool AddFolderTree(const std::string& hostFolder, bool compress,
                       const std::vector<std::string>& storedExtensions, std::string* error);

    // The whole archive file.
    bool Build(std::vector<uint8_t>* out, std::string* error) const;

    // Builds and writes the archive (to a temporary file renamed over the target).
    bool Write(const std::string& hostPath, std::string* error) const;

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    std::vector<SourceEntry> m_Entries;
    std::set<std::u16string> m_Keys;  // folded folder and name of every entry
};

// UTF-8 to 16-bit code units (invalid sequences become U+FFFD).
std::u16string ToUtf16(const std::string& text);

// Ordering of the archive's name tables: ASCII letters folded to lower case,
// then by 16-bit code unit.
int CompareNoCase(const std::u16string& a, const std::u16string& b);

// A string block: count, byte size, zero-terminated 16-bit texts.
std::vector<uint8_t> BuildStringBlock(const std::vector<std::u16string>& texts);

}  // namespace ArchivePacker

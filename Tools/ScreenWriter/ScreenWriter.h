// The screen writer: builds screen files (".zsr") with all fifteen sections
// from a small text description, for the game's own screens and for tests.
//
// Description, one item per line ('#' starts a comment):
//   version N            file version (default 2; 1 has no tooltip wrap word)
//   texts NAME           the text table, relative to the screen's folder
//   <kind> key=value ... one control or tooltip, in file order per section
// Kinds: picture, button, label, editbox, listbox, combobox, checkbox,
// statebutton, radiogroup, progressbar, tooltip, modelview, textbutton,
// modelbutton, effectview. Keys common to the controls: name, x, y, z, w, h,
// ow, ox, oy, oz (orientation), id, group, color, disabled, highlight,
// tooltip, tab, focushighlight, texts (comma-separated ids). Every field of
// a kind's block has a key (ScreenFieldNames lists them); fields not given
// take the toolkit's defaults. Values are numbers (decimal, 0x hexadecimal,
// or floats) or names; a name with blanks is written in double quotes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ScreenItemDesc {
    std::string kind;
    std::map<std::string, std::string> values;
};

struct ScreenDesc {
    uint32_t version = 2;
    std::string textTable;
    std::vector<ScreenItemDesc> items;

    // Appends an item; returns it for more values.
    ScreenItemDesc& Add(const std::string& kind, const std::map<std::string, std::string>& values = {});
};

// Parses a description; false with "line N: ..." in error.
bool ScreenParseText(const std::string& text, ScreenDesc& out, std::string& error);
// The file image; false with the reason in error (unknown kind or key, a
// value that is not a number where one is needed).
bool ScreenEncode(const ScreenDesc& desc, std::vector<uint8_t>& out, std::string& error);
// The keys a kind takes besides the common ones, in file order.
std::vector<std::string> ScreenFieldNames(const std::string& kind);
// Writes a file through a temporary file and a rename.
bool ScreenWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Description file to screen file.
bool ScreenCompileFile(const std::string& sourcePath, const std::string& outputPath, std::string& error);

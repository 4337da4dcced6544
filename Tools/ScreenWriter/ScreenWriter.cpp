/*
 * Turns a line-based text description of a screen into the binary screen format. ScreenParseText
 * builds a ScreenDesc, ScreenEncode turns that into bytes, and ScreenWriteFile stores them;
 * ScreenCompileFile runs all three on files. One set of field tables drives both halves: it
 * decides which keys are accepted, which defaults fill the gaps and in what order values are
 * written, so changing the order of a table changes the file format. Nested controls, such as the
 * scroll bars of a list, are handled by recursion with a key prefix. Failures return false, and
 * all but ScreenWriteFile also put a message in an error string.
 */
#include "Tools/ScreenWriter/ScreenWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "z_standard/Z_String.h"

namespace {

// How a field's text becomes bytes. U32, I32, F32 and COLOUR take four bytes each, STR is a string
// with a header, IDS a count followed by that many numbers, and SUB a whole nested control record.
// WRAP is a number that exists only from version 2 on.
enum FieldKind { U32, I32, F32, COLOUR, STR, IDS, SUB, WRAP };

// One entry of a layout table. Defaults are kept as text and go through the same parsing as given
// values, so a default must be valid for its kind. The key of a SUB ends in a dot, because it is
// put in front of the nested keys: "vbar." and "w" make "vbar.w".
struct Field {
    FieldKind kind;
    const char* key;
    const char* def;  // default value (for SUB: the nested kind)
};

// Fields after the common record, in file order.
const std::vector<Field>& Layout(const std::string& kind);

// Written at the start of every record except a tooltip's, right after the name, and that includes
// nested bars and lists. A field added here therefore shifts the bytes of nearly every record.
const std::vector<Field> kCommon = {
    {F32, "x", "0"},          {F32, "y", "0"},          {F32, "z", "0.0001"},     {F32, "ow", "1"},
    {F32, "ox", "0"},         {F32, "oy", "0"},         {F32, "oz", "0"},         {F32, "w", "0"},
    {F32, "h", "0"},          {U32, "id", "0"},         {U32, "group", "0"},      {COLOUR, "color", "0xFFFFFFFF"},
    {COLOUR, "disabled", "0xFF808080"}, {COLOUR, "highlight", "0xFFFFFF00"}, {I32, "tooltip", "-1"},
    {I32, "tab", "-1"},       {U32, "focushighlight", "1"}, {IDS, "texts", ""},
};

const std::vector<Field> kPicture = {{U32, "blend", "0"}, {STR, "image", ""}};

const std::vector<Field> kLabel = {
    {U32, "blend", "0"},          {COLOUR, "textcolor", "0xFFFFFFFF"}, {COLOUR, "disabledtext", "0xFF808080"},
    {COLOUR, "highlighttext", "0xFF00FF00"}, {U32, "text", "0"}, {U32, "halign", "1"}, {U32, "valign", "0"},
    {F32, "textsize", "0.01"},    {F32, "marginx", "0"},  {F32, "marginy", "0"}, {U32, "outline", "1"},
    {STR, "image", ""},           {STR, "font", ""},
};

// A button's record is a label's with more fields after it, so any change to kLabel changes
// buttons as well.
std::vector<Field> ButtonLayout()
{
    std::vector<Field> f = kLabel;
    const std::vector<Field> extra = {
        {F32, "hoverw", "0"}, {F32, "hoverh", "0"}, {U32, "hashover", "0"}, {U32, "hoverhighlight", "1"},
        {U32, "pressoffset", "1"}, {U32, "pressed", "0"}, {U32, "toggle", "0"}, {STR, "pressedimage", ""},
        {STR, "hoverimage", ""},
    };
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
}

const std::vector<Field> kEdit = {
    {U32, "blend", "0"},      {COLOUR, "selcolor", "0xFF3050A0"}, {COLOUR, "caretcolor", "0xFFFFFFFF"},
    {F32, "selheight", "0"},  {F32, "caretheight", "0"},  {U32, "filter", "0"}, {COLOUR, "textcolor", "0xFFFFFFFF"},
    {COLOUR, "disabledtext", "0xFF808080"}, {F32, "marginx", "0"}, {F32, "marginy", "0"}, {U32, "maxlength", "64"},
    {COLOUR, "stylecolor", "0xFFFFFFFF"}, {F32, "stylesize", "0.03"}, {U32, "stylehalign", "1"},
    {U32, "stylevalign", "0"}, {STR, "font", ""}, {STR, "image", ""}, {STR, "selimage", ""}, {STR, "caretimage", ""},
};

// Used twice: as it stands for vertical bars, and with another first default for horizontal ones.
const std::vector<Field> kScroll = {
    {U32, "vertical", "1"}, {U32, "snap", "0"}, {F32, "arrowlen", "0"}, {F32, "thumblen", "0"},
    {STR, "track", ""},     {STR, "arrow1", ""}, {STR, "arrow1pressed", ""}, {STR, "arrow2", ""},
    {STR, "arrow2pressed", ""}, {STR, "thumb", ""}, {STR, "thumbpressed", ""},
};

// The horizontal bar of a list: the same record, horizontal by default.
std::vector<Field> HorizontalScrollLayout()
{
    std::vector<Field> f = kScroll;
    // Relies on "vertical" being the first entry of kScroll. Putting a field in front of it would
    // change the wrong default.
    f[0].def = "0";
    return f;
}

// Both bars are written in full at their place in the order, even when no vbar. or hbar. key is
// given; they then hold only defaults. The row ids follow after them.
const std::vector<Field> kList = {
    {U32, "blend", "0"},   {U32, "barleft", "0"},  {U32, "textmode", "0"}, {U32, "hoverselect", "0"},
    {COLOUR, "rowcolor", "0xFFFFFFFF"}, {COLOUR, "disabledrow", "0xFF808080"}, {COLOUR, "selectedcolor", "0xFFFFFF00"},
    {COLOUR, "highlightcolor", "0xFF00FF00"}, {F32, "marginx", "0"}, {F32, "marginy", "0"}, {F32, "fontsize", "0.03"},
    {F32, "rowheight", "0.04"}, {U32, "halign", "1"}, {U32, "valign", "0"}, {STR, "image", ""},
    {STR, "highlightimage", ""}, {STR, "font", ""}, {SUB, "vbar.", "scrollbar"}, {SUB, "hbar.", "hscrollbar"},
    {IDS, "rows", ""},
};

// The drop-down list is a complete list record with its own two bars, so keys can be two levels
// deep, as in "list.vbar.w".
const std::vector<Field> kCombo = {
    {U32, "blend", "0"},    {U32, "dropup", "0"},  {U32, "arrowleft", "0"}, {U32, "pressoffset", "1"},
    {COLOUR, "textcolor", "0xFFFFFFFF"}, {COLOUR, "disabledtext", "0xFF808080"}, {F32, "textsize", "0.03"},
    {F32, "marginx", "0"},  {F32, "marginy", "0"}, {F32, "arroww", "0.03"}, {F32, "arrowh", "0.03"},
    {STR, "image", ""},     {STR, "arrowimage", ""}, {STR, "pressedarrow", ""}, {STR, "font", ""},
    {SUB, "list.", "listbox"},
};

const std::vector<Field> kCheck = {
    {U32, "blend", "0"},   {U32, "boxleft", "1"}, {U32, "label", "0"}, {COLOUR, "textcolor", "0xFFFFFFFF"},
    {COLOUR, "disabledtext", "0xFF808080"}, {F32, "textsize", "0.03"}, {F32, "gap", "0.01"}, {F32, "boxw", "0.03"},
    {F32, "boxh", "0.03"}, {F32, "checkw", "0.03"}, {F32, "checkh", "0.03"}, {STR, "boximage", ""},
    {STR, "checkimage", ""}, {STR, "font", ""},
};

const std::vector<Field> kState = {
    {U32, "blend", "0"},     {U32, "vertical", "0"}, {F32, "trackfraction", "1"}, {U32, "states", "2"},
    {F32, "knobw", "0.02"},  {F32, "knobh", "0.02"}, {F32, "knoboffset", "0"}, {STR, "track", ""},
    {STR, "knob", ""},       {STR, "knobheld", ""},
};

const std::vector<Field> kRadio = {
    {U32, "blend", "0"},     {U32, "rows", "1"},     {U32, "textright", "1"}, {F32, "cellw", "0.1"},
    {F32, "cellh", "0.04"},  {F32, "markerw", "0.02"}, {F32, "markerh", "0.02"}, {F32, "bulletw", "0.02"},
    {F32, "bulleth", "0.02"}, {F32, "originx", "0"}, {F32, "originy", "0"}, {F32, "colgap", "0"},
    {F32, "rowgap", "0"},    {COLOUR, "textcolor", "0xFFFFFFFF"}, {COLOUR, "disabledtext", "0xFF808080"},
    {COLOUR, "selectedtext", "0xFFFFFF00"}, {F32, "textgap", "0.01"}, {F32, "textsize", "0.03"},
    {STR, "image", ""},      {STR, "bullet", ""},    {STR, "marker", ""}, {STR, "font", ""}, {IDS, "items", ""},
};

const std::vector<Field> kProgress = {
    {U32, "blend", "0"},  {COLOUR, "restcolor", "0xFFCCCCCC"}, {U32, "vertical", "0"}, {U32, "reversed", "0"},
    {STR, "fillimage", ""}, {STR, "restimage", ""},
};

// Tooltips have no common record, so their id, position, size and name appear here, with the name
// among the strings near the end. wrap must stay last: version 1 files simply stop before it.
const std::vector<Field> kTooltip = {
    {U32, "blend", "0"},     {I32, "id", "-1"},      {COLOUR, "background", "0xFFDBC9A0"},
    {COLOUR, "framecolor", "0xFF000000"}, {F32, "x", "0"}, {F32, "y", "0"}, {F32, "w", "0"}, {F32, "h", "0"},
    {F32, "marginx", "0"},   {F32, "marginy", "0"},  {F32, "maxwidth", "1"}, {U32, "drawframe", "1"},
    {U32, "fixed", "0"},     {COLOUR, "textcolor", "0xFF000000"}, {F32, "textsize", "0.03"}, {U32, "fadein", "0"},
    {U32, "fadeout", "0"},   {U32, "delay", "0"},    {STR, "name", ""}, {STR, "image", ""}, {STR, "font", ""},
    {WRAP, "wrap", "1"},
};

const std::vector<Field> kModelView = {
    {F32, "scalex", "1"}, {F32, "scaley", "1"}, {F32, "scalez", "1"}, {U32, "blend", "0"}, {STR, "model", ""},
};

// Extends the model view's fields in the way ButtonLayout extends the label's.
std::vector<Field> ModelButtonLayout()
{
    std::vector<Field> f = kModelView;
    const std::vector<Field> extra = {
        {U32, "pressanim", "0"}, {F32, "pressx", "0"}, {F32, "pressy", "0"}, {F32, "pressz", "0"},
        {U32, "hoverhighlight", "1"}, {U32, "toggle", "0"},
    };
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
}

const std::vector<Field> kTextButton = {
    {U32, "text", "0"},      {F32, "textheight", "0.05"}, {F32, "sizefraction", "1"},
    {COLOUR, "hovercolor", "0xFFFFFF00"}, {U32, "fixedbox", "0"}, {F32, "boxw", "0"}, {F32, "boxh", "0"},
    {U32, "hoverhighlight", "1"}, {U32, "halign", "0"}, {U32, "valign", "0"}, {F32, "offsetx", "0"},
    {F32, "offsety", "0"},   {F32, "offsetz", "0"}, {U32, "pressnudge", "1"}, {STR, "follow", ""},
    {STR, "bone", ""},       {STR, "font", ""},
};

const std::vector<Field> kEffectView = {
    {F32, "offsetx", "0"}, {F32, "offsety", "0"}, {F32, "offsetz", "0"}, {STR, "particles", ""},
    {STR, "follow", ""},   {STR, "bone", ""},
};

// Finds the field table of a kind. An unknown kind gives an empty table, which callers test with
// empty(), so no real kind may have an empty layout. The combined tables are built on the first
// call and live until the program ends, so the returned reference can be kept. "scrollbar" and
// "hscrollbar" are there only for nested records.
const std::vector<Field>& Layout(const std::string& kind)
{
    static const std::vector<Field> button = ButtonLayout();
    static const std::vector<Field> modelButton = ModelButtonLayout();
    static const std::vector<Field> horizontalBar = HorizontalScrollLayout();
    static const std::vector<Field> none;
    static const std::map<std::string, const std::vector<Field>*> layouts = {
        {"picture", &kPicture},       {"button", &button},         {"label", &kLabel},
        {"editbox", &kEdit},          {"listbox", &kList},         {"combobox", &kCombo},
        {"checkbox", &kCheck},        {"statebutton", &kState},    {"radiogroup", &kRadio},
        {"progressbar", &kProgress},  {"tooltip", &kTooltip},      {"modelview", &kModelView},
        {"textbutton", &kTextButton}, {"modelbutton", &modelButton}, {"effectview", &kEffectView},
        {"scrollbar", &kScroll},      {"hscrollbar", &horizontalBar},
    };
    auto it = layouts.find(kind);
    return it == layouts.end() ? none : *it->second;
}

// Section order of the file.
const char* const kSections[15] = {"picture",     "button",     "label",       "editbox",    "listbox",
                                   "combobox",    "checkbox",   "statebutton", "radiogroup", "progressbar",
                                   "tooltip",     "modelview",  "textbutton",  "modelbutton", "effectview"};

// Writes the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes a flag byte, a character count and the characters. Flag 1 means one byte per character, 0
// means two bytes with the low one first. The count includes the closing zero, so "Ok" becomes 01,
// 03 00 00 00, 4F 6B 00.
void PutString(std::vector<uint8_t>& out, const std::string& utf8)
{
    // An empty string has count 0 and no closing zero, unlike the general case, which would write
    // a count of 1.
    if (utf8.empty()) {
        out.push_back(1);
        Put32(out, 0);
        return;
    }
    Z_String text;
    text.AssignUtf8(utf8.c_str());
    const uint32_t n = text.GetLength();
    bool narrow = true;
    // A single character of 0x80 or above makes the whole string wide; the two widths are not
    // mixed.
    for (uint32_t i = 0; i < n; ++i)
        narrow = narrow && text[static_cast<int32_t>(i)] < 0x80;
    out.push_back(narrow ? 1 : 0);
    Put32(out, n + 1);
    // Runs one step past the text, to i == n, to write the closing zero in the same width as the
    // rest.
    for (uint32_t i = 0; i <= n; ++i) {
        const char16_t c = i < n ? text[static_cast<int32_t>(i)] : 0;
        out.push_back(static_cast<uint8_t>(c));
        if (!narrow)
            out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

// Turns text into the 32 bits to be stored. "1.5" as F32 gives 0x3FC00000 and "-1" gives
// 0xFFFFFFFF. Base 0 lets whole numbers be decimal or 0x hex, but a leading zero means octal, so
// "010" is 8. Returns false for empty text, trailing characters or a range error.
bool ParseNumber(const std::string& s, FieldKind kind, uint32_t& bits)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    // The strto functions set errno on failure but do not clear it on success, so an old value
    // would make a good number fail.
    errno = 0;
    if (kind == F32) {
        const float f = std::strtof(s.c_str(), &end);
        // Copies the float's bit pattern; a plain assignment would convert 1.5 to 1.
        std::memcpy(&bits, &f, 4);
    } else if (kind == I32 || s[0] == '-') {
        // A minus sign sends unsigned kinds this way too. strtoull would turn "-1" into 2^64 - 1,
        // which the range check below refuses.
        bits = static_cast<uint32_t>(static_cast<int32_t>(std::strtol(s.c_str(), &end, 0)));
    } else {
        const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
        // strtoull works with 64 bits, so 0x1FFFFFFFF parses without error and has to be refused
        // here rather than lose its top bits.
        if (v > 0xFFFFFFFFull)
            return false;
        bits = static_cast<uint32_t>(v);
    }
    // end must have reached the closing zero, so "12x" fails, and so does "abc", where it never
    // leaves the start.
    return end != nullptr && *end == 0 && errno == 0;
}

// Appends records to a byte vector owned by the caller, which must outlive the encoder, as must
// the error string. After a failure the bytes already appended stay there.
class Encoder
{
public:
    Encoder(std::vector<uint8_t>& out, std::string& error, uint32_t version) : m_Out(out), m_Error(error), m_Version(version) {}

    // Writes every field of a table in order, whether or not values holds it. The prefix is empty
    // for a top-level control and, for instance, "vbar." inside a list.
    bool Fields(const std::vector<Field>& fields, const std::map<std::string, std::string>& values,
                const std::string& prefix)
    {
        for (const Field& f : fields) {
            const std::string key = prefix + f.key;
            auto it = values.find(key);
            const std::string value = it != values.end() ? it->second : f.def;
            switch (f.kind) {
            case STR:
                PutString(m_Out, value);
                break;
            case IDS: {
                std::vector<uint32_t> ids;
                std::stringstream ss(value);
                std::string part;
                // An empty value yields no parts and so a count of 0. "3,4" is written as 2, 3, 4,
                // while "3,,4" fails on its empty part. The ids are collected first because the
                // count goes in front of them.
                while (std::getline(ss, part, ',')) {
                    uint32_t id = 0;
                    if (!ParseNumber(part, U32, id))
                        return Fail("'" + key + "' is not a list of ids");
                    ids.push_back(id);
                }
                Put32(m_Out, static_cast<uint32_t>(ids.size()));
                for (uint32_t id : ids)
                    Put32(m_Out, id);
                break;
            }
            case SUB:
                // For a nested record def holds its kind and key becomes the new prefix, so
                // prefixes build up: "list." and then "list.vbar.".
                if (!Record(f.def, values, key))
                    return false;
                break;
            case WRAP:
                // Below version 2 the field takes up no bytes at all, as opposed to being written
                // as zero. From version 2 on it falls through and is written like any other
                // number.
                if (m_Version < 2)
                    break;
                [[fallthrough]];
            default: {
                uint32_t bits = 0;
                if (!ParseNumber(value, f.kind == WRAP ? U32 : f.kind, bits))
                    return Fail("'" + key + "' is not a number: " + value);
                Put32(m_Out, bits);
                break;
            }
            }
        }
        return true;
    }

    // A control record: the common record (not for tooltips), then the kind's fields.
    bool Record(const std::string& kind, const std::map<std::string, std::string>& values, const std::string& prefix)
    {
        if (kind != "tooltip") {
            auto it = values.find(prefix + "name");
            // A control without a name gets an empty string, so the common fields still begin
            // where a reader expects them. Nested records have a name as well, under prefix +
            // "name".
            PutString(m_Out, it != values.end() ? it->second : std::string());
            if (!Fields(kCommon, values, prefix))
                return false;
        }
        return Fields(Layout(kind), values, prefix);
    }

    // Returns false so that a caller can record the message and leave in one statement.
    bool Fail(const std::string& why)
    {
        m_Error = why;
        return false;
    }

private:
    std::vector<uint8_t>& m_Out;
    std::string& m_Error;
    uint32_t m_Version;
};

// Every key an item of the kind may give.
bool KnownKey(const std::string& kind, const std::string& key, const std::string& prefix = "")
{
    // The tooltip exception must agree with the one in Encoder::Record. If they differed, a key
    // could be accepted here and never be written.
    if (kind != "tooltip") {
        if (key == prefix + "name")
            return true;
        for (const Field& f : kCommon)
            if (key == prefix + f.key)
                return true;
    }
    for (const Field& f : Layout(kind)) {
        if (f.kind == SUB) {
            if (KnownKey(f.def, key, prefix + f.key))
                return true;
        } else if (key == prefix + f.key) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Neither the kind nor the keys are checked here; ScreenEncode does that. The reference is to the
// item just added, so its values can still be filled in.
ScreenItemDesc& ScreenDesc::Add(const std::string& kind, const std::map<std::string, std::string>& values)
{
    items.push_back({kind, values});
    return items.back();
}

// Gives only the kind's own fields, without the common ones or the name. A nested record appears
// as its prefix, such as "vbar.", and an unknown kind gives an empty list.
std::vector<std::string> ScreenFieldNames(const std::string& kind)
{
    std::vector<std::string> names;
    for (const Field& f : Layout(kind))
        names.push_back(f.key);
    return names;
}

// Checks the whole description before writing any byte, so an unknown kind or key leaves out
// empty. A bad value shows up only while encoding and leaves out partly filled; use the bytes only
// when the result is true.
bool ScreenEncode(const ScreenDesc& desc, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    for (const ScreenItemDesc& item : desc.items) {
        // The two bar kinds have a layout but no section of their own. Without this test they
        // would pass as known and then be left out of the file unnoticed.
        if (Layout(item.kind).empty() || item.kind == "scrollbar" || item.kind == "hscrollbar") {
            error = "unknown kind '" + item.kind + "'";
            return false;
        }
        // Keys are checked here as well as in the parser, because a description can be built with
        // Add or altered after parsing.
        for (const auto& [key, value] : item.values)
            if (!KnownKey(item.kind, key)) {
                error = "a " + item.kind + " has no key '" + key + "'";
                return false;
            }
    }
    Put32(out, desc.version);
    PutString(out, desc.textTable);
    Encoder encoder(out, error, desc.version);
    // Records are grouped by kind in the fixed section order, not in the order of the description,
    // which survives only within a kind. A picture listed after a label still comes before it in
    // the file.
    for (const char* section : kSections) {
        uint32_t count = 0;
        for (const ScreenItemDesc& item : desc.items)
            count += item.kind == section ? 1 : 0;
        // Written for every section, so a kind that is not used takes four zero bytes.
        Put32(out, count);
        for (const ScreenItemDesc& item : desc.items)
            if (item.kind == section && !encoder.Record(item.kind, item.values, ""))
                return false;
    }
    return true;
}

// Reads one item or setting per line. It checks kinds and keys but not control values: "w=abc"
// passes here and fails in ScreenEncode, whose message has no line number. out is reset first and
// may hold the earlier items after a failure.
bool ScreenParseText(const std::string& text, ScreenDesc& out, std::string& error)
{
    out = ScreenDesc();
    std::istringstream in(text);
    std::string line;
    uint32_t number = 0;
    // Captures number by reference, so the message names the line being read when it is called.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Tokens: words, key=value pairs, values in double quotes.
        std::vector<std::string> tokens;
        std::string token;
        // any records that a token has begun, even if it is still empty, so that "" in quotes
        // counts as a token. A quote may also start inside one: name="My Box" gives the single
        // token name=My Box.
        bool quoted = false, any = false;
        // Goes one step past the end with a made-up '\n', which ends the last token and reveals a
        // quote left open.
        for (size_t i = 0; i <= line.size(); ++i) {
            const char c = i < line.size() ? line[i] : '\n';
            if (quoted) {
                if (c == '"')
                    quoted = false;
                else if (c == '\n')
                    return fail("a quote is not closed");
                else
                    token += c;
            } else if (c == '"') {
                quoted = true;
                any = true;
            } else if (c == '#' || c == '\n' || c == '\r' || c == ' ' || c == '\t') {
                if (any)
                    tokens.push_back(token);
                token.clear();
                any = false;
                // A # ends the line even in the middle of a word, so color=#fff leaves "color=".
                // Inside quotes it is an ordinary character.
                if (c == '#')
                    break;
            } else {
                token += c;
                any = true;
            }
        }
        if (tokens.empty())
            continue;
        const std::string& head = tokens[0];
        // version and texts may stand on any line, and the last one given wins.
        if (head == "version") {
            uint32_t v = 0;
            if (tokens.size() != 2 || !ParseNumber(tokens[1], U32, v))
                return fail("version takes one number");
            out.version = v;
            continue;
        }
        if (head == "texts") {
            if (tokens.size() != 2)
                return fail("texts takes one name");
            out.textTable = tokens[1];
            continue;
        }
        if (Layout(head).empty() || head == "scrollbar" || head == "hscrollbar")
            return fail("unknown kind '" + head + "'");
        ScreenItemDesc item;
        item.kind = head;
        for (size_t i = 1; i < tokens.size(); ++i) {
            // Only the first '=' separates, so a value may contain more of them. A token without
            // one, or starting with one, is refused.
            const size_t eq = tokens[i].find('=');
            if (eq == std::string::npos || eq == 0)
                return fail("expected key=value, found '" + tokens[i] + "'");
            const std::string key = tokens[i].substr(0, eq);
            if (!KnownKey(head, key))
                return fail("a " + head + " has no key '" + key + "'");
            // A key given twice keeps its last value. "key=" stores an empty value, which replaces
            // the default: fine for strings, but an error later for numbers.
            item.values[key] = tokens[i].substr(eq + 1);
        }
        out.items.push_back(item);
    }
    return true;
}

// Writes to a temporary file beside the target and renames it at the end, so a failed write leaves
// an existing file at path untouched.
bool ScreenWriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is tested because buffered bytes may reach the disk only then, and a full disk can
    // show up that late. It comes first in the condition so that the file is closed even after a
    // short write.
    if (std::fclose(f) != 0 || !written) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool ScreenCompileFile(const std::string& sourcePath, const std::string& outputPath, std::string& error)
{
    // Binary mode keeps any '\r' of the source; the parser treats it as a space.
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        error = "cannot read " + sourcePath;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    ScreenDesc desc;
    std::vector<uint8_t> bytes;
    // Both steps finish in memory before the output is touched, so a faulty source does not
    // replace an earlier result.
    if (!ScreenParseText(ss.str(), desc, error) || !ScreenEncode(desc, bytes, error))
        return false;
    if (!ScreenWriteFile(outputPath, bytes)) {
        error = "cannot write " + outputPath;
        return false;
    }
    return true;
}

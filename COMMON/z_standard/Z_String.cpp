/*
 * Holds text as 16-bit units, with a Windows-1252 copy made only on request, both in one heap
 * block. The stored length counts the terminating zero, so 0 means no text and 1 an empty text,
 * while GetLength scans for the first zero. Writers call Reserve, which drops the old text when it
 * has to grow, then fill the wide buffer and finish with SetLength, which terminates the text and
 * marks the narrow copy stale. A source inside the string itself is copied through a second string
 * that is then swapped in. Searches and comparisons share one process-wide case mode.
 */
#include "z_standard/Z_String.h"

#include "z_standard/Z_Memory.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace {

// Global case mode: 0 folds ASCII letters, anything else compares exactly.
int32_t gCaseSensitive = 0;

// Unicode characters of the Windows-1252 bytes 0x80..0x9F. The five bytes
// without a character map to the code point of the same value.
const char16_t kAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only a..z fold. Accented letters keep their case, so they match exactly in either mode.
inline char16_t FoldUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

inline char16_t FoldLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

inline bool CharsMatch(char16_t a, char16_t b) {
    if (gCaseSensitive != 0) {
        return a == b;
    }
    return FoldUpper(a) == FoldUpper(b);
}

// The range runs from 0x09 to 0x0D, so it also takes in line feed, vertical tab and form feed. A
// no-break space is not blank.
inline bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Index of the first digit of an integer text: past the leading blanks and an
// optional sign.
uint32_t SkipBlanksAndSign(const char16_t* text, uint32_t n, bool* negative) {
    // The text may be null when n is 0, because each read is guarded by i < n.
    uint32_t i = 0;
    while (i < n && IsBlank(text[i])) {
        ++i;
    }
    *negative = false;
    // At most one sign is taken: "+-5" stops at the minus, finds no digit there and reads as 0.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        *negative = text[i] == u'-';
        ++i;
    }
    return i;
}

// Digits of an unsigned value, written backwards from end; returns the first.
char* UnsignedDigits(uint64_t value, char* end) {
    // The test comes last so that 0 still gives one digit. The buffer needs room below end for 20
    // digits, or for 19 and a sign.
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// Created on the first call and kept from then on. If creation fails the result stays null, and
// ToFloat then parses in the process locale.
locale_t NumericLocale() {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

// Chooses the shortest form for the code point: 0x20AC takes three bytes, E2 82 AC. Surrogates are
// not checked here; Z_AppendUtf8 replaces lone ones before it calls.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Outside 0x80..0x9F a byte equals its code point, so the table needs only 32 entries; 0x80 gives
// 0x20AC.
char16_t Z_AnsiToWide(uint8_t c) {
    if (c >= 0x80 && c < 0xA0) {
        return kAnsiHigh[c - 0x80];
    }
    return c;
}

// Undoes Z_AnsiToWide for every byte: the five bytes without a character are in the table too, so
// 0x81 comes back as 0x81. A unit with no match, such as either half of a surrogate pair, becomes
// '?'.
uint8_t Z_WideToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<uint8_t>(c);
    }
    for (int i = 0; i < 32; ++i) {
        if (kAnsiHigh[i] == c) {
            return static_cast<uint8_t>(0x80 + i);
        }
    }
    return '?';
}

uint32_t Z_WideLength(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    uint32_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

void Z_AppendUtf8(std::string& out, const char16_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins the two halves: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // step of i then passes over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair has no valid UTF-8 form, so the replacement character is written
            // instead.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
}

// Writes no terminator and takes no output size, so out must have room for one unit per input
// byte. Malformed input does not stop the decoding; it leaves 0xFFFD in the text.
size_t Z_DecodeUtf8(const char* text, size_t bytes, char16_t* out) {
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    size_t n = 0;
    size_t i = 0;
    while (i < bytes) {
        uint32_t c = s[i];
        uint32_t extra = 0;
        // The smallest code point that needs the sequence's length. A lower result is an overlong
        // form and is refused, so C0 80 cannot smuggle in a zero that would end the text early.
        uint32_t minimum = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            c &= 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            c &= 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            c &= 0x07;
            minimum = 0x10000;
        } else {
            // A stray continuation byte, or one from 0xF8 up, cannot start a sequence.
            out[n++] = 0xFFFD;
            ++i;
            continue;
        }
        bool valid = true;
        for (uint32_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= bytes || (s[i + k] & 0xC0) != 0x80) {
                valid = false;
            } else {
                c = (c << 6) | (s[i + k] & 0x3F);
            }
        }
        if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out[n++] = 0xFFFD;
            // Only the lead byte is skipped, so a good character after a broken sequence survives:
            // E2 41 gives 0xFFFD and then 'A'.
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            // Code points above 0xFFFF take two units: 0x1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(c);
        }
    }
    return n;
}

// ---------------------------------------------------------------------------
// Construction

Z_String::Z_String(const Z_String& other) {
    Assign(other);
}

Z_String::Z_String(Z_String&& other) noexcept {
    Swap(other);
}

Z_String::~Z_String() {
    // The narrow buffer lies inside the wide block, so this one call releases both.
    Z_Free(m_pWide);
    m_pWide = nullptr;
    m_pNarrow = nullptr;
    m_Length = 0;
    m_Capacity = 0;
    m_Precision = kDefaultPrecision;
    m_NarrowValid = 0;
}

// The bytes are read as Windows-1252. UTF-8 text has to go through AssignUtf8.
Z_String::Z_String(const char* text) {
    Assign(text);
}

Z_String::Z_String(const char16_t* text) {
    Assign(text);
}

Z_String::Z_String(char16_t c) {
    Assign(c);
}

Z_String::Z_String(char c) {
    // Without the cast to uint8_t, a byte from 0x80 up would be negative where char is signed and
    // would miss its table entry.
    Assign(Z_AnsiToWide(static_cast<uint8_t>(c)));
}

Z_String::Z_String(int32_t value) {
    AssignInt(value);
}

Z_String::Z_String(uint32_t value) {
    AssignUInt(value);
}

Z_String::Z_String(int64_t value) {
    AssignInt64(value);
}

Z_String::Z_String(uint64_t value) {
    AssignUInt64(value);
}

// Exchanges the buffers without copying text. The pointers, capacity and flag of a block must
// travel together.
void Z_String::Swap(Z_String& other) noexcept {
    std::swap(m_pWide, other.m_pWide);
    std::swap(m_pNarrow, other.m_pNarrow);
    std::swap(m_Length, other.m_Length);
    std::swap(m_Capacity, other.m_Capacity);
    std::swap(m_Precision, other.m_Precision);
    std::swap(m_NarrowValid, other.m_NarrowValid);
}

// ---------------------------------------------------------------------------
// Buffers and state

void Z_String::Reserve(uint32_t n) {
    // The size n includes the terminator. A block that is large enough is left as it is, old text
    // included; growing discards the text and resets the length, so a caller must first copy
    // whatever it still needs.
    if (m_Capacity >= n) {
        return;
    }
    Z_Free(m_pWide);
    // One block holds both buffers: n wide characters, then n narrow bytes.
    m_pWide = static_cast<char16_t*>(Z_Alloc(static_cast<size_t>(n) * 3));
    // With n = 10 the wide part takes bytes 0..19 and the narrow part bytes 20..29, which is why
    // the block has 3n bytes.
    m_pNarrow = reinterpret_cast<char*>(m_pWide + n);
    m_pWide[0] = 0;
    m_pNarrow[0] = 0;
    m_Length = 0;
    m_Capacity = n;
    m_Precision = kDefaultPrecision;
    m_NarrowValid = 0;
}

// Keeps the block for reuse. The stored length becomes 0, so GetNarrow returns null afterwards,
// unlike after AssignEmptyText.
void Z_String::Empty() {
    if (m_pWide != nullptr) {
        m_pWide[0] = 0;
        m_pNarrow[0] = 0;
    }
    m_Length = 0;
    m_Precision = kDefaultPrecision;
    m_NarrowValid = 0;
}

// The length includes the terminator and must not exceed the capacity, because the zero is written
// at storedLength - 1. Units before it must already be filled in.
void Z_String::SetLength(uint32_t storedLength) {
    m_Length = storedLength;
    if (storedLength != 0) {
        m_pWide[storedLength - 1] = 0;
    }
    m_Precision = kDefaultPrecision;
    m_NarrowValid = 0;
}

// Leaves a text of just the terminator, so GetNarrow gives "" instead of null.
void Z_String::AssignEmptyText() {
    Empty();
    Reserve(1);
    SetLength(1);
}

// Scans instead of using the stored length, since a zero may come earlier, for instance after
// Replace has written zeros. Each call walks the text, so the methods below keep the result in a
// local.
uint32_t Z_String::GetLength() const {
    if (m_pWide == nullptr) {
        return 0;
    }
    uint32_t n = 0;
    while (n < m_Length && m_pWide[n] != 0) {
        ++n;
    }
    return n;
}

// Converts on the first call after a change and returns the same buffer until the next one. The
// string owns that buffer, and it is released when Reserve grows or the string is destroyed, so
// callers that keep the text must copy it.
const char* Z_String::GetNarrow() const {
    if (m_NarrowValid != 0) {
        return m_pNarrow;
    }
    if (m_Length == 0 || m_pWide == nullptr) {
        return nullptr;
    }
    // The stored length covers the terminator, so the copy comes out terminated as well.
    for (uint32_t i = 0; i < m_Length; ++i) {
        m_pNarrow[i] = static_cast<char>(Z_WideToAnsi(m_pWide[i]));
    }
    m_NarrowValid = 1;
    return m_pNarrow;
}

char16_t Z_String::operator[](int32_t index) const {
    // An index outside the stored text reads as 0, just as the terminator does, so a scan can stop
    // on 0 without checking the length.
    if (index < 0 || m_pWide == nullptr || static_cast<uint32_t>(index) >= m_Length) {
        return 0;
    }
    return m_pWide[index];
}

void Z_String::GetUtf8(std::string& out) const {
    out.clear();
    uint32_t n = GetLength();
    // One byte per unit is exact for ASCII and only a starting size for other text.
    out.reserve(n);
    Z_AppendUtf8(out, m_pWide, n);
}

std::string Z_String::GetUtf8() const {
    std::string out;
    GetUtf8(out);
    return out;
}

int32_t Z_String::SetCaseSensitive(int32_t mode) {
    // The mode applies to all strings, so a caller that changes it for one search can put back the
    // value returned here.
    int32_t previous = gCaseSensitive;
    gCaseSensitive = mode;
    return previous;
}

int32_t Z_String::GetCaseSensitive() {
    return gCaseSensitive;
}

// ---------------------------------------------------------------------------
// Assignment

uint32_t Z_String::Assign(const Z_String& other) {
    // Without this test Empty would wipe the text before it is copied. The result is the stored
    // length, so "ab" returns 3.
    if (this == &other) {
        return m_Length;
    }
    Empty();
    if (other.m_Length == 0 || other.m_pWide == nullptr) {
        return 0;
    }
    Reserve(other.m_Length);
    // Copies the whole stored length, including units after an embedded zero. The precision is not
    // taken over: SetLength sets it to the default.
    std::memcpy(m_pWide, other.m_pWide, other.m_Length * sizeof(char16_t));
    SetLength(other.m_Length);
    return m_Length;
}

void Z_String::Assign(const char* text) {
    // In s = s.GetNarrow() the Empty below would zero the first source byte before it was read.
    // The second string has its own buffers, so the nested call does not take this branch again.
    if (text != nullptr && m_pNarrow != nullptr && text >= m_pNarrow && text < m_pNarrow + m_Capacity) {
        // The source is this string's own narrow copy.
        Z_String copy;
        copy.Assign(text);
        Swap(copy);
        return;
    }
    Empty();
    if (text == nullptr) {
        return;
    }
    size_t n = std::strlen(text);
    // Keeps n + 1, the size with the terminator, within 32 bits.
    if (n >= UINT32_MAX) {
        n = UINT32_MAX - 1;
    }
    Reserve(static_cast<uint32_t>(n + 1));
    for (size_t i = 0; i < n; ++i) {
        m_pWide[i] = Z_AnsiToWide(static_cast<uint8_t>(text[i]));
    }
    SetLength(static_cast<uint32_t>(n + 1));
}

void Z_String::Assign(const char16_t* text) {
    if (text == m_pWide && text != nullptr) {
        // Assigning the own text: only the stored length may change.
        SetLength(GetLength() + 1);
        return;
    }
    Empty();
    if (text == nullptr) {
        return;
    }
    // A pointer further into the own buffer still reads correctly here, because Empty cleared only
    // the first unit. The counted form then copies it through a second string.
    Assign(text, Z_WideLength(text));
}

void Z_String::Assign(const char16_t* text, uint32_t count) {
    // A null text or a count with no room for the terminator leaves no text; the old one is not
    // kept.
    if (text == nullptr || count >= UINT32_MAX) {
        Empty();
        return;
    }
    if (m_pWide != nullptr && text >= m_pWide && text < m_pWide + m_Capacity) {
        // The source lies in this string's own buffer.
        Z_String copy;
        copy.Assign(text, count);
        Swap(copy);
        return;
    }
    Empty();
    Reserve(count + 1);
    std::memcpy(m_pWide, text, count * sizeof(char16_t));
    SetLength(count + 1);
}

void Z_String::Assign(char16_t c) {
    Empty();
    Reserve(2);
    m_pWide[0] = c;
    SetLength(2);
}

void Z_String::AssignInt(int32_t value) {
    AssignInt64(value);
}

void Z_String::AssignUInt(uint32_t value) {
    AssignUInt64(value);
}

void Z_String::AssignInt64(int64_t value) {
    // The longest result has 20 characters, a minus sign and 19 digits.
    char digits[24];
    char* end = digits + sizeof(digits);
    // Negating in unsigned arithmetic also covers the smallest value, whose magnitude 2^63 does
    // not fit in int64_t.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char* first = UnsignedDigits(magnitude, end);
    if (value < 0) {
        *--first = '-';
    }
    Empty();
    uint32_t n = static_cast<uint32_t>(end - first);
    Reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
        m_pWide[i] = static_cast<char16_t>(first[i]);
    }
    SetLength(n + 1);
}

void Z_String::AssignUInt64(uint64_t value) {
    char digits[24];
    char* end = digits + sizeof(digits);
    char* first = UnsignedDigits(value, end);
    Empty();
    uint32_t n = static_cast<uint32_t>(end - first);
    Reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
        m_pWide[i] = static_cast<char16_t>(first[i]);
    }
    SetLength(n + 1);
}

void Z_String::AssignFloat(float value) {
    // Widening to double is exact, so the digits are those of the float's own value.
    AssignDouble(static_cast<double>(value));
}

void Z_String::AssignDouble(double value) {
    Empty();
    // Rounded to five fractional digits; a negative value keeps its minus sign
    // even when it rounds to zero (-0.0000001 gives -0.00000).
    char text[400];
    char* out = text;
    if (std::signbit(value)) {
        *out++ = '-';
    }
    // The largest double has 309 digits before the point; with sign, point and five decimals that
    // is 316 characters, so the buffer suffices. to_chars ignores the locale, so the separator is
    // a point on every machine.
    auto result = std::to_chars(out, text + sizeof(text) - 1, std::fabs(value),
                                std::chars_format::fixed, kDefaultPrecision);
    char* end = result.ec == std::errc() ? result.ptr : out;
    uint32_t n = static_cast<uint32_t>(end - text);
    Reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
        m_pWide[i] = static_cast<char16_t>(static_cast<uint8_t>(text[i]));
    }
    SetLength(n + 1);
}

void Z_String::AssignUtf8(const char* text) {
    // The same guard as in Assign: a source in the own narrow buffer would be damaged by Empty.
    if (text != nullptr && m_pNarrow != nullptr && text >= m_pNarrow && text < m_pNarrow + m_Capacity) {
        Z_String copy;
        copy.AssignUtf8(text);
        Swap(copy);
        return;
    }
    Empty();
    if (text == nullptr) {
        return;
    }
    size_t bytes = std::strlen(text);
    if (bytes >= UINT32_MAX / 2) {
        bytes = UINT32_MAX / 2 - 1;
    }
    // A UTF-8 sequence never gives more 16-bit units than it has bytes.
    Reserve(static_cast<uint32_t>(bytes + 1));
    // The capacity stays at bytes + 1 even when multi-byte sequences give fewer units; only the
    // stored length follows the real count.
    uint32_t n = static_cast<uint32_t>(Z_DecodeUtf8(text, bytes, m_pWide));
    SetLength(n + 1);
}

Z_String& Z_String::operator=(const Z_String& other) {
    Assign(other);
    return *this;
}

Z_String& Z_String::operator=(Z_String&& other) noexcept {
    if (this != &other) {
        // The old block goes to the other string, where Empty clears it but keeps it for reuse.
        // The self test above keeps a string moved onto itself from being emptied.
        Swap(other);
        other.Empty();
    }
    return *this;
}

Z_String& Z_String::operator=(const char* text) {
    Assign(text);
    return *this;
}

Z_String& Z_String::operator=(const char16_t* text) {
    Assign(text);
    return *this;
}

Z_String& Z_String::operator=(int32_t value) {
    AssignInt(value);
    return *this;
}

Z_String& Z_String::operator=(uint32_t value) {
    AssignUInt(value);
    return *this;
}

Z_String& Z_String::operator=(int64_t value) {
    AssignInt64(value);
    return *this;
}

// ---------------------------------------------------------------------------
// Numbers

int32_t Z_String::ToLong() const {
    // Reads the leading number and ignores what follows: " 42abc" gives 42, and a text without
    // digits gives 0.
    uint32_t n = GetLength();
    bool negative = false;
    uint32_t i = SkipBlanksAndSign(m_pWide, n, &negative);
    // Values beyond the 32-bit range saturate.
    int64_t value = 0;
    for (; i < n && m_pWide[i] >= u'0' && m_pWide[i] <= u'9'; ++i) {
        // Once the value is past 2^32 it is already out of range, so further digits are skipped
        // without being added. This keeps the 64-bit value from overflowing, and the clamps below
        // still see it as too large.
        if (value <= INT64_C(0x100000000)) {
            value = value * 10 + (m_pWide[i] - u'0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

uint32_t Z_String::ToULong() const {
    uint32_t n = GetLength();
    bool negative = false;
    uint32_t i = SkipBlanksAndSign(m_pWide, n, &negative);
    // As the C library does: a value beyond the range saturates, and a minus
    // sign negates the value in unsigned arithmetic.
    uint64_t value = 0;
    bool overflow = false;
    for (; i < n && m_pWide[i] >= u'0' && m_pWide[i] <= u'9'; ++i) {
        value = value * 10 + (m_pWide[i] - u'0');
        if (value > UINT32_MAX) {
            // The clamped value alone would not do: with a minus sign it would be negated to 1,
            // while an overflow has to give UINT32_MAX for either sign.
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow) {
        return UINT32_MAX;
    }
    uint32_t result = static_cast<uint32_t>(value);
    // "-1" gives 4294967295.
    return negative ? 0u - result : result;
}

float Z_String::ToFloat() const {
    uint32_t n = GetLength();
    if (n == 0) {
        return 0.0f;
    }
    // Only plain decimal text is a number: blanks, a sign, digits with an
    // optional point and an optional exponent. Hexadecimal forms, "inf" and
    // "nan" read as 0. The text is parsed in the "C" locale whatever the
    // process locale is.
    auto isDigit = [this](uint32_t i) { return m_pWide[i] >= u'0' && m_pWide[i] <= u'9'; };
    uint32_t i = 0;
    while (i < n && IsBlank(m_pWide[i])) {
        ++i;
    }
    uint32_t start = i;
    if (i < n && (m_pWide[i] == u'-' || m_pWide[i] == u'+')) {
        ++i;
    }
    // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." alone reads
    // as 0.
    uint32_t digits = 0;
    for (; i < n && isDigit(i); ++i) {
        ++digits;
    }
    if (i < n && m_pWide[i] == u'.') {
        for (++i; i < n && isDigit(i); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0f;
    }
    if (i < n && (m_pWide[i] == u'e' || m_pWide[i] == u'E')) {
        // The exponent is taken only if a digit follows it. For "2e" or "2e+" i stays at the 'e',
        // and the text reads as 2.
        uint32_t e = i + 1;
        if (e < n && (m_pWide[e] == u'-' || m_pWide[e] == u'+')) {
            ++e;
        }
        if (e < n && isDigit(e)) {
            for (i = e; i < n && isDigit(i); ++i) {
            }
        }
    }
    std::string ascii;
    ascii.reserve(i - start);
    for (uint32_t k = start; k < i; ++k) {
        // The scan let through only signs, digits, a point and an exponent letter, so narrowing
        // loses nothing.
        ascii += static_cast<char>(m_pWide[k]);
    }
    double value = 0.0;
    locale_t c = NumericLocale();
    if (c != static_cast<locale_t>(0)) {
        value = strtod_l(ascii.c_str(), nullptr, c);
    } else {
        value = std::strtod(ascii.c_str(), nullptr);
    }
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // Converting a double beyond the float range is undefined in C++, so the limits are tested
    // first: "1e39" gives infinity.
    if (value > std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -std::numeric_limits<float>::max()) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// ---------------------------------------------------------------------------
// Search and replace

int32_t Z_String::Find(char16_t c, int32_t start) const {
    uint32_t n = GetLength();
    // A negative start searches from the beginning, while one at or past the end finds nothing.
    if (start < 0) {
        start = 0;
    }
    if (static_cast<uint32_t>(start) >= n) {
        return -1;
    }
    for (uint32_t i = static_cast<uint32_t>(start); i < n; ++i) {
        if (CharsMatch(m_pWide[i], c)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t Z_String::ReverseFind(char16_t c, int32_t start) const {
    int64_t n = GetLength();
    // The start is the highest index looked at, and a negative one means the last character. The
    // signed 64-bit index can drop to -1, which ends the loop and also covers an empty text.
    int64_t i = start < 0 ? n - 1 : start;
    if (i >= n) {
        return -1;
    }
    for (; i >= 0; --i) {
        if (CharsMatch(m_pWide[i], c)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t Z_String::Find(const Z_String& text, int32_t start) const {
    uint32_t n = GetLength();
    uint32_t t = text.GetLength();
    // An empty text is never found. A longer one must be refused here, because n - t below would
    // wrap.
    if (t == 0 || t > n) {
        return -1;
    }
    if (start < 0) {
        start = 0;
    }
    // The last possible match begins at n - t: a text of 3 in one of 10 can start no later than 7.
    for (uint32_t i = static_cast<uint32_t>(start); i <= n - t; ++i) {
        uint32_t k = 0;
        while (k < t && CharsMatch(m_pWide[i + k], text.m_pWide[k])) {
            ++k;
        }
        if (k == t) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t Z_String::Replace(char16_t oldChar, char16_t newChar) {
    uint32_t n = GetLength();
    int32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // In the default case mode both cases match, so replacing 'a' also changes 'A'.
        if (CharsMatch(m_pWide[i], oldChar)) {
            m_pWide[i] = newChar;
            ++count;
        }
    }
    // The edit bypasses SetLength, so the narrow copy has to be marked stale here.
    m_NarrowValid = 0;
    return count;
}

int32_t Z_String::Replace(const Z_String& oldText, const Z_String& newText) {
    uint32_t n = GetLength();
    uint32_t oldLength = oldText.GetLength();
    if (oldLength == 0 || oldLength > n) {
        return 0;
    }
    uint32_t newLength = newText.GetLength();
    // Count the occurrences first, then build the result in one go.
    uint32_t count = 0;
    // The search resumes after the end of each hit, so matches never overlap: "aa" occurs once in
    // "aaa". The second pass must step the same way, or the result would not fit the size computed
    // from this count.
    for (int32_t at = Find(oldText, 0); at >= 0;
         at = Find(oldText, static_cast<int32_t>(static_cast<uint32_t>(at) + oldLength))) {
        ++count;
        if (static_cast<uint32_t>(at) + oldLength >= n) {
            break;
        }
    }
    if (count == 0) {
        return 0;
    }
    // Replacing "-" with "--" in "a-b-c" gives 5 - 2 * 1 + 2 * 2 = 7 characters. The sum is done
    // in 64 bits so that it cannot wrap before the limit test, which returns 0 and leaves the text
    // unchanged.
    uint64_t resultLength = static_cast<uint64_t>(n) - static_cast<uint64_t>(count) * oldLength +
                            static_cast<uint64_t>(count) * newLength;
    if (resultLength >= UINT32_MAX - 1) {
        return 0;
    }
    Z_String result;
    result.Reserve(static_cast<uint32_t>(resultLength + 1));
    uint32_t from = 0;
    uint32_t out = 0;
    for (int32_t at = Find(oldText, 0); at >= 0;) {
        uint32_t hit = static_cast<uint32_t>(at);
        // Copies the untouched stretch between the previous hit and this one.
        std::memcpy(result.m_pWide + out, m_pWide + from, (hit - from) * sizeof(char16_t));
        out += hit - from;
        // An empty replacement may have no buffer, and memcpy must not be given a null pointer.
        if (newLength != 0) {
            std::memcpy(result.m_pWide + out, newText.m_pWide, newLength * sizeof(char16_t));
        }
        out += newLength;
        from = hit + oldLength;
        if (from >= n) {
            break;
        }
        at = Find(oldText, static_cast<int32_t>(from));
    }
    std::memcpy(result.m_pWide + out, m_pWide + from, (n - from) * sizeof(char16_t));
    out += n - from;
    result.SetLength(out + 1);
    // Nothing in this string has changed up to here, so oldText or newText may be this very
    // string.
    Assign(result);
    return static_cast<int32_t>(count);
}

void Z_String::MakeLower() {
    uint32_t n = GetLength();
    for (uint32_t i = 0; i < n; ++i) {
        m_pWide[i] = FoldLower(m_pWide[i]);
    }
    m_NarrowValid = 0;
}

// ---------------------------------------------------------------------------
// Comparison

int32_t Z_String::Compare(const Z_String& other) const {
    if (IsEmpty() && other.IsEmpty()) {
        return 0;
    }
    // A string without a buffer sorts before one that has a buffer.
    if (m_pWide == nullptr) {
        return other.m_pWide == nullptr ? 0 : -1;
    }
    if (other.m_pWide == nullptr) {
        return 1;
    }
    // Both texts end in a zero within their stored length (a stored length
    // of 0 with a buffer is the empty text).
    const char16_t* a = m_Length != 0 ? m_pWide : u"";
    const char16_t* b = other.m_Length != 0 ? other.m_pWide : u"";
    if (gCaseSensitive != 0) {
        // Order follows the unit values. A text that is the beginning of the other sorts first,
        // since its terminator is the lower unit.
        while (*a == *b && *a != 0) {
            ++a;
            ++b;
        }
        return *a == *b ? 0 : (*a < *b ? -1 : 1);
    }
    for (;; ++a, ++b) {
        char16_t ca = *a;
        char16_t cb = *b;
        if (ca != cb) {
            // Folding to lower case affects the order as well as equality: '_' (0x5F) sorts before
            // letters of either case, whereas with upper-case folding it would come after them.
            ca = FoldLower(ca);
            cb = FoldLower(cb);
            if (ca != cb) {
                return ca < cb ? -1 : 1;
            }
        }
        if (ca == 0) {
            return 0;
        }
    }
}

bool Z_String::IsEqual(const Z_String& other) const {
    // The stored lengths must agree too, so a string left by Empty (0) is not equal to one set by
    // AssignEmptyText (1).
    return m_Length == other.m_Length && Compare(other) == 0;
}

// ---------------------------------------------------------------------------
// Editing

void Z_String::Insert(int32_t index, const Z_String& text) {
    uint32_t n = GetLength();
    uint32_t t = text.GetLength();
    // An index equal to the length appends. A bad index or an empty text leaves the string as it
    // is.
    if (index < 0 || static_cast<uint32_t>(index) > n || t == 0) {
        return;
    }
    if (static_cast<uint64_t>(n) + t + 1 >= UINT32_MAX) {
        return;
    }
    uint32_t at = static_cast<uint32_t>(index);
    uint32_t total = n + t + 1;
    // Inserting a string into itself takes the longer way, because shifting the tail would change
    // the source before it is copied.
    if (m_Capacity >= total && &text != this) {
        // Room enough: shift the tail and copy the text in place.
        std::memmove(m_pWide + at + t, m_pWide + at, (n - at) * sizeof(char16_t));
        // Inserting "XY" at 1 in "abc" has moved "bc" to 3..4, and the new text now fills 1..2.
        std::memcpy(m_pWide + at, text.m_pWide, t * sizeof(char16_t));
        SetLength(total);
        return;
    }
    Z_String result;
    result.Reserve(total);
    // An empty string may have no buffer at all: copy only what exists.
    if (at != 0) {
        std::memcpy(result.m_pWide, m_pWide, at * sizeof(char16_t));
    }
    std::memcpy(result.m_pWide + at, text.m_pWide, t * sizeof(char16_t));
    if (n != at) {
        std::memcpy(result.m_pWide + at + t, m_pWide + at, (n - at) * sizeof(char16_t));
    }
    result.SetLength(total);
    // The old block leaves with the local string and is freed at the end of the method.
    Swap(result);
}

void Z_String::Append(const Z_String& text) {
    // Insert allocates exactly what it needs, so each append to a full buffer copies the whole
    // text again.
    Insert(static_cast<int32_t>(GetLength()), text);
}

void Z_String::Prepend(const Z_String& text) {
    Insert(0, text);
}

void Z_String::Remove(int32_t index, int32_t count) {
    uint32_t n = GetLength();
    // A range that runs past the end is refused whole, not shortened: index 2 with count 5 changes
    // nothing in a text of 4.
    if (count <= 0 || index < 0 || static_cast<uint32_t>(index) >= n ||
        static_cast<uint64_t>(index) + static_cast<uint64_t>(count) > n) {
        return;
    }
    uint32_t at = static_cast<uint32_t>(index);
    uint32_t c = static_cast<uint32_t>(count);
    // Removing two characters at 1 from "abcd" moves "d" to index 1 and leaves "ad".
    std::memmove(m_pWide + at, m_pWide + at + c, (n - at - c) * sizeof(char16_t));
    SetLength(n - c + 1);
}

void Z_String::Mid(int32_t first, int32_t last) {
    // Both arguments are indexes and both ends are kept: Mid(1, 3) turns "abcdef" into "bcd".
    int64_t n = GetLength();
    int64_t f = first;
    int64_t l = last;
    bool empty = false;
    if (l < f) {
        // A last index before the first is raised to it, so Mid(3, 1) keeps the single character
        // at 3.
        l = f;
    } else {
        if (l > n - 1) {
            // A last index past the end is cut back to the final character.
            l = n - 1;
        }
        if (f > l) {
            empty = true;
        }
    }
    if (f >= n || l >= n || f < 0) {
        empty = true;
    }
    if (empty) {
        AssignEmptyText();
        return;
    }
    uint32_t count = static_cast<uint32_t>(l - f + 1);
    // Source and target share one buffer and may overlap, hence memmove.
    std::memmove(m_pWide, m_pWide + f, count * sizeof(char16_t));
    SetLength(count + 1);
}

void Z_String::Left(int32_t n) {
    // The argument is the last index kept, not a count: Left(2) leaves three characters.
    Mid(0, n);
}

void Z_String::RightFrom(int32_t n) {
    // Keeps everything from index n on; an n at or past the end gives the empty text.
    Mid(n, static_cast<int32_t>(GetLength()) - 1);
}

void Z_String::TrimLeft(const Z_String& set) {
    uint32_t n = GetLength();
    uint32_t count = 0;
    // The set is a list of single characters in any order, and its lookup follows the global case
    // mode.
    while (count < n && set.Find(m_pWide[count]) >= 0) {
        ++count;
    }
    if (count == 0) {
        return;
    }
    if (count == n) {
        AssignEmptyText();
        return;
    }
    RightFrom(static_cast<int32_t>(count));
}

void Z_String::TrimRight(const Z_String& set) {
    uint32_t n = GetLength();
    uint32_t count = 0;
    while (count < n && set.Find(m_pWide[n - 1 - count]) >= 0) {
        ++count;
    }
    if (count == 0) {
        return;
    }
    // This case cannot go through Left, which keeps at least one character of a non-empty text.
    if (count == n) {
        AssignEmptyText();
        return;
    }
    // Left wants the last index kept: "ab" with two trailing blanks has n = 4 and count = 2, so
    // index 1.
    Left(static_cast<int32_t>(n - count - 1));
}

Z_String& Z_String::operator+=(const Z_String& text) {
    Append(text);
    return *this;
}

Z_String& Z_String::operator+=(const char* text) {
    // The temporary copies the text first, so the pointer may lead into this string's own buffers.
    Append(Z_String(text));
    return *this;
}

Z_String& Z_String::operator+=(const char16_t* text) {
    Append(Z_String(text));
    return *this;
}

Z_String& Z_String::operator+=(int32_t value) {
    Append(Z_String(value));
    return *this;
}

Z_String& Z_String::operator+=(uint32_t value) {
    Append(Z_String(value));
    return *this;
}

Z_String Z_String::operator+(const Z_String& text) const {
    // Works on a copy, so neither operand changes.
    Z_String result(*this);
    result.Append(text);
    return result;
}

Z_String Z_String::operator+(const char* text) const {
    return *this + Z_String(text);
}

Z_String Z_String::operator+(const char16_t* text) const {
    return *this + Z_String(text);
}

// A free function, so that a plain literal can stand on the left of the plus.
Z_String operator+(const char* left, const Z_String& right) {
    return Z_String(left) + right;
}

Z_String operator+(const char16_t* left, const Z_String& right) {
    return Z_String(left) + right;
}

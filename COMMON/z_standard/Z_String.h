// Z_String: the one text type of the engine and the game.
//
// The text is held as 16-bit characters (UTF-16 code units) with a narrow copy
// in the game's ANSI code page (Windows-1252, one byte per character) that is
// rebuilt on request, and only after the text changed. Comparisons and
// searches follow one global case mode; the default is case-insensitive, which
// folds the 26 ASCII letters only.
//
// Every text the game stores in a file is a string record (Save / Load):
//   byte    width flag: 0 = 16-bit characters follow, else 8-bit ANSI ones
//   u32     L, the number of characters including the terminating zero
//   L chars the characters, the last one being the terminating zero
// L = 0 is an empty string with no characters after it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class Z_File;
class Z_String;

// One argument of the formatting functions. The formatter knows what each
// argument really is, so a conversion that does not fit its argument prints a
// harmless text instead of reading the wrong type.
struct Z_FormatArg {
    enum Kind : uint8_t { kNone, kSigned, kUnsigned, kDouble, kNarrow, kWide, kString, kPointer };

    Kind kind = kNone;
    union {
        int64_t i;
        uint64_t u;
        double d;
        const char* narrow;
        const char16_t* wide;
        const Z_String* string;
        const void* pointer;
    };

    Z_FormatArg() : u(0) {}
    Z_FormatArg(const char* text) : kind(kNarrow), narrow(text) {}
    Z_FormatArg(char* text) : kind(kNarrow), narrow(text) {}
    Z_FormatArg(const char16_t* text) : kind(kWide), wide(text) {}
    Z_FormatArg(char16_t* text) : kind(kWide), wide(text) {}
    Z_FormatArg(const Z_String& text) : kind(kString), string(&text) {}
    Z_FormatArg(std::nullptr_t) : kind(kPointer), pointer(nullptr) {}
    template <class T>
        requires std::is_integral_v<T>
    Z_FormatArg(T value) {
        if constexpr (std::is_signed_v<T>) {
            kind = kSigned;
            i = static_cast<int64_t>(value);
        } else {
            kind = kUnsigned;
            u = static_cast<uint64_t>(value);
        }
    }
    template <class T>
        requires std::is_enum_v<T>
    Z_FormatArg(T value) : Z_FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
    template <class T>
        requires std::is_floating_point_v<T>
    Z_FormatArg(T value) : kind(kDouble), d(static_cast<double>(value)) {}
    template <class T>
    Z_FormatArg(T* p) : kind(kPointer), pointer(p) {}
};

// Windows-1252 conversion of one character. Bytes without a character in the
// code page map to the code point of the same value; characters the code page
// cannot hold become '?'.
char16_t Z_AnsiToWide(uint8_t c);
uint8_t Z_WideToAnsi(char16_t c);

class Z_String {
public:
    // Longest formatted text; longer output is cut.
    static constexpr uint32_t kFormatLimit = 511;
    // Fractional digits of the decimal text of floating-point values.
    static constexpr int32_t kDefaultPrecision = 5;
    // Longest string record Load accepts (characters with the terminator).
    static constexpr uint32_t kMaxRecordLength = 1048576;

    // --- Construction -------------------------------------------------------
    Z_String() = default;
    Z_String(const Z_String& other);
    Z_String(Z_String&& other) noexcept;
    ~Z_String();

    // Plain text, assigned as it is (no '%' forms are interpreted).
    Z_String(const char* text);
    Z_String(const char16_t* text);

    // printf-style formatting, as Format.
    template <class A0, class... A>
    Z_String(const char* format, const A0& a0, const A&... args) {
        Format(format, a0, args...);
    }
    template <class A0, class... A>
    Z_String(const char16_t* format, const A0& a0, const A&... args) {
        Format(format, a0, args...);
    }

    explicit Z_String(char16_t c);
    explicit Z_String(char c);
    explicit Z_String(int32_t value);
    explicit Z_String(uint32_t value);
    explicit Z_String(int64_t value);
    explicit Z_String(uint64_t value);

    // --- Assignment (each starts from the empty text, keeping the buffers) ---
    uint32_t Assign(const Z_String& other);  // returns the stored length
    void Assign(const char* text);             // ANSI text; empty pointer: empty
    void Assign(const char16_t* text);         // empty pointer: empty
    void Assign(const char16_t* text, uint32_t count);  // exactly count characters
    void Assign(char16_t c);                   // stored length 2, also for 0
    void AssignInt(int32_t value);
    void AssignUInt(uint32_t value);
    void AssignInt64(int64_t value);
    void AssignUInt64(uint64_t value);
    void AssignFloat(float value);    // five fractional digits: 2.5 -> 2.50000
    void AssignDouble(double value);
    void AssignUtf8(const char* text);  // UTF-8 (invalid bytes become U+FFFD)

    // Replaces the text with printf-style output of at most 511 characters.
    // Narrow formats: %s takes narrow text (%ls or %S wide text); wide formats:
    // %s takes wide text (%hs or %S narrow text). A Z_String argument serves
    // every string form. Flags - + space # 0, width and precision (also *),
    // lengths hh h l ll I32 I64 z j t L, conversions d i u o x X c C s S f F e
    // E g G a A p n %. Numbers are written without regard to the locale.
    template <class... A>
    void Format(const char* format, const A&... args) {
        const Z_FormatArg list[] = {Z_FormatArg(args)..., Z_FormatArg()};
        FormatArgs(format, list, sizeof...(A));
    }
    template <class... A>
    void Format(const char16_t* format, const A&... args) {
        const Z_FormatArg list[] = {Z_FormatArg(args)..., Z_FormatArg()};
        FormatArgs(format, list, sizeof...(A));
    }
    void FormatArgs(const char* format, const Z_FormatArg* args, uint32_t count);
    void FormatArgs(const char16_t* format, const Z_FormatArg* args, uint32_t count);
    // C variadic forms, for wrappers that take "..." themselves; arguments are
    // read as the conversions say (l is 32 bits, ll and I64 are 64).
    void FormatV(const char* format, va_list args);
    void FormatV(const char16_t* format, va_list args);

    Z_String& operator=(const Z_String& other);
    Z_String& operator=(Z_String&& other) noexcept;
    Z_String& operator=(const char* text);
    Z_String& operator=(const char16_t* text);
    Z_String& operator=(int32_t value);
    Z_String& operator=(uint32_t value);
    Z_String& operator=(int64_t value);
    // One character is assigned with Assign; these would silently give digits.
    Z_String& operator=(char) = delete;
    Z_String& operator=(char16_t) = delete;

    // --- Buffers and state --------------------------------------------------
    // Makes room for n characters; when the capacity is too small the old
    // buffers (and the text) are dropped and new ones allocated.
    void Reserve(uint32_t n);
    // No text, buffers kept.
    void Empty();
    bool IsEmpty() const { return m_pWide == nullptr || m_Length < 2; }
    // Characters before the first zero.
    uint32_t GetLength() const;
    // Characters including the terminator (0 when nothing was assigned).
    uint32_t GetStoredLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    // The narrow copy; an empty pointer when the stored length is 0.
    const char* GetNarrow() const;
    // The text; an empty pointer before the first assignment.
    const char16_t* GetWide() const { return m_pWide; }
    operator const char*() const { return GetNarrow(); }
    operator const char16_t*() const { return m_pWide; }
    // The character at index; 0 when out of range.
    char16_t operator[](int32_t index) const;
    // The text as UTF-8.
    std::string GetUtf8() const;
    void GetUtf8(std::string& out) const;

    // Sets the global case mode (0 case-insensitive, else case-sensitive) and
    // returns the previous one.
    static int32_t SetCaseSensitive(int32_t mode);
    static int32_t GetCaseSensitive();

    // --- Numbers (an empty string gives 0) ----------------------------------
    int32_t ToLong() const;
    uint32_t ToULong() const;
    float ToFloat() const;

    // --- Search and replace (index -1: not found; as a start, the default) ---
    int32_t Find(char16_t c, int32_t start = -1) const;
    int32_t ReverseFind(char16_t c, int32_t start = -1) const;
    int32_t Find(const Z_String& text, int32_t start = -1) const;
    int32_t Replace(char16_t oldChar, char16_t newChar);
    int32_t Replace(const Z_String& oldText, const Z_String& newText);
    void MakeLower();

    // --- Comparison (under the global case mode) ----------------------------
    int32_t Compare(const Z_String& other) const;
    bool IsEqual(const Z_String& other) const;
    bool Less(const Z_String& other) const { return Compare(other) < 0; }
    bool Greater(const Z_String& other) const { return Compare(other) > 0; }
    bool operator==(const Z_String& other) const { return IsEqual(other); }
    bool operator==(const char* text) const { return IsEqual(Z_String(text)); }
    bool operator==(const char16_t* text) const { return IsEqual(Z_String(text)); }
    bool operator<(const Z_String& other) const { return Less(other); }
    bool operator>(const Z_String& other) const { return Greater(other); }

    // --- Editing ------------------------------------------------------------
    void Insert(int32_t index, const Z_String& text);
    void Append(const Z_String& text);
    void Prepend(const Z_String& text);
    void Remove(int32_t index, int32_t count);
    void Mid(int32_t first, int32_t last);  // keeps first..last inclusive
    void Left(int32_t n);                   // Mid(0, n): keeps n + 1 characters
    void RightFrom(int32_t n);              // drops the first n characters
    void TrimLeft(const Z_String& set);
    void TrimRight(const Z_String& set);

    Z_String& operator+=(const Z_String& text);
    Z_String& operator+=(const char* text);
    Z_String& operator+=(const char16_t* text);
    Z_String& operator+=(int32_t value);
    Z_String& operator+=(uint32_t value);
    Z_String operator+(const Z_String& text) const;
    Z_String operator+(const char* text) const;
    Z_String operator+(const char16_t* text) const;

    // --- The string record --------------------------------------------------
    // Writes the 16-bit record of the stored text.
    bool Save(Z_File& file) const;
    // Reads a record of either width. Refuses a length above kMaxRecordLength
    // or above the bytes left in the file. A failed load may have dropped the
    // old text.
    bool Load(Z_File& file);

    // --- Paths (backslash separators; defined with the file module) ---------
    bool IsAbsolutePath() const;
    bool HasExtension() const;
    void GetExtension(Z_String& out) const;
    void GetFileName(Z_String& out, bool withExtension) const;
    void GetDirectory(Z_String& out, bool withBackslash) const;
    void AddExtension(const Z_String& extension);
    void RemoveExtension();
    void AddBackslash();
    void RemoveBackslash();
    void MakeAbsolute();
    void AssignCurrentDirectory(bool withBackslash);
    void AssignStartupDirectory();
    void AssignExecutablePath();

    void Swap(Z_String& other) noexcept;

private:
    void SetLength(uint32_t storedLength);  // text changed: terminator, narrow copy invalid
    void AssignEmptyText();                 // stored length 1

    char16_t* m_pWide = nullptr;
    mutable char* m_pNarrow = nullptr;
    uint32_t m_Length = 0;
    uint32_t m_Capacity = 0;
    int32_t m_Precision = kDefaultPrecision;
    mutable uint32_t m_NarrowValid = 0;
};

Z_String operator+(const char* left, const Z_String& right);
Z_String operator+(const char16_t* left, const Z_String& right);

// Length of a zero-terminated 16-bit text (0 for an empty pointer).
uint32_t Z_WideLength(const char16_t* text);

// UTF-16 to UTF-8, appended to out. A surrogate without its partner becomes
// U+FFFD.
void Z_AppendUtf8(std::string& out, const char16_t* text, size_t length);
// UTF-8 to UTF-16 into out, which has room for `bytes` units (a sequence never
// gives more units than it has bytes); returns the units written. Every byte
// that does not start a valid, shortest sequence becomes one U+FFFD.
size_t Z_DecodeUtf8(const char* text, size_t bytes, char16_t* out);

// The printf-style formatter of Z_String. It writes 16-bit characters into a
// buffer of 512 characters; output beyond the first 511 characters is cut.
// Numbers are written by the formatter itself, so the process locale never
// changes them.
#include "z_standard/Z_String.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// kLenNone and kLenL lead to the same 32-bit handling in VaArgs and FormatInteger; kLenLL and
// kLenSize are the 64-bit ones.
enum LengthMod { kLenNone, kLenHH, kLenH, kLenL, kLenLL, kLenSize, kLenLongDouble };

// Tells VaArgs which C type to pull from the variadic list. ListArgs ignores it, because a typed
// argument carries its own kind.
enum Expect { kExpectInt, kExpectUnsigned, kExpectDouble, kExpectNarrow, kExpectWide, kExpectChar, kExpectPointer };

// One character more than the limit, so the terminating zero has a place even when the output is
// cut.
constexpr uint32_t kBufferSize = Z_String::kFormatLimit + 1;
// Caps field widths and integer precisions, so arithmetic on them cannot overflow however many
// digits a format contains.
constexpr int64_t kMaxWidth = kBufferSize;
// Keeps the longest fixed form inside FormatFloat's 1600-byte body: the largest double has 309
// integer digits, and with the point and 1000 decimals that makes 1310.
constexpr int64_t kMaxFloatPrecision = 1000;

// Collects the result in a fixed buffer. m_Count stays at or below kBufferSize - 1, which reserves
// the last slot for the terminator; characters that no longer fit are dropped without an error.
class Output {
public:
    void Put(char16_t c) {
        if (m_Count < kBufferSize - 1) {
            m_Buffer[m_Count++] = c;
        }
    }
    // Widens bytes without the code page, which suits the prefixes and digits the formatter makes
    // itself. Format text and string arguments go through Z_AnsiToWide instead.
    void PutAscii(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            Put(static_cast<char16_t>(static_cast<uint8_t>(text[i])));
        }
    }
    // Stops as soon as the buffer is full, so a large count costs no extra time. A count of zero
    // or less writes nothing.
    void Repeat(char16_t c, int64_t n) {
        for (int64_t i = 0; i < n && m_Count < kBufferSize - 1; ++i) {
            m_Buffer[m_Count++] = c;
        }
    }
    // Terminates the text on request. The pointer leads into this object, so the text has to be
    // copied before the Output goes out of scope.
    const char16_t* Text() {
        m_Buffer[m_Count] = 0;
        return m_Buffer;
    }

private:
    char16_t m_Buffer[kBufferSize];
    uint32_t m_Count = 0;
};

// One parsed conversion. FormatCore fills a fresh one for each '%', so no flag carries over to the
// next conversion.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int64_t width = 0;
    // -1 means that no precision was given, which differs from 0: "%d" writes the value 0 as "0",
    // while "%.0d" writes nothing for it.
    int64_t precision = -1;
    LengthMod length = kLenNone;
    // Kept apart from length because %c and %s need to know whether a modifier forces wide or
    // narrow text, not how many bits a number has.
    bool wideModifier = false;    // l or w
    bool narrowModifier = false;  // h
};

// Arguments from a typed list.
class ListArgs {
public:
    ListArgs(const Z_FormatArg* args, uint32_t count) : m_Args(args), m_Count(count) {}
    // Hands out the arguments in order. When the list is null or used up it returns a
    // default-constructed argument, so a format with too many conversions does not read past the
    // array.
    Z_FormatArg Next(Expect, LengthMod) {
        if (m_Args == nullptr || m_Index >= m_Count) {
            return Z_FormatArg();
        }
        return m_Args[m_Index++];
    }

private:
    // Borrowed from the caller; the array has to stay alive until formatting ends.
    const Z_FormatArg* m_Args;
    uint32_t m_Count;
    uint32_t m_Index = 0;
};

// Arguments of a C variadic call, read as the conversions say.
class VaArgs {
public:
    explicit VaArgs(va_list* args) : m_Args(args) {}
    // The expected type and length must match what the caller passed, because a variadic list
    // carries no types. A wrong read here would also misplace the arguments that follow.
    Z_FormatArg Next(Expect expect, LengthMod length) {
        Z_FormatArg a;
        switch (expect) {
            case kExpectInt:
            case kExpectUnsigned:
            case kExpectChar:
                if (length == kLenLL || length == kLenSize) {
                    long long v = va_arg(*m_Args, long long);
                    a.kind = expect == kExpectUnsigned ? Z_FormatArg::kUnsigned : Z_FormatArg::kSigned;
                    a.i = v;
                } else {
                    // C promotes char and short to int in a variadic call, so h and hh arguments
                    // are read as int too; FormatInteger narrows them later.
                    int v = va_arg(*m_Args, int);
                    if (expect == kExpectUnsigned) {
                        a.kind = Z_FormatArg::kUnsigned;
                        // Goes through unsigned int before widening, so that -1 becomes 4294967295
                        // and not a value with all 64 bits set.
                        a.u = static_cast<unsigned int>(v);
                    } else {
                        a.kind = Z_FormatArg::kSigned;
                        a.i = v;
                    }
                }
                break;
            case kExpectDouble:
                a.kind = Z_FormatArg::kDouble;
                if (length == kLenLongDouble) {
                    // A long double has to be fetched with its own type to keep the list in step;
                    // the value is then formatted with double precision.
                    a.d = static_cast<double>(va_arg(*m_Args, long double));
                } else {
                    a.d = va_arg(*m_Args, double);
                }
                break;
            case kExpectNarrow:
                a.kind = Z_FormatArg::kNarrow;
                a.narrow = va_arg(*m_Args, const char*);
                break;
            case kExpectWide:
                a.kind = Z_FormatArg::kWide;
                a.wide = va_arg(*m_Args, const char16_t*);
                break;
            case kExpectPointer:
                a.kind = Z_FormatArg::kPointer;
                a.pointer = va_arg(*m_Args, const void*);
                break;
        }
        return a;
    }

private:
    // A pointer and not a copy, so each read advances the list that FormatV set up and will end.
    va_list* m_Args;
};

// The cast to uint8_t comes first because char may be signed: the byte 0xE4 must reach the code
// page conversion as 228, not as a negative number.
inline char16_t Literal(char c) {
    return Z_AnsiToWide(static_cast<uint8_t>(c));
}

inline char16_t Literal(char16_t c) {
    return c;
}

// The argument's bits as an integer (doubles saturate, strings give 0).
uint64_t IntegerBits(const Z_FormatArg& a) {
    switch (a.kind) {
        case Z_FormatArg::kSigned:
            return static_cast<uint64_t>(a.i);
        case Z_FormatArg::kUnsigned:
            return a.u;
        case Z_FormatArg::kDouble:
            if (std::isnan(a.d)) {
                return 0;
            }
            // The constant rounds to 2^63 as a double, the first value that does not fit int64_t.
            // Converting it or anything larger would be undefined, hence the test before the cast;
            // the lower bound and NaN are caught for the same reason.
            if (a.d >= 9223372036854775807.0) {
                return static_cast<uint64_t>(INT64_MAX);
            }
            if (a.d <= -9223372036854775808.0) {
                return static_cast<uint64_t>(INT64_MIN);
            }
            // The fraction is cut towards zero, so 1.9 gives 1 and -1.9 gives -1.
            return static_cast<uint64_t>(static_cast<int64_t>(a.d));
        case Z_FormatArg::kPointer:
            return reinterpret_cast<uintptr_t>(a.pointer);
        default:
            return 0;
    }
}

// Lets a floating conversion take an integer from a typed list: "%f" with the integer 3 writes
// 3.000000. Texts and pointers count as 0.
double DoubleValue(const Z_FormatArg& a) {
    switch (a.kind) {
        case Z_FormatArg::kDouble:
            return a.d;
        case Z_FormatArg::kSigned:
            return static_cast<double>(a.i);
        case Z_FormatArg::kUnsigned:
            return static_cast<double>(a.u);
        default:
            return 0.0;
    }
}

// Writes prefix, zeros and body, padded to the width.
void Emit(Output& out, const Spec& spec, const char* prefix, size_t prefixLength, int64_t zeros,
          const char* body, size_t bodyLength, bool zeroPadAllowed) {
    // Sign or 0x must precede zero padding but follow space padding, so the pad is written in one
    // of three places. For "%06d" with -42 the prefix is "-", the body "42" and the pad 3, giving
    // "-00042"; "%6d" gives "   -42". The '-' flag overrides '0'.
    int64_t total = static_cast<int64_t>(prefixLength) + zeros + static_cast<int64_t>(bodyLength);
    int64_t pad = spec.width > total ? spec.width - total : 0;
    if (!spec.left && !(spec.zero && zeroPadAllowed)) {
        out.Repeat(u' ', pad);
    }
    out.PutAscii(prefix, prefixLength);
    if (!spec.left && spec.zero && zeroPadAllowed) {
        out.Repeat(u'0', pad);
    }
    out.Repeat(u'0', zeros);
    out.PutAscii(body, bodyLength);
    if (spec.left) {
        out.Repeat(u' ', pad);
    }
}

// Narrows the value to the requested size, splits it into sign and magnitude, builds the digits
// backwards and leaves the padding to Emit.
void FormatInteger(Output& out, const Spec& spec, char conv, const Z_FormatArg& arg) {
    uint64_t bits = IntegerBits(arg);
    bool isSigned = conv == 'd' || conv == 'i';
    bool negative = false;
    uint64_t magnitude = 0;
    // Cuts the value to the length's size, then extends it again by sign or with zeros. For
    // example, 300 with "%hhd" keeps the low byte 44, 200 becomes -56, and -1 with "%hhu" becomes
    // 255.
    switch (spec.length) {
        case kLenHH:
            bits = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(bits)))
                            : static_cast<uint8_t>(bits);
            break;
        case kLenH:
            bits = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(bits)))
                            : static_cast<uint16_t>(bits);
            break;
        case kLenLL:
        case kLenSize:
        case kLenLongDouble:
            break;
        default:
            bits = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(bits)))
                            : static_cast<uint32_t>(bits);
            break;
    }
    if (isSigned && static_cast<int64_t>(bits) < 0) {
        negative = true;
        // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
        // magnitude 2^63 has no signed form.
        magnitude = 0 - bits;
    } else {
        magnitude = bits;
    }

    unsigned base = 10;
    const char* digitSet = "0123456789abcdef";
    if (conv == 'o') {
        base = 8;
    } else if (conv == 'x') {
        base = 16;
    } else if (conv == 'X') {
        base = 16;
        digitSet = "0123456789ABCDEF";
    }
    // Octal needs the most digits, 22 for 64 bits, so the array has room to spare. Digits are
    // filled in from the end because division yields the lowest one first; no terminator is
    // written, the length is passed along.
    char digits[72];
    char* end = digits + sizeof(digits);
    char* first = end;
    // Precision 0 with the value 0 writes no digits.
    if (!(magnitude == 0 && spec.precision == 0)) {
        uint64_t v = magnitude;
        do {
            *--first = digitSet[v % base];
            v /= base;
        } while (v != 0);
    }
    size_t bodyLength = static_cast<size_t>(end - first);
    int64_t precision = spec.precision > kMaxWidth ? kMaxWidth : spec.precision;
    // Precision is the minimum number of digits: "%.5d" with 42 has two digits and gets three
    // zeros, "00042".
    int64_t zeros = precision > static_cast<int64_t>(bodyLength) ? precision - static_cast<int64_t>(bodyLength) : 0;

    char prefix[3];
    size_t prefixLength = 0;
    if (isSigned) {
        if (negative) {
            prefix[prefixLength++] = '-';
        } else if (spec.plus) {
            prefix[prefixLength++] = '+';
        } else if (spec.space) {
            prefix[prefixLength++] = ' ';
        }
    } else if (spec.alt) {
        // '#' makes an octal number start with 0 by adding one zero unless there already is one: 8
        // gives "010", and 0 stays "0". The bodyLength test comes before *first because "%#.0o"
        // with 0 has no digit to look at; it gets its single "0" here.
        if (base == 8 && zeros == 0 && (bodyLength == 0 || *first != '0')) {
            zeros = 1;
        } else if (base == 16 && magnitude != 0) {
            // The letter follows the conversion, so 255 gives 0xff with 'x' and 0XFF with 'X'.
            // Zero gets no prefix.
            prefix[prefixLength++] = '0';
            prefix[prefixLength++] = static_cast<char>(conv);
        }
    }
    // An explicit precision switches off the '0' flag, so "%08.3d" with 5 gives five spaces and
    // "005".
    Emit(out, spec, prefix, prefixLength, zeros, first, bodyLength, spec.precision < 0);
}

// Formats the magnitude with std::to_chars, which ignores the locale, and then adds what printf
// has beyond it: the '#' point, capitals, sign and 0x.
void FormatFloat(Output& out, const Spec& spec, char conv, const Z_FormatArg& arg) {
    double value = DoubleValue(arg);
    bool upper = conv == 'F' || conv == 'E' || conv == 'G' || conv == 'A';
    // Setting bit 0x20 turns an ASCII capital into its small letter, so the style tests below need
    // one case each.
    char lower = static_cast<char>(conv | 0x20);
    int64_t precision = spec.precision;
    if (precision > kMaxFloatPrecision) {
        precision = kMaxFloatPrecision;
    }
    // The default of 6 does not apply to %a; there a missing precision stays negative and selects
    // the shortest exact form further down.
    if (precision < 0 && lower != 'a') {
        precision = 6;
    }

    char body[1600];
    size_t bodyLength = 0;
    bool finite = std::isfinite(value);
    double magnitude = std::fabs(value);
    if (!finite) {
        const char* text = std::isnan(value) ? "nan" : "inf";
        std::memcpy(body, text, 3);
        bodyLength = 3;
    } else {
        std::chars_format format = std::chars_format::fixed;
        if (lower == 'e') {
            format = std::chars_format::scientific;
        } else if (lower == 'g') {
            format = std::chars_format::general;
        } else if (lower == 'a') {
            format = std::chars_format::hex;
        }
        std::to_chars_result r;
        if (lower == 'g' && spec.alt) {
            // '#' keeps the trailing zeros of %g: choose the style by the
            // exponent as %g does, then write every significant digit.
            int64_t significant = precision == 0 ? 1 : precision;
            // With 6 significant digits, 1.5 becomes "1.50000e+00". Its exponent 0 selects fixed
            // style with 6 - 1 - 0 = 5 decimals, "1.50000". The exponent is read after rounding
            // because rounding can raise it: 999999.9 becomes "1.00000e+06", and 6 is not below 6,
            // so it stays scientific.
            r = std::to_chars(body, body + sizeof(body) - 2, magnitude, std::chars_format::scientific,
                              static_cast<int>(significant - 1));
            const char* e = nullptr;
            if (r.ec == std::errc()) {
                e = static_cast<const char*>(std::memchr(body, 'e', static_cast<size_t>(r.ptr - body)));
            }
            int exponent = 0;
            if (e != nullptr) {
                // std::from_chars accepts a minus sign but not a plus, so a '+' is stepped over
                // and a '-' is left in.
                std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
            }
            if (e != nullptr && exponent >= -4 && exponent < significant) {
                r = std::to_chars(body, body + sizeof(body) - 2, magnitude, std::chars_format::fixed,
                                  static_cast<int>(significant - 1 - exponent));
            }
        } else if (precision < 0) {
            // Reached for %a without a precision; this to_chars overload writes as many
            // hexadecimal digits as the exact value needs.
            r = std::to_chars(body, body + sizeof(body) - 2, magnitude, format);
        } else {
            r = std::to_chars(body, body + sizeof(body) - 2, magnitude, format, static_cast<int>(precision));
        }
        // to_chars writes no terminator, so the length comes from the end pointer. A failed
        // conversion leaves the body empty.
        bodyLength = r.ec == std::errc() ? static_cast<size_t>(r.ptr - body) : 0;
        // '#' keeps the point when no fractional digit follows it (before the
        // exponent: 'e', or 'p' for the hexadecimal form).
        if (spec.alt && (lower == 'f' || lower == 'e' || lower == 'g' || lower == 'a') &&
            std::memchr(body, '.', bodyLength) == nullptr) {
            // %a has to look for 'p' because 'e' is also a hexadecimal digit. "%#.0e" with 3 turns
            // "3e+00" into "3.e+00"; without an exponent the point goes at the end, "3.". The two
            // bytes held back from to_chars leave room for it.
            const char* e = static_cast<const char*>(std::memchr(body, lower == 'a' ? 'p' : 'e', bodyLength));
            size_t at = e != nullptr ? static_cast<size_t>(e - body) : bodyLength;
            std::memmove(body + at + 1, body + at, bodyLength - at);
            body[at] = '.';
            ++bodyLength;
        }
    }
    if (upper) {
        for (size_t i = 0; i < bodyLength; ++i) {
            if (body[i] >= 'a' && body[i] <= 'z') {
                body[i] = static_cast<char>(body[i] - 32);
            }
        }
    }
    char prefix[4];
    size_t prefixLength = 0;
    // signbit and not a comparison with 0, so that negative zero keeps its minus sign. NaN is
    // written without one.
    if (std::signbit(value) && !std::isnan(value)) {
        prefix[prefixLength++] = '-';
    } else if (spec.plus) {
        prefix[prefixLength++] = '+';
    } else if (spec.space) {
        prefix[prefixLength++] = ' ';
    }
    // to_chars leaves out the 0x. As part of the prefix it stays in front of zero padding.
    if (lower == 'a' && finite) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = upper ? 'X' : 'x';
    }
    // Infinity and NaN are padded with spaces even under the '0' flag, so they do not come out as
    // "00000inf".
    Emit(out, spec, prefix, prefixLength, 0, body, bodyLength, finite);
}

template <class Source>
void FormatString(Output& out, const Spec& spec, const Z_FormatArg& arg) {
    (void)sizeof(Source);
    // The precision caps the characters read as well as those written, so a text of at least that
    // many characters needs no terminator.
    int64_t limit = spec.precision >= 0 ? spec.precision : INT64_MAX;
    // Measure first so that the padding can go before the text.
    int64_t length = 0;
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
    switch (arg.kind) {
        case Z_FormatArg::kNarrow:
            narrow = arg.narrow;
            break;
        case Z_FormatArg::kWide:
            wide = arg.wide;
            break;
        case Z_FormatArg::kString:
            // A string object without a buffer counts as empty text, unlike a null text pointer,
            // which is written as "(null)".
            wide = arg.string->GetWide();
            if (wide == nullptr) {
                wide = u"";
            }
            break;
        default:
            break;
    }
    // Also covers an argument of a kind that is not text, such as a number given for %s. The
    // precision applies here too: "%.3s" writes "(nu".
    if (narrow == nullptr && wide == nullptr) {
        narrow = "(null)";
    }
    if (narrow != nullptr) {
        while (length < limit && narrow[length] != 0) {
            ++length;
        }
    } else {
        while (length < limit && wide[length] != 0) {
            ++length;
        }
    }
    int64_t pad = spec.width > length ? spec.width - length : 0;
    if (!spec.left) {
        // The '0' flag works on texts as well: "%05s" with "ab" gives "000ab".
        out.Repeat(spec.zero ? u'0' : u' ', pad);
    }
    for (int64_t i = 0; i < length && i < kMaxWidth; ++i) {
        out.Put(narrow != nullptr ? Z_AnsiToWide(static_cast<uint8_t>(narrow[i])) : wide[i]);
    }
    if (spec.left) {
        out.Repeat(u' ', pad);
    }
}

// Walks the format once. Plain characters are copied; a '%' is parsed as flags, width, precision,
// length and conversion, in that order. Arguments given by '*' are taken while parsing, so they
// come before the value, width first.
template <class CharT, class Source>
void FormatCore(const CharT* format, Source& args, Output& out) {
    constexpr bool kWideFormat = sizeof(CharT) == 2;
    if (format == nullptr) {
        return;
    }
    const CharT* p = format;
    while (*p != 0) {
        if (*p != '%') {
            out.Put(Literal(*p));
            ++p;
            continue;
        }
        // Remembers the '%' so that an unfinished or unknown conversion can be copied to the
        // output as written.
        const CharT* specStart = p;
        ++p;
        // Applies to two adjacent percent signs; "%5%" reaches the default case below and is
        // copied unchanged.
        if (*p == '%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here as a flag, so in
        // "%08d" the width is 8.
        for (;; ++p) {
            if (*p == '-') {
                spec.left = true;
            } else if (*p == '+') {
                spec.plus = true;
            } else if (*p == ' ') {
                spec.space = true;
            } else if (*p == '#') {
                spec.alt = true;
            } else if (*p == '0') {
                spec.zero = true;
            } else {
                break;
            }
        }
        if (*p == '*') {
            int64_t w = static_cast<int32_t>(IntegerBits(args.Next(kExpectInt, kLenNone)));
            // A negative '*' width means left alignment with its absolute value. In 64 bits the
            // negation also holds for the smallest 32-bit number.
            if (w < 0) {
                spec.left = true;
                w = -w;
            }
            spec.width = w > kMaxWidth ? kMaxWidth : w;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                spec.width = spec.width * 10 + (*p - '0');
                // Capping after each digit keeps the next multiplication by ten small, however
                // long the digit string is.
                if (spec.width > kMaxWidth) {
                    spec.width = kMaxWidth;
                }
                ++p;
            }
        }
        if (*p == '.') {
            ++p;
            // A point without digits means precision 0, so "%.f" equals "%.0f".
            spec.precision = 0;
            if (*p == '*') {
                int64_t prec = static_cast<int32_t>(IntegerBits(args.Next(kExpectInt, kLenNone)));
                // A negative '*' precision counts as not given.
                spec.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') {
                    spec.precision = spec.precision * 10 + (*p - '0');
                    if (spec.precision > INT32_MAX) {
                        spec.precision = INT32_MAX;
                    }
                    ++p;
                }
            }
        }
        // Length modifiers.
        if (*p == 'h') {
            ++p;
            spec.narrowModifier = true;
            spec.length = kLenH;
            if (*p == 'h') {
                ++p;
                spec.length = kLenHH;
            }
        } else if (*p == 'l') {
            ++p;
            spec.wideModifier = true;
            spec.length = kLenL;
            if (*p == 'l') {
                ++p;
                spec.length = kLenLL;
            }
        } else if (*p == 'w') {
            ++p;
            spec.wideModifier = true;
            spec.length = kLenL;
        } else if (*p == 'L') {
            ++p;
            spec.length = kLenLongDouble;
        } else if (*p == 'q' || *p == 'j') {
            ++p;
            spec.length = kLenLL;
        } else if (*p == 'z' || *p == 't') {
            ++p;
            spec.length = kLenSize;
        } else if (*p == 'I') {
            if (p[1] == '6' && p[2] == '4') {
                p += 3;
                spec.length = kLenLL;
            } else if (p[1] == '3' && p[2] == '2') {
                p += 3;
                spec.length = kLenL;
            } else {
                ++p;
                spec.length = kLenSize;
            }
        }
        CharT conv = *p;
        if (conv == 0) {
            // An unfinished conversion at the end is written as it stands.
            for (const CharT* q = specStart; q < p; ++q) {
                out.Put(Literal(*q));
            }
            break;
        }
        ++p;
        switch (conv) {
            case 'd':
            case 'i':
                FormatInteger(out, spec, static_cast<char>(conv), args.Next(kExpectInt, spec.length));
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                FormatInteger(out, spec, static_cast<char>(conv), args.Next(kExpectUnsigned, spec.length));
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                FormatFloat(out, spec, static_cast<char>(conv), args.Next(kExpectDouble, spec.length));
                break;
            case 'c':
            case 'C': {
                // Without a modifier the small letter means the format's own character width and
                // the capital the other one: %c is wide in a 16-bit format and narrow in an 8-bit
                // one. A modifier decides by itself.
                bool wideChar = spec.wideModifier || (!spec.narrowModifier && ((conv == 'c') == kWideFormat));
                Z_FormatArg a = args.Next(kExpectChar, kLenNone);
                uint64_t v = IntegerBits(a);
                char16_t c = static_cast<char16_t>(v);
                // Values up to 0xFF are code page bytes and get converted; a larger one is kept as
                // a 16-bit character even when the conversion is narrow.
                if (!wideChar && v <= 0xFF) {
                    c = Z_AnsiToWide(static_cast<uint8_t>(v));
                }
                Spec s = spec;
                s.precision = -1;
                int64_t pad = s.width > 1 ? s.width - 1 : 0;
                if (!s.left) {
                    out.Repeat(u' ', pad);
                }
                out.Put(c);
                if (s.left) {
                    out.Repeat(u' ', pad);
                }
                break;
            }
            case 's':
            case 'S': {
                // The same width rule as for characters. It matters to VaArgs, which must know the
                // pointer type; with a typed list the argument's kind decides in FormatString, so
                // %s takes both widths.
                bool wideText = spec.wideModifier || (!spec.narrowModifier && ((conv == 's') == kWideFormat));
                FormatString<Source>(out, spec, args.Next(wideText ? kExpectWide : kExpectNarrow, spec.length));
                break;
            }
            case 'p': {
                // Pointers are written as 16 capital hexadecimal digits without 0x, whatever
                // precision or '#' the format has: 0x1A2B gives 0000000000001A2B.
                Spec s = spec;
                s.precision = 16;
                s.alt = false;
                s.length = kLenLL;
                FormatInteger(out, s, 'X', args.Next(kExpectPointer, spec.length));
                break;
            }
            // The argument is still taken, so that in "%n%d" the number comes from the second
            // argument.
            case 'n':
                // Nothing is ever written through an argument.
                args.Next(kExpectPointer, spec.length);
                break;
            default:
                // Copies an unknown conversion from its '%' through its letter and takes no value
                // argument for it.
                for (const CharT* q = specStart; q < p; ++q) {
                    out.Put(Literal(*q));
                }
                break;
        }
    }
}

}  // namespace

// The text is complete in a local buffer before Assign changes this string, so an argument may
// refer to the string's own text. A null format gives an empty text.
void Z_String::FormatArgs(const char* format, const Z_FormatArg* args, uint32_t count) {
    Output out;
    ListArgs source(args, count);
    FormatCore(format, source, out);
    Assign(out.Text());
}

void Z_String::FormatArgs(const char16_t* format, const Z_FormatArg* args, uint32_t count) {
    Output out;
    ListArgs source(args, count);
    FormatCore(format, source, out);
    Assign(out.Text());
}

void Z_String::FormatV(const char* format, va_list args) {
    Output out;
    // VaArgs needs the address of a real va_list; on platforms where va_list is an array type, a
    // parameter of that type has decayed to a pointer. The copy also leaves the caller's list
    // where it was. It must not be ended before FormatCore returns.
    va_list copy;
    va_copy(copy, args);
    VaArgs source(&copy);
    FormatCore(format, source, out);
    va_end(copy);
    Assign(out.Text());
}

void Z_String::FormatV(const char16_t* format, va_list args) {
    Output out;
    va_list copy;
    va_copy(copy, args);
    VaArgs source(&copy);
    FormatCore(format, source, out);
    va_end(copy);
    Assign(out.Text());
}

/*
 * Translates between a Windows-style control word and the SSE control register, so that a caller
 * can change masks, rounding and denormal handling with a value and a mask. A change reads MXCSR
 * as a word, merges the selected bits and writes the result back through the reverse translation.
 * Precision has no place in the register, so it lives in a static that is joined to the word on
 * each read.
 */
#include "Platform/PlatFloat.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR bits.
constexpr uint32_t kMxInvalid = 0x0080u, kMxDenormal = 0x0100u, kMxZeroDivide = 0x0200u,
                   kMxOverflow = 0x0400u, kMxUnderflow = 0x0800u, kMxInexact = 0x1000u;
constexpr uint32_t kMxRoundShift = 13, kMxRoundMask = 0x6000u;
constexpr uint32_t kMxFlushToZero = 0x8000u, kMxDenormalsAreZero = 0x0040u;

// The precision bits are kept here: SSE has no such setting.
uint32_t sPrecision = PLAT_PC_53;

uint32_t ToControlWord(uint32_t mx)
{
    uint32_t cw = 0;
    if (mx & kMxInvalid) cw |= PLAT_EM_INVALID;
    if (mx & kMxDenormal) cw |= PLAT_EM_DENORMAL;
    if (mx & kMxZeroDivide) cw |= PLAT_EM_ZERODIVIDE;
    if (mx & kMxOverflow) cw |= PLAT_EM_OVERFLOW;
    if (mx & kMxUnderflow) cw |= PLAT_EM_UNDERFLOW;
    if (mx & kMxInexact) cw |= PLAT_EM_INEXACT;
    // MXCSR rounding: 0 nearest, 1 down, 2 up, 3 toward zero, as the word's.
    cw |= ((mx & kMxRoundMask) >> kMxRoundShift) << 8;
    if (mx & kMxFlushToZero) cw |= PLAT_DN_FLUSH;
    return cw | sPrecision;
}

// Starts from the current register so that bits outside the cleared fields, such as the sticky
// exception flags, pass through unchanged. Rounding moves from bit 8 to bit 13: PLAT_RC_UP, 0x200,
// becomes 2 and then 0x4000.
uint32_t ToMxcsr(uint32_t cw, uint32_t mx)
{
    mx &= ~(kMxInvalid | kMxDenormal | kMxZeroDivide | kMxOverflow | kMxUnderflow | kMxInexact |
            kMxRoundMask | kMxFlushToZero | kMxDenormalsAreZero);
    if (cw & PLAT_EM_INVALID) mx |= kMxInvalid;
    if (cw & PLAT_EM_DENORMAL) mx |= kMxDenormal;
    if (cw & PLAT_EM_ZERODIVIDE) mx |= kMxZeroDivide;
    if (cw & PLAT_EM_OVERFLOW) mx |= kMxOverflow;
    if (cw & PLAT_EM_UNDERFLOW) mx |= kMxUnderflow;
    if (cw & PLAT_EM_INEXACT) mx |= kMxInexact;
    mx |= ((cw & PLAT_MCW_RC) >> 8) << kMxRoundShift;
    // The whole two-bit field is compared, so its other values turn both denormal bits off.
    if ((cw & PLAT_MCW_DN) == PLAT_DN_FLUSH)
        mx |= kMxFlushToZero | kMxDenormalsAreZero;
    return mx;
}
#endif

}  // namespace

uint32_t PlatFloat_ControlFP(uint32_t value, uint32_t mask)
{
#if defined(__x86_64__) || defined(__i386__)
    const uint32_t mx = _mm_getcsr();
    const uint32_t current = ToControlWord(mx);
    if (mask == 0)
        return current;
    const uint32_t wanted = (current & ~mask) | (value & mask);
    // Must be stored before the final read, because ToControlWord adds it to the returned word.
    sPrecision = wanted & PLAT_MCW_PC;
    _mm_setcsr(ToMxcsr(wanted, mx));
    return ToControlWord(_mm_getcsr());
#else
    // Elsewhere only the rounding mode is honoured.
    if (mask & PLAT_MCW_RC) {
        switch (value & PLAT_MCW_RC) {
        case PLAT_RC_DOWN: fesetround(FE_DOWNWARD); break;
        case PLAT_RC_UP: fesetround(FE_UPWARD); break;
        case PLAT_RC_CHOP: fesetround(FE_TOWARDZERO); break;
        default: fesetround(FE_TONEAREST); break;
        }
    }
    return PLAT_MCW_EM | PLAT_PC_53;
#endif
}

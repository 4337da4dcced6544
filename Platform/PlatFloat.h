// Floating-point control of the calling thread, shaped like the runtime's
// control-word function that the game's turn code calls.
//
// The bits are those of the Windows control word: exception masks, rounding,
// precision and denormal control. On x86-64 the SSE unit is the only one the
// program computes with: the masks and rounding map to MXCSR, "denormal
// control" maps to flush-to-zero and denormals-are-zero, and precision control
// has no SSE counterpart (every result is rounded to its own type) so it is
// accepted and ignored.
#pragma once

#include <cstdint>

enum : uint32_t {
    PLAT_EM_INVALID = 0x00000010u,
    PLAT_EM_DENORMAL = 0x00080000u,
    PLAT_EM_ZERODIVIDE = 0x00000008u,
    PLAT_EM_OVERFLOW = 0x00000004u,
    PLAT_EM_UNDERFLOW = 0x00000002u,
    PLAT_EM_INEXACT = 0x00000001u,
    PLAT_MCW_EM = 0x0008001Fu,

    PLAT_RC_NEAR = 0x00000000u,
    PLAT_RC_DOWN = 0x00000100u,
    PLAT_RC_UP = 0x00000200u,
    PLAT_RC_CHOP = 0x00000300u,
    PLAT_MCW_RC = 0x00000300u,

    PLAT_PC_24 = 0x00020000u,
    PLAT_PC_53 = 0x00010000u,
    PLAT_PC_64 = 0x00000000u,
    PLAT_MCW_PC = 0x00030000u,

    // Denormal control: "flush" makes denormal results and operands zero.
    PLAT_DN_SAVE = 0x00000000u,
    PLAT_DN_FLUSH = 0x01000000u,
    PLAT_MCW_DN = 0x03000000u,
};

// Changes the bits of the control word selected by mask to those of value and
// returns the new control word. A mask of 0 only reads it.
uint32_t PlatFloat_ControlFP(uint32_t value, uint32_t mask);

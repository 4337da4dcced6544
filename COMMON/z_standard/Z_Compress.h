// Compressed blocks: the CRC-32, the DCL-style "implode" stream (our own
// encoder and decoder) and the 12-byte block header that frames packed or
// stored data in the archive and level formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Header of a compressed block, 12 bytes little-endian on file.
// m_PackedSize == m_UnpackedSize means the bytes that follow are stored.
struct Z_BlockHeader
{
    uint32_t m_PackedSize = 0;
    uint32_t m_UnpackedSize = 0;
    uint32_t m_Crc = 0;
};

constexpr uint32_t Z_BLOCK_HEADER_SIZE = 12;

// Reads / writes the 12-byte header. ReadBlockHeader needs 12 bytes at p.
Z_BlockHeader Z_ReadBlockHeader(const uint8_t* p);
void Z_WriteBlockHeader(const Z_BlockHeader& header, uint8_t* p);

// The common CRC-32 (reflected 0xEDB88320, initial 0xFFFFFFFF, complemented).
uint32_t Z_Crc32(const void* data, uint32_t length);

// Unpacks (or copies, for a stored block) `inputLength` bytes of block payload
// into `output`. Returns the unpacked size on success, 0 on any failure:
// missing buffers, zero sizes, overlapping buffers, payload shorter than the
// header says, output too small, a bad stream, a stream that does not end
// exactly with the input, a size other than the header's, or a CRC mismatch.
uint32_t Z_Unpack(const void* input, uint32_t inputLength, void* output, uint32_t capacity,
                  const Z_BlockHeader& header);

// ---- The implode stream ------------------------------------------------------

enum Z_ExplodeResult
{
    Z_EXPLODE_OK = 0,
    Z_EXPLODE_BAD_HEADER,     // unknown literal mode or dictionary size
    Z_EXPLODE_TRUNCATED,      // the input ended before the end-of-stream code
    Z_EXPLODE_BAD_DISTANCE,   // a match reaches back before the first output byte
    Z_EXPLODE_OVERFLOW,       // the output would exceed the capacity
    Z_EXPLODE_TRAILING_DATA,  // bytes follow the byte that holds the end code
};

// Literal coding of a stream: raw bytes, or the fixed text-oriented code.
enum Z_ImplodeLiterals
{
    Z_IMPLODE_BINARY = 0,
    Z_IMPLODE_ASCII = 1,
};

// Decodes one whole stream from memory to memory. Needs no work area beyond
// the caller's stack; safe to call from several threads at once. `written`
// receives the bytes produced (also on failure). The stream must end with the
// input: any byte after the one that holds the end code is an error.
Z_ExplodeResult Z_Explode(const void* input, size_t inputLength, void* output, size_t capacity,
                          size_t* written);

// Encodes `length` bytes into `out` (replacing its contents). `dictionaryBits`
// is 4, 5 or 6 (1024, 2048 or 4096-byte window). Returns false only for bad
// parameters. Uses a work area of its own per call.
bool Z_Implode(const void* input, size_t length, std::vector<uint8_t>* out,
               int literals = Z_IMPLODE_BINARY, int dictionaryBits = 6);

// Builds a whole compressed block (header + payload) from `length` bytes
// (length must be at least 1). Packs when `pack` is set and packing saves
// space; otherwise stores. Returns false for an empty input.
bool Z_PackBlock(const void* data, uint32_t length, std::vector<uint8_t>* block, bool pack = true,
                 int literals = Z_IMPLODE_BINARY, int dictionaryBits = 6);

#!/usr/bin/env bash
# Writes the seeds of the archive, compressed-block, text-table and settings
# store fuzzers with our own writers (kpxpack, ztcompile), so that fuzzing
# starts from valid files of every kind and not from the header.
#   fuzz-seeds/make-seeds.sh [build folder]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build}
kpx=$bin/Tools/ArchivePacker/kpxpack
zt=$bin/Tools/TextTableCompiler/ztcompile
for tool in "$kpx" "$zt"; do
  [ -x "$tool" ] || { echo "make-seeds: build $(basename "$tool") first" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Archives: empty; stored, compressed and mixed entries in no folder, in a
# folder and in a nested folder; text and binary contents that exercise
# literals, short and long matches.
arc=$top/fuzz-seeds/z_standard_ArchiveMount
mkdir -p "$arc" "$tmp/empty" "$tmp/tree/a/b" "$tmp/one"
printf 'hello' >"$tmp/tree/root.txt"
printf 'the quick brown fox jumps over the lazy dog; the quick brown fox again\n%.0s' 1 2 3 >"$tmp/tree/a/b.txt"
head -c 300 /dev/zero >"$tmp/tree/a/b/zeros.bin"
printf '\x00\x01\x02\x03\xfe\xff\x80\x7f%.0s' 1 2 3 4 5 6 >"$tmp/tree/a/bytes.dat"
: >"$tmp/tree/a/empty.txt"
printf 'x' >"$tmp/one/A.TXT"
"$kpx" "$tmp/empty" "$arc/empty.kpx" >/dev/null
"$kpx" -s "$tmp/tree" "$arc/stored.kpx" >/dev/null
"$kpx" "$tmp/tree" "$arc/compressed.kpx" >/dev/null
"$kpx" -x txt "$tmp/tree" "$arc/mixed.kpx" >/dev/null
"$kpx" "$tmp/one" "$arc/one-entry.kpx" >/dev/null

# Compressed blocks: the block header and stream of every compressed entry of
# the compressed archive (offset at byte 24 and packed size at byte 16 of
# each 40-byte entry record, after the preamble and 32-byte header).
blk=$top/fuzz-seeds/z_standard_Explode
mkdir -p "$blk"
python3 - "$arc/compressed.kpx" "$blk" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.index(b'\x1a') + 1
version, count = struct.unpack_from('<II', data, at)
table = at + 32
for i in range(count):
    rec = table + 40 * i
    compressed, _, _, size, stored = struct.unpack_from('<IIIII', data, rec)
    offset = struct.unpack_from('<Q', data, rec + 24)[0]
    if compressed:
        open('%s/entry%d.blk' % (sys.argv[2], i), 'wb').write(data[offset:offset + 12 + stored])
PY

# Text tables.
tt=$top/fuzz-seeds/z_standard_TextTable
mkdir -p "$tt"
printf '# a comment\n0 First text\n1 Second text with \\\\ and \\n\n0x10 Hex id\n7 \n' >"$tmp/table.txt"
"$zt" "$tmp/table.txt" "$tt/table.zte"
printf '0 Only one\n' >"$tmp/one.txt"
"$zt" "$tmp/one.txt" "$tt/one.zte"
"$zt" "$top/Data/text/ErrorMessages.txt" "$tt/ErrorMessages.zte"

# Settings stores: plain, with CR LF endings and with a byte-order mark.
reg=$top/fuzz-seeds/z_standard_RegistryStore
mkdir -p "$reg"
printf 'OTREG 1\nd\tWidth\t00000400\ns\tName\tA\\tB\\\\\n' >"$reg/plain"
printf 'OTREG 1\r\nd\tWidth\t00000400\r\ns\tName\tA\\r\r\n' >"$reg/crlf"
printf '\xef\xbb\xbfOTREG 1\nd\tVolume\t3F400000\n' >"$reg/bom"

# Sounds: PCM and MS ADPCM files of one and two channels from our wave
# synthesiser.
ws=$bin/Tools/WaveTools/wavesynth
if [ -x "$ws" ]; then
  wav=$top/fuzz-seeds/Z_Sound_WaveSource
  mkdir -p "$wav"
  cat >"$tmp/sounds.txt" <<'TXT'
pcm_mono.wav pcm 22050 1 0.02 : sine 500 0.5
pcm_stereo.wav pcm 44100 2 0.01 : sine 700 0.5 | pan 1 0.5
adpcm_stereo.wav adpcm 44100 2 0.03 : noise 0.3 9
ui_click.wav adpcm 44100 1 0.06 : sine 1400 0.5 | noise 0.15 11 | env 0.001 0.012
TXT
  "$ws" "$tmp/sounds.txt" "$wav"
fi

# Texture images and texture-cell animations, written by texwrite from small
# PNG pictures made here.
tw=$bin/Tools/TextureWriter/texwrite
if [ -x "$tw" ]; then
  python3 - "$tmp" <<'PY'
import struct, sys, zlib
def png(path, w, h, alpha):
    rows = b''
    for y in range(h):
        rows += b'\x00' + b''.join(
            bytes([(x * 37) & 255, (y * 53) & 255, ((x + y) * 29) & 255] + ([(x * y * 7) & 255] if alpha else []))
            for x in range(w))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    ihdr = struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
png(sys.argv[1] + '/rgba.png', 6, 5, True)
png(sys.argv[1] + '/rgb.png', 8, 8, False)
PY
  tga=$top/fuzz-seeds/Z_Rasterizer_TgaRead
  dds=$top/fuzz-seeds/Z_Rasterizer_DdsRead
  uva=$top/fuzz-seeds/models_UvaParse
  mkdir -p "$tga" "$dds" "$uva"
  for bits in 16 24 32; do
    "$tw" "$tmp/rgba.png" "$tga/rgba$bits.tga" --bits $bits
    "$tw" "$tmp/rgb.png" "$tga/rgb${bits}top.tga" --bits $bits --top
  done
  for f in argb8888 xrgb8888 rgb888 rgb565 argb1555 argb4444 dxt1 dxt5; do
    "$tw" "$tmp/rgba.png" "$dds/$f.dds" --format $f
  done
  "$tw" --uva "$uva/v1.uva" 1 4 2 1 0.1 0 0
  "$tw" --uva "$uva/v2.uva" 2 8 4 2 0.05 1 0 fire.tga
  "$tw" --uva "$uva/v3.uva" 3 6 3 4 0.2 3 2 sparks.tga
fi

# Session payloads of every type, and address texts and serialised
# addresses, written by sessionpayloads.
sp=$bin/Tools/SessionPayloadWriter/sessionpayloads
if [ -x "$sp" ]; then
  "$sp" "$top/fuzz-seeds"
fi

# A particle system whose speeds and burst are far beyond any effect's, made
# by partwrite: the target plays it for a few frames.
pw=$bin/Tools/ParticleWriter/partwrite
if [ -x "$pw" ]; then
  cat >"$tmp/fast.txt" <<'TXT'
spin 1e30 0 0 1
capacity 64
emitter spray
type dot
mode 3
limit 4294967295
pathmode 2
pathspeed 1e30
point 0 0 0
point 1 0 0
particletype dot
facing 3
spinspeed 1e30
TXT
  "$pw" "$tmp/fast.txt" "$top/fuzz-seeds/models_ParticleFile/fast.psys"
fi

# Key files: the default keys from Data/keys, written by keywrite, and a
# file of a few bindings.
kw=$bin/Tools/KeyFileWriter/keywrite
if [ -x "$kw" ]; then
  mkdir -p "$top/fuzz-seeds/Interface_KeyFileParse"
  "$kw" "$top/Data/keys/Zorvan Keys.txt" "$top/fuzz-seeds/Interface_KeyFileParse/default.key"
  printf '0 30 3 1\n1 -1 0 0\n155 211 48 0\n' >"$tmp/few.txt"
  "$kw" "$tmp/few.txt" "$top/fuzz-seeds/Interface_KeyFileParse/few.key"
fi

# Saved games: skirmishes of computer players on the test level, saved by the
# harness before the first turn and after some turns (a fresh start has few
# units, so the seeds stay within the fuzzers' input length).
oh=$bin/Tools/Headless/otheadless
level="$bin/game/Levels/Test Crossing (4).kdk"
if [ -x "$oh" ] && [ -f "$level" ]; then
  sg=$top/fuzz-seeds/SaveGame_SavedGameLoad
  mkdir -p "$sg"
  "$oh" --level "$level" --players 2 --ai --turns 0 --save-at 0 "$sg/start.ot1" >/dev/null
  "$oh" --level "$level" --players 2 --ai --turns 20 --save-at 20 "$sg/turn20.ot1" >/dev/null
fi

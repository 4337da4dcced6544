// Feeds arbitrary bytes to the fixed geometry records read from files: the
// packed colour and the oriented box.
#include <cstddef>
#include <cstdint>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  Z_File file;
  if (!file.OpenBlock(data, static_cast<uint32_t>(size))) return 0;
  for (;;) {
    Z_OrientedBox box;
    if (!box.Read(&file)) break;
    Z_Vector hit;
    box.IntersectRay(Z_Vector(0, 0, 0), Z_Vector(1, 0, 0), hit);
    box.IntersectSphere(Z_Vector(1, 2, 3), 1.0f);
    Z_Color colour;
    if (!colour.Read(&file)) break;
    colour.SetAlpha(colour.a);
    (void)colour.GetRGBA();
  }
  return 0;
}

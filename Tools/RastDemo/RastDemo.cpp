// RastDemo: draws fixed scenes through the renderer operation table into an
// off-screen window, writes each as a PNG and, given a folder of reference
// images, compares them (each channel within 8, at most 0.5% of the pixels
// off). Exit codes: 0 all match, 1 a mismatch or failure, 77 no display.
//
//   RastDemo --out DIR [--reference DIR]
#include "Platform/PlatDevice.h"
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatWindow.h"
#include "Tools/MaterialWriter/MatWriter.h"
#include "Tools/TextureWriter/TexWriter.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_RUT.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_VertexBuffer.h"
#include "Tools/RastDemo/CubeMesh.h"
#include "Tools/DemoImage/DemoImage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The scenes place some vertices by these numbers, such as the 319 and 239 corners in
// DrawPreTransformed, so main refuses any other size.
const uint32_t kWidth = 320, kHeight = 240;

using DemoImage::Image;
using DemoImage::PixelsOff;
using DemoImage::ReadPng;
using DemoImage::WritePng;
using DemoImage::ExactlyEqual;

// Geometry.

struct NVertex {  // 0x112: position, normal, one texture pair
    // The order must match format 0x112, because FillCube writes these structs straight into the
    // vertex buffer. Eight floats make 32 bytes, so the cube needs 1152. CubeMeshVertices reaches
    // the members by these names.
    float x, y, z, nx, ny, nz, u, v;
};
struct CVertex {  // 0x42: position, diffuse
    float x, y, z;
    uint32_t diffuse;
};
struct CSVertex {  // 0xC2: position, diffuse, specular
    float x, y, z;
    uint32_t diffuse, specular;
};
struct TLVertex {  // 0x44: screen position, reciprocal w, diffuse
    // With a reciprocal w the position is already in pixels, so the world, view and projection
    // matrices play no part.
    float x, y, z, rhw;
    uint32_t diffuse;
};

// Handed to RasterizerCreateVertexBuffer as the callback that supplies the cube's vertices. It
// computes them afresh on each run and keeps nothing, which is what allows the buffer to be filled
// again after a device reset.
void FillCube(Z_RastHandle handle, uint32_t, uint32_t)
{
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(handle));
    void* data = nullptr;
    uint32_t size = 0;
    if (Z_VertexBuffer::Lock(holder, RAST_LOCK_FILL, &data, &size) < 0 || size < 36 * sizeof(NVertex))
        return;
    CubeMeshVertices(static_cast<NVertex*>(data));
    Z_VertexBuffer::Unlock(holder);
    Z_VertexBuffer::Optimize(holder);
}

// The scene drawn into each face of the cube texture: six coloured walls
// around the centre, each shaded from its top to its bottom.
void DrawCaptureScene(uint32_t, uint32_t, uint32_t)
{
    // The picture comes from the vertex colours alone, so lighting is off. Cull mode 1 drops
    // neither winding, so the order of the walls' corners does not matter.
    RastSetLighting(0, 1);
    RastSetCullMode(1);
    RastSetDefaultMaterial();
    const float d = 5.0f;
    const uint32_t colors[6] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u, 0xFF40FFFFu, 0xFFFF40FFu};
    // Per wall: its centre axis and two in-plane axes (right, up).
    const float walls[6][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
                                  {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}};
    for (int w = 0; w < 6; ++w) {
        const float* c = walls[w][0];
        const float* r = walls[w][1];
        const float* u = walls[w][2];
        // Halves each channel with one shift; the mask removes the bit that slides in from the
        // channel above. 0xFFFF4040 becomes 0x7F7F2020, and the lambda below puts the alpha back
        // to 0xFF.
        const uint32_t top = colors[w], bottom = (colors[w] >> 1) & 0xFF7F7F7Fu;
        // Maps wall coordinates to space: a runs along r, b along u, and -1 to 1 spans the wall.
        // On the first wall at(1, 1) is (5, 5, 5), a corner it shares with its neighbours, so the
        // six walls close around the origin.
        auto at = [&](float a, float b, uint32_t color) {
            return CVertex{c[0] * d + r[0] * a * d + u[0] * b * d, c[1] * d + r[1] * a * d + u[1] * b * d,
                           c[2] * d + r[2] * a * d + u[2] * b * d, color | 0xFF000000u};
        };
        CVertex v[6] = {at(-1, 1, top), at(1, 1, top), at(1, -1, bottom), at(-1, 1, top), at(1, -1, bottom),
                        at(-1, -1, bottom)};
        RastDrawTriList(v, 2, 0x42);
        // A marker in the wall's upper right corner shows its orientation.
        CVertex m[3] = {at(0.5f, 0.9f, 0xFFFFFFFFu), at(0.9f, 0.9f, 0xFFFFFFFFu), at(0.9f, 0.5f, 0xFFFFFFFFu)};
        // The marker lies in the wall's own plane, so it has to be drawn after the wall to show on
        // it.
        RastDrawTriList(m, 1, 0x42);
    }
    // Device state outlives this callback, so cull mode 2 and lighting are set again for whatever
    // is drawn next.
    RastSetCullMode(2);
    RastSetLighting(1, 1);
}

// The resources the scenes share, filled in by main before the first Frame. The draw methods all
// take no arguments and return nothing, so that Frame can run any of them through a member
// pointer. Each one sets the state it depends on. The material pointers are borrowed from the
// pool, and nothing is released here.
struct Demo {
    Z_RastHandle cube = nullptr;
    Z_Material* cubeMaterial = nullptr;
    Z_Material* plain = nullptr;
    Z_Material* checkerMaterial = nullptr;
    Z_Material* skyMaterial = nullptr;
    uint32_t cubeTexture = 0;
    // Set by Frame just before it returns false; main prints it beside the scene's name.
    std::string failure;

    // A 4 x 4 checker at 1:1, and the same stretched over 8 x 8 pixels per texel.
    void DrawChecker()
    {
        Z_RUT2DQuad q;
        q.material = checkerMaterial;
        // Whole-pixel position and a size equal to the texture's give one texel per pixel, which
        // main's bit-for-bit comparison of this scene relies on.
        q.SetRect(10.0f, 10.0f, 4.0f, 4.0f);
        q.Draw();
        q.SetRect(40.0f, 10.0f, 32.0f, 32.0f);
        q.Draw();
        Z_RUT2DQuad::DrawRect(100.0f, 10.0f, 20.0f, 12.0f, nullptr, 0, 0xFF20C040u, 0.5f);
    }

    void DrawSky()
    {
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.2f, (float)kWidth / kHeight, 1.0f, 100.0f);
        Z_Vector eye(0, 0, 0), target(1.0f, 0.6f, 0.3f), up(0, 0, 1);
        RasterizerSetView(m, &eye, &target, &up);
        RasterizerSetWorldMatrix(Z_Matrix());
        Z_RUTSkyBox sky;
        sky.material = skyMaterial;
        // One unit more than the near distance, so the box's size follows the near plane rather
        // than being a fixed number.
        sky.SetSize(gRastPerspective.nearZ + 1.0f);
        sky.Draw();
        RastSetLighting(1, 1);
    }

    void DrawCapture()
    {
        // DrawCaptureScene is the callback, viewed from the origin, the middle of its six walls.
        // The call is made while Frame's own scene is open, between RastBeginScene and
        // RastEndScene.
        RastRenderToTexture(cubeTexture, Z_Vector(0, 0, 0), DrawCaptureScene, 0, 0, 0);
        RastCreateRenderTarget(cubeTexture);
    }

    bool Frame(Image& image, uint32_t clearColor, void (Demo::*draw)())
    {
        // The two calls short-circuit: if the clear fails, no scene is begun and there is none to
        // end.
        if (RastClear(3, Z_Color(clearColor)) < 0 || RastBeginScene() < 0) {
            failure = "cannot begin a frame";
            return false;
        }
        (this->*draw)();
        RastEndScene();
        image.width = kWidth;
        image.height = kHeight;
        // ReadPixels writes through a bare pointer, so the buffer must already hold all 320 x 240
        // pixels.
        image.argb.assign(kWidth * kHeight, 0);
        if (PlatGetDevice()->ReadPixels(image.argb.data(), kWidth, kHeight) < 0) {
            failure = "cannot read the frame";
            return false;
        }
        // Presenting comes after the read, since a back buffer's contents cannot be relied on once
        // it has been presented.
        RastPresent();
        return true;
    }

    // Looks from eye at the origin with z up. The eye must not lie on the z axis: the view
    // direction would then be parallel to up and leave no sideways axis. The world matrix is reset
    // too, so a scene that wants its own must set it after this call.
    void Camera(const Z_Vector& eye)
    {
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.2f, (float)kWidth / kHeight, 1.0f, 100.0f);
        Z_Vector target(0, 0, 0), up(0, 0, 1);
        RasterizerSetView(m, &eye, &target, &up);
        RasterizerSetWorldMatrix(Z_Matrix());
    }

    void DrawCube()
    {
        Camera(Z_Vector(3.0f, -5.0f, 3.5f));
        RastSetLighting(1, 0);
        // The cube is wound counter-clockwise seen from outside, so its far faces appear clockwise
        // on the screen, and mode 2 drops those.
        RastSetCullMode(2);
        RastSetMaterial(cubeMaterial);
        Z_Matrix world;
        world.SetRotationZ(0.5f);
        RasterizerSetWorldMatrix(world);
        // The 36 here is the cube's vertex count, whereas RastDrawTriList takes a number of
        // triangles.
        RastDrawTriListVB(static_cast<Z_VBHolder*>(RastHandleToObject(cube)), 0, 36);
        RasterizerSetWorldMatrix(Z_Matrix());
    }

    void DrawLines()
    {
        Camera(Z_Vector(0.0f, -6.0f, 4.0f));
        RastSetLighting(0, 1);
        RastSetMaterial(plain);
        CVertex v[48];
        for (int i = 0; i < 24; ++i) {
            float a = (float)i * 6.2831853f / 24.0f;
            // Every channel stays within 0 to 255, so none spills into its neighbour: cosine and
            // sine give 0 to 254, and blue falls from 255 to 25. The first line, at angle 0, is
            // 0xFFFE7FFF.
            uint32_t c = 0xFF000000u | ((uint32_t)(127 + 127 * std::cos(a)) << 16) |
                         ((uint32_t)(127 + 127 * std::sin(a)) << 8) | (uint32_t)(255 - i * 10);
            v[2 * i] = {0, 0, 0, c};
            // The outer ends take heights -1, 0 and 1 in turn, so the fan is not flat and its
            // lines run at different slopes.
            v[2 * i + 1] = {3.0f * std::cos(a), 3.0f * std::sin(a), (float)(i % 3) - 1.0f, c};
        }
        RastDrawLineList(v, 24, 0x42);
        CVertex strip[5] = {{-3, -3, 0, 0xFFFFFFFF}, {3, -3, 0, 0xFFFF0000}, {3, 3, 0, 0xFF00FF00},
                            {-3, 3, 0, 0xFF0000FF}, {-3, -3, 0, 0xFFFFFFFF}};
        // Five points make four segments; the last point repeats the first to close the square.
        RastDrawLineStrip(strip, 5, 0x42);
        RastSetLighting(1, 1);
    }

    void DrawPreTransformed()
    {
        RastSetLighting(0, 1);
        RastSetCullMode(1);
        RastSetMaterial(plain);
        TLVertex v[10];
        // Even vertices form the top edge and odd ones the bottom, two to a column. Vertices 4 and
        // 5 are column 2: x is 82, with y 60 above and 200 below. Only even vertices use i * 25,
        // so red peaks at 200 and stays within its byte.
        for (int i = 0; i < 10; ++i) {
            float x = 20.0f + 31.0f * (float)(i / 2);
            float y = (i & 1) ? 200.0f : 40.0f + 10.0f * (float)(i / 2);
            uint32_t c = (i & 1) ? 0xFF2040FFu : (0xFF000000u | ((uint32_t)(i * 25) << 16) | 0x00E000u);
            v[i] = {x, y, 0.5f, 1.0f, c};
        }
        RastDrawTriStrip(v, 10, 0x44);
        // A one-pixel frame: pixel centres sit on integer positions.
        TLVertex frame[5] = {{0, 0, 0.1f, 1, 0xFFFFFFFF}, {319, 0, 0.1f, 1, 0xFFFFFFFF}, {319, 239, 0.1f, 1, 0xFFFFFFFF},
                             {0, 239, 0.1f, 1, 0xFFFFFFFF}, {0, 0, 0.1f, 1, 0xFFFFFFFF}};
        // At depth 0.1 the frame lies in front of the strip at 0.5. Its far corner, 319, 239, is
        // the last pixel of the window.
        RastDrawLineStrip(frame, 5, 0x44);
        RastSetCullMode(2);
        RastSetLighting(1, 1);
    }

    void DrawFogGrid()
    {
        Camera(Z_Vector(0.0f, -7.0f, 5.0f));
        RastSetLighting(0, 1);
        RastSetCullMode(1);
        RastSetMaterial(plain);
        RastSetFogColor(Z_Color(0xFF3050A0u));
        RastSetFogEnable(1);
        const int n = 8;
        std::vector<CSVertex> v;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float x0 = -4.0f + i, y0 = -4.0f + j;
                uint32_t c = ((i + j) & 1) ? 0xFFE0E0E0u : 0xFF60C060u;
                // The alpha of the specular colour is the vertex's fog factor: 0xFF means no fog
                // and 0 means full fog. Squares left of x = -1 stay clear and those right of 0
                // take the fog colour. Only the column between them has both kinds of corner, so
                // the fade happens there.
                auto spec = [](float x) { return x < 0.0f ? 0xFF000000u : 0x00000000u; };
                CSVertex q[6] = {{x0, y0, 0, c, spec(x0)},         {x0 + 1, y0, 0, c, spec(x0 + 1)},
                                 {x0 + 1, y0 + 1, 0, c, spec(x0 + 1)}, {x0, y0, 0, c, spec(x0)},
                                 {x0 + 1, y0 + 1, 0, c, spec(x0 + 1)}, {x0, y0 + 1, 0, c, spec(x0)}};
                v.insert(v.end(), q, q + 6);
            }
        // 64 squares of six vertices are 384 vertices, passed as 128 triangles.
        RastDrawTriList(v.data(), (uint32_t)v.size() / 3, 0xC2);
        // Left on, fog would carry over into the scenes drawn after this one.
        RastSetFogEnable(0);
        RastSetCullMode(2);
        RastSetLighting(1, 1);
    }

    void DrawCulling()
    {
        RastSetLighting(0, 1);
        RastSetMaterial(plain);
        // Seen on the screen: clockwise (red) and counter-clockwise (green).
        TLVertex cw[3] = {{20, 30, 0.5f, 1, 0xFFFF0000}, {140, 30, 0.5f, 1, 0xFFFF0000}, {20, 110, 0.5f, 1, 0xFFFF0000}};
        TLVertex ccw[3] = {{20, 130, 0.5f, 1, 0xFF00FF00}, {20, 210, 0.5f, 1, 0xFF00FF00}, {140, 130, 0.5f, 1, 0xFF00FF00}};
        RastSetCullMode(2);  // left half: clockwise triangles go
        RastDrawTriList(cw, 1, 0x44);
        RastDrawTriList(ccw, 1, 0x44);
        // A shift of 160, half the window's width, repeats the same shapes for the other cull
        // mode. The finished picture holds only the green triangle on the left and only the red
        // one on the right.
        for (auto& p : cw) p.x += 160;
        for (auto& p : ccw) p.x += 160;
        RastSetCullMode(3);  // right half: counter-clockwise triangles go
        RastDrawTriList(cw, 1, 0x44);
        RastDrawTriList(ccw, 1, 0x44);
        RastSetCullMode(2);
        RastSetLighting(1, 1);
    }
};

// Widens the top `bits` bits of a channel back to 8 by repeating them.
uint32_t Quantise(uint32_t c, uint32_t bits)
{
    // Callers pass a shifted pixel with higher channels still above this one, so only the low 8
    // bits count.
    if (bits >= 8)
        return c & 255u;
    const uint32_t v = (c & 255u) >> (8 - bits);
    uint32_t out = 0;
    int filled = 0;
    // Copies of v are appended until at least 8 bits are filled, and the surplus is cut from the
    // bottom. With 5 bits, 0x9A gives v = 19, two copies make the ten bits 627, and dropping two
    // leaves 0x9C. Full scale stays 255 and zero stays 0. bits must be at least 1, or filled would
    // never grow.
    while (filled < 8) {
        out = (out << bits) | v;
        filled += (int)bits;
    }
    return (out >> (filled - 8)) & 255u;
}

uint32_t Width(uint32_t mask)
{
    uint32_t n = 0;
    // Each step clears the lowest set bit, so the steps equal the number of set bits: 0xF800 gives
    // 5.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// Pixels here hold red in the top byte and alpha in the lowest, which comes out as 0 because alpha
// is not compared. At widths 5, 6, 5 the pixel 0x12345678 becomes 0x10345200.
uint32_t QuantiseRgb(uint32_t p, uint32_t r, uint32_t g, uint32_t b)
{
    return (Quantise(p >> 24, r) << 24) | (Quantise(p >> 16, g) << 16) | (Quantise(p >> 8, b) << 8);
}

// Texture files of every layout drawn at 1:1 with the screen quad and read
// back through Z_TextureRef::Grab: the texels must be exact after the
// surface format's quantisation. Returns the number of mismatches.
int CheckTexelsThroughGrab(const std::string& dir)
{
    const uint32_t image[16] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu, 0x12345678u, 0x9ABCDEF0u,
                                0x80808080u, 0x7F7F7F7Fu, 0x01020304u, 0xFEFDFCFBu, 0x10F0307Fu, 0xC0C0C0C0u,
                                0x336699CCu, 0x6699CC33u, 0x99CC3366u, 0xCC336699u};
    struct File {
        std::string name;
        std::vector<uint8_t> bytes;
        uint32_t storedR, storedG, storedB;  // channel widths of the file's pixels
        const uint32_t* exact;               // expected texels given outright (DXT)
        bool shifted = false;                // 16-bit TGA: channels read as (c >> 3) << 3
    };
    // One row of expected colours, used for all four rows through i % 4. The last two are the
    // blends of red and blue by thirds: 0xAA is two thirds of 255 and 0x55 one third. DXT5 shares
    // the table, since only its alpha is coded differently.
    static const uint32_t kDxt1[4] = {0xFF000000u, 0x0000FF00u, 0xAA005500u, 0x5500AA00u};
    std::vector<File> files;
    for (uint32_t bits : {16u, 24u, 32u})
        for (bool top : {false, true}) {
            // The reader shifts 16-bit channels up without filling the low bits.
            File f{"grab" + std::to_string(bits) + (top ? "t" : "b") + ".tga", {}, 8, 8, 8, nullptr, bits == 16};
            TgaEncode(image, 4, 4, bits, top, f.bytes);
            files.push_back(f);
        }
    const struct {
        DdsLayout layout;
        const char* name;
        uint32_t r, g, b;
    } layouts[] = {{DdsLayout::ARGB8888, "argb8888", 8, 8, 8}, {DdsLayout::XRGB8888, "xrgb8888", 8, 8, 8},
                   {DdsLayout::RGB888, "rgb888", 8, 8, 8},     {DdsLayout::RGB565, "rgb565", 5, 6, 5},
                   {DdsLayout::ARGB1555, "argb1555", 5, 5, 5}, {DdsLayout::ARGB4444, "argb4444", 4, 4, 4}};
    for (auto& l : layouts) {
        File f{std::string("grab_") + l.name + ".dds", {}, l.r, l.g, l.b, nullptr};
        DdsEncode(image, 4, 4, l.layout, f.bytes);
        files.push_back(f);
    }
    const std::vector<uint8_t> block1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    const std::vector<uint8_t> block5 = {255,  0,    0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,
                                         0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    File d1{"grab_dxt1.dds", {}, 8, 8, 8, kDxt1}, d5{"grab_dxt5.dds", {}, 8, 8, 8, kDxt1};
    DdsWrapBlocks(PLAT_FOURCC_DXT1, 4, 4, block1, d1.bytes);
    DdsWrapBlocks(PLAT_FOURCC_DXT5, 4, 4, block5, d5.bytes);
    files.push_back(d1);
    files.push_back(d5);

    int failures = 0;
    Z_RastHandle matHandle = Z_MaterialPool::FindOrLoad(Z_String("grab_quad"), nullptr, 1);
    Z_Material* material = static_cast<Z_Material*>(RastHandleToObject(matHandle));
    Z_TextureRef grab;
    if (!material || !grab.Create(Z_String("grabbed"), 4, 0)) {
        fprintf(stderr, "RastDemo: grab set-up failed\n");
        return 1;
    }
    for (auto& f : files) {
        // A file that cannot be written or loaded counts as one failure and the loop moves on, so
        // the other layouts are still checked.
        if (!TexWriteFile(dir + "/" + f.name, f.bytes)) {
            ++failures;
            continue;
        }
        // The bare name is enough because main has already pointed gTextureFolder at this folder.
        const uint32_t texture = Z_TextureMgr::LoadTexture(Z_String(f.name.c_str()), 0);
        Z_RastTexture* t = Z_TextureMgr::GetTexture(texture);
        if (!t || !t->surface) {
            fprintf(stderr, "RastDemo: %s did not load\n", f.name.c_str());
            ++failures;
            continue;
        }
        // The expected values depend on the format the surface really got, which need not be the
        // file's. This is a reference into the texture, so it may be read only until the release
        // at the end of the loop.
        const PlatPixelFormat& sf = t->surface->format;
        material->SetTexture(texture);
        RastClear(3, Z_Color(0xFF000000u));
        RastBeginScene();
        Z_RUT2DQuad q;
        q.material = material;
        q.SetRect(0.0f, 0.0f, 4.0f, 4.0f);
        q.Draw();
        RastEndScene();
        Z_RastRect rect{0, 0, 4, 4};
        // The grab follows RastEndScene, when the quad's drawing is complete, and copies the same
        // 4 x 4 pixels the quad covered.
        grab.Grab(&rect);
        int bad = 0;
        for (int i = 0; i < 16; ++i) {
            uint32_t want;
            if (f.exact) {
                // The table already holds decoded colours, so only the loss in the surface remains
                // to be applied.
                want = QuantiseRgb(f.exact[i % 4], Width(sf.rMask), Width(sf.gMask), Width(sf.bMask));
            } else {
                // Two losses in sequence: first that of the file's own pixels, then that of the
                // surface. The 16-bit TGA needs the mask instead of width 5, because Quantise
                // would fill the low bits: 0xFF must become 0xF8 here, not 0xFF.
                want = QuantiseRgb(f.shifted ? image[i] & 0xF8F8F800u : image[i], f.storedR, f.storedG, f.storedB);
                want = QuantiseRgb(want, Width(sf.rMask), Width(sf.gMask), Width(sf.bMask));
            }
            const uint32_t got = grab.GetPixels()[i] & 0xFFFFFF00u;
            // bad grows only on a mismatch, and the message appears only for the first one, so a
            // wholly wrong file prints one line rather than sixteen.
            if (got != want && bad++ == 0)
                fprintf(stderr, "RastDemo: %s texel %d: 0x%08x, expected 0x%08x\n", f.name.c_str(), i, got, want);
        }
        printf("texels %s (%u-bit surface): %s\n", f.name.c_str(), sf.bitCount, bad ? "MISMATCH" : "exact");
        failures += bad ? 1 : 0;
        // The material lets go of the texture before it is released, so it is not left holding a
        // number that is no longer valid.
        material->SetTexture(0);
        Z_TextureMgr::ReleaseTexture(texture);
    }
    Z_MaterialPool::Release(matHandle);
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    DemoImage::Args args;
    args.width = kWidth;
    args.height = kHeight;
    const int parsed = DemoImage::ParseArgs("RastDemo", argc, argv, args);
    // A result of 0 or more is an exit code to end with; a negative one means carry on. OpenWindow
    // below follows the same convention.
    if (parsed >= 0)
        return parsed;
    if (args.width != kWidth || args.height != kHeight) {
        fprintf(stderr, "RastDemo: draws at %ux%u only\n", kWidth, kHeight);
        return 2;
    }
    const std::string& outDir = args.outDir;
    const std::string& refDir = args.reference;
    PlatWindow* window = nullptr;
    if (const int opened = DemoImage::OpenWindow("RastDemo", kWidth, kHeight, window); opened >= 0)
        return opened;

    // The cube's material comes from a generated ".mat" file.
    const DemoImage::ScratchFolder folder("RastDemo", "/tmp/rastdemo.XXXXXX");
    const std::string& matDir = folder.Path();
    MatDescription md;
    md.version = 6;
    md.name = "demo_cube.mat";
    md.diffuse = 0xFFE08030u;
    md.ambient = 0xFF503018u;
    md.emissive = 0xFF000000u;
    md.diffuseSource = 0;
    md.ambientSource = 0;
    md.stageMask = 1;
    md.stages[0] = {MAT_TEXTURED0_COLOR, MAT_TEXTURED0_ALPHA, "checker.tga"};
    // The texture named by the material: an 8 x 8 checker board.
    uint32_t checker[64];
    // White where column and row differ in parity: i = 1 is column 1, row 0 and is white, while i
    // = 9 is column 1, row 1 and takes the other colour.
    for (int i = 0; i < 64; ++i)
        checker[i] = (((i & 7) ^ (i >> 3)) & 1) ? 0xFFFFFFFFu : 0x8090A0FFu;
    std::vector<uint8_t> tga;
    // The empty path is tested first, so a failed scratch folder never leads to writing in the
    // root directory.
    if (matDir.empty() || !MatWriteFile(md, matDir + "/demo_cube.mat") || !TgaEncode(checker, 8, 8, 32, true, tga) ||
        !TexWriteFile(matDir + "/checker.tga", tga)) {
        fprintf(stderr, "RastDemo: cannot write the material file\n");
        return 1;
    }

    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&kWidth, &kHeight);
    int32_t r = RasterizerInit(1, &settings, window);
    if (r != 0) {
        fprintf(stderr, "RastDemo: RasterizerInit failed (0x%08x)\n", (unsigned)r);
        return 1;
    }
    // Both folders must be set before the first FindOrLoad or LoadTexture below, which look up the
    // generated files by bare name.
    gMaterialFolder = matDir.c_str();
    gTextureFolder = matDir.c_str();
    Demo demo;
    demo.cubeMaterial = static_cast<Z_Material*>(
        RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("demo_cube"), nullptr, 0)));
    demo.plain = static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("plain"), nullptr, 0)));
    demo.cube = RasterizerCreateVertexBuffer(Z_String("cube"), 0x112, 36, 0, FillCube, 0, 0);
    // The checker drawn at 1:1 and the sky cube's picture.
    {
        // Every row pairs white with a colour of its own, so a picture with its rows swapped or
        // flipped cannot pass for the right one.
        const uint32_t checker4[16] = {0xFFFFFFFFu, 0x203040FFu, 0xFFFFFFFFu, 0x203040FFu, 0xC02020FFu, 0xFFFFFFFFu,
                                       0xC02020FFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x20A020FFu, 0xFFFFFFFFu, 0x20A020FFu,
                                       0x2020C0FFu, 0xFFFFFFFFu, 0x2020C0FFu, 0xFFFFFFFFu};
        uint32_t skyImage[16 * 16];
        // Red and green rise from row to row and blue falls from column to column. The extremes
        // are 220, 210 and 140, so no channel overflows its byte.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                skyImage[y * 16 + x] = ((uint32_t)(40 + 12 * y) << 24) | ((uint32_t)(60 + 10 * y) << 16) |
                                       ((uint32_t)(200 - 4 * x) << 8) | 0xFFu;
        std::vector<uint8_t> bytes;
        if (!TgaEncode(checker4, 4, 4, 32, false, bytes) || !TexWriteFile(matDir + "/checker4.tga", bytes) ||
            !TgaEncode(skyImage, 16, 16, 24, true, bytes) || !TexWriteFile(matDir + "/sky.tga", bytes)) {
            fprintf(stderr, "RastDemo: cannot write the textures\n");
            return 1;
        }
        demo.checkerMaterial = static_cast<Z_Material*>(
            RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("checker_quad"), nullptr, 1)));
        demo.skyMaterial =
            static_cast<Z_Material*>(RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String("sky"), nullptr, 1)));
        const uint32_t checkerTexture = Z_TextureMgr::LoadTexture(Z_String("checker4.tga"), 0);
        const uint32_t skyTexture = Z_TextureMgr::LoadTexture(Z_String("sky.tga"), 0);
        // A texture number of 0 means failure. The callback texture is requested last, only if the
        // rest succeeded, and its number goes to demo.cubeTexture for DrawCapture.
        if (!demo.checkerMaterial || !demo.skyMaterial || !checkerTexture || !skyTexture ||
            !RastLoadTextureCallback(&demo.cubeTexture, Z_String("capture"))) {
            fprintf(stderr, "RastDemo: texture set-up failed\n");
            return 1;
        }
        demo.checkerMaterial->SetTexture(checkerTexture);
        // Point sampling: the stretched copy shows whole texels.
        uint32_t& word = demo.checkerMaterial->stages[0].colorWord;
        // Bits 22 to 25 are cleared before the OR, so they end as 0101 whatever the material had
        // there, and the other bits keep their values.
        word = (word & ~(0xFu << 22)) | (1u << 22) | (1u << 24);
        demo.skyMaterial->SetTexture(skyTexture);
    }
    // A non-null material is not proof enough: the name and stage mask are compared with what was
    // written to demo_cube.mat, to show that the file's own material was loaded.
    if (!demo.cubeMaterial || !demo.plain || !demo.cube || !(demo.cubeMaterial->name == Z_String("demo_cube.mat")) ||
        demo.cubeMaterial->stageMask != 1) {
        fprintf(stderr, "RastDemo: set-up failed\n");
        return 1;
    }
    // These lights matter to the cube scene. The ambient 0.3 keeps faces turned from the sun from
    // going black, and the sun's vector runs roughly from that scene's camera towards the origin.
    Z_RastHandle ambient = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(ambient))->SetAmbient(Z_Color(0.3f, 0.3f, 0.3f, 1.0f), 1.0f);
    Z_LightMgr::EnableLight(ambient, 1);
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(sun))
        ->SetDirectional(Z_Color(1.0f, 1.0f, 1.0f, 1.0f), Z_Vector(-0.4f, 0.7f, -0.6f));
    Z_LightMgr::EnableLight(sun, 1);

    // The cube must stay first, because the reset check compares against images[0]. The names do
    // work too: they become the PNG file names, and "checker" selects the exact comparison.
    struct Scene {
        const char* name;
        uint32_t clear;
        void (Demo::*draw)();
    } scenes[] = {{"cube", 0xFF202028u, &Demo::DrawCube},
                  {"lines", 0xFF000000u, &Demo::DrawLines},
                  {"pretransformed", 0xFF101010u, &Demo::DrawPreTransformed},
                  {"fog", 0xFF000000u, &Demo::DrawFogGrid},
                  {"culling", 0xFF000000u, &Demo::DrawCulling},
                  {"checker", 0xFF000000u, &Demo::DrawChecker},
                  {"sky", 0xFF000000u, &Demo::DrawSky},
                  {"capture", 0xFF101010u, &Demo::DrawCapture}};

    int failures = 0;
    std::vector<std::pair<std::string, Image>> images;
    for (auto& s : scenes) {
        Image image;
        if (!demo.Frame(image, s.clear, s.draw)) {
            fprintf(stderr, "RastDemo: %s: %s\n", s.name, demo.failure.c_str());
            return 1;
        }
        images.emplace_back(s.name, image);
    }

    // Runs once the scene images are held in memory, so its own clears and draws cannot affect
    // them.
    failures += CheckTexelsThroughGrab(matDir);

    // After a device reset the cube's vertex buffer is refilled by its
    // callback: the frame must not change.
    Z_RastRect rect{0, 0, (int32_t)kWidth, (int32_t)kHeight};
    r = RastResetDevice(&rect);
    if (r != 0) {
        fprintf(stderr, "RastDemo: RastResetDevice failed (0x%08x)\n", (unsigned)r);
        return 1;
    }
    Image afterReset;
    if (!demo.Frame(afterReset, 0xFF202028u, &Demo::DrawCube)) {
        fprintf(stderr, "RastDemo: cube after reset: %s\n", demo.failure.c_str());
        return 1;
    }
    // No pixel may be off here, unlike the small share allowed against reference images: both
    // frames come from the same device and the same vertices.
    if (PixelsOff(images[0].second, afterReset) != 0) {
        fprintf(stderr, "RastDemo: the cube differs after the device reset (%u pixels)\n",
                PixelsOff(images[0].second, afterReset));
        ++failures;
    }
    images.emplace_back("cube_after_reset", afterReset);

    for (auto& [name, image] : images) {
        std::string path = outDir + "/" + name + ".png";
        if (!WritePng(path, image)) {
            fprintf(stderr, "RastDemo: cannot write %s\n", path.c_str());
            return 1;
        }
        // Without a reference folder the images are only written, and the exit code rests on the
        // texel and reset checks.
        if (refDir.empty())
            continue;
        // The frame after the reset is held against the plain cube's reference, so it needs no
        // file of its own.
        std::string refName = name == "cube_after_reset" ? "cube" : name;
        Image ref;
        if (!ReadPng(refDir + "/" + refName + ".png", ref)) {
            fprintf(stderr, "RastDemo: no reference image %s.png\n", refName.c_str());
            ++failures;
            continue;
        }
        // Half a percent of 76,800 pixels allows 384 off. The checker ignores this count when
        // judged, so it can print 0 pixels off and still be a mismatch.
        uint32_t off = PixelsOff(image, ref);
        // The checker at 1:1 must match to the last bit.
        bool ok = name == "checker" ? ExactlyEqual(image, ref) : DemoImage::FewEnoughOff(off, image, 0.005);
        printf("%s: %u pixels off: %s\n", name.c_str(), off, ok ? "ok" : "MISMATCH");
        if (!ok)
            ++failures;
    }

    // The renderer goes first, while the window it draws into still exists.
    RasterizerShutdown();
    PlatWindowDestroy(window);
    return failures ? 1 : 0;
}

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its exact name, hence the C linkage. Each line of
    // the text is one rule, and this one ignores leaks whose call stack passes through that
    // library.
    return "leak:libdbus-1.so\n";
}

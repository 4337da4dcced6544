/*
 * Holds a material's colours, colour sources and eight texture stages, filled by the setters or
 * from a ".mat" image. Load passes the file's bytes to LoadFromMemory, which resets the material,
 * reads a version number and then reads that version's fields through MatReader. Each stage packs
 * its settings into a colour word and an alpha word, and stageMask has one bit for each stage in
 * use. Textures loaded from an image are owned and go back to the texture manager in Reset, while
 * handles given to the setters stay the caller's.
 */
#include "Z_Rasterizer/Z_Material.h"

#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/Z_RastFile.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <cstring>
#include <vector>

namespace {

const uint32_t kTextureFlags = 0x400;  // write-once

// Bounds-checked little-endian reads over a ".mat" image.
class MatReader {
public:
    // pos_ never passes size_, so the unsigned size_ - pos_ in the checks below cannot wrap.
    MatReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    bool U32(uint32_t& v)
    {
        if (size_ - pos_ < 4)
            return fail();
        v = (uint32_t)data_[pos_] | ((uint32_t)data_[pos_ + 1] << 8) | ((uint32_t)data_[pos_ + 2] << 16) |
            ((uint32_t)data_[pos_ + 3] << 24);
        pos_ += 4;
        return true;
    }
    bool F32(float& f)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        memcpy(&f, &v, 4);
        return true;
    }
    bool Color(Z_Color& c)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        c.SetARGB(v);
        return true;
    }
    // The string record: u8 narrow flag, u32 length counting the terminator,
    // then the characters (bytes when narrow, UTF-16 units otherwise).
    bool String(Z_String& s)
    {
        if (size_ - pos_ < 1)
            return fail();
        uint8_t narrow = data_[pos_++];
        uint32_t length;
        if (!U32(length))
            return false;
        if (length == 0) {
            s.Empty();
            return true;
        }
        // This test has to come before the length is doubled: 0x80000001 * 2 would wrap to 2 and
        // pass the size check.
        if (length > MAT_MAX_STRING)
            return fail();
        uint32_t bytes = narrow ? length : length * 2;
        if (size_ - pos_ < bytes)
            return fail();
        if (narrow) {
            std::vector<char> text(data_ + pos_, data_ + pos_ + length);
            text.push_back(0);
            s.Assign(text.data());
        } else {
            std::vector<char16_t> text(length + 1, 0);
            for (uint32_t i = 0; i < length; ++i)
                text[i] = (char16_t)(data_[pos_ + 2 * i] | (data_[pos_ + 2 * i + 1] << 8));
            s.Assign(text.data());
        }
        pos_ += bytes;
        return true;
    }

private:
    bool fail()
    {
        // Jumping to the end makes later reads fail too, so nothing is read from a wrong position
        // after a bad field.
        pos_ = size_;
        return false;
    }
    const uint8_t* data_;
    uint32_t size_;
    uint32_t pos_ = 0;
};

}  // namespace

Z_Material::Z_Material()
{
    // Reset releases as many owned textures as this count says, so it must be zero before the
    // first call.
    ownedCount = 0;
    for (auto& s : stages)
        s = {0, 0, 0};
    name.Empty();
    Reset();
}

Z_Material::~Z_Material()
{
    name.Empty();
    Reset();
}

// Leaves name alone. LoadFromMemory sets the name only after a full read, so a failed load keeps
// the old name beside the default values.
void Z_Material::Reset()
{
    changed = 1;
    ambientSource = 1;
    diffuseSource = 1;
    emissiveSource = 0;
    specularSource = 2;
    ambient = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    diffuse = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    emissive = Z_Color(0.0f, 0.0f, 0.0f, 1.0f);
    specular = Z_Color(0.0f, 0.0f, 0.0f, 0.0f);
    power = 0.0f;
    textureFactor = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    ClearStages();
    // Textures loaded for this material go back to the texture manager.
    const uint32_t count = ownedCount;
    ownedCount = 0;
    for (uint32_t i = 0; i < count && i < 9; ++i)
        Z_TextureMgr::ReleaseTexture(owned[i]);
}

void Z_Material::ClearStages()
{
    stageMask = 0;
    for (uint32_t n = 0; n < 8; ++n)
        stages[n] = {0, MAT_UNTEXTURED_COLOR, MatUntexturedAlpha(n)};
}

// A handle the manager does not know, or any handle while it is not running, empties the stage.
// Otherwise the stage's bit is set, so stage 2 adds 4 to the mask. The colour and alpha words are
// left to the caller.
void Z_Material::SetStageTextureHandle(uint32_t texture, uint32_t stage)
{
    if (stage > 7)
        return;
    if (Z_TextureMgr::IsRunning() && texture != 0 && Z_TextureMgr::GetTexture(texture)) {
        stages[stage].texture = texture;
        stageMask |= 1u << stage;
    } else {
        stages[stage].texture = 0;
        stageMask &= ~(1u << stage);
    }
    changed = 1;
}

void Z_Material::SetTexture(uint32_t texture)
{
    SetStageTextureHandle(texture, 0);
    if (texture) {
        stages[0].colorWord = MAT_TEXTURED0_COLOR;
        stages[0].alphaWord = MAT_TEXTURED0_ALPHA;
    } else {
        stages[0].colorWord = MAT_UNTEXTURED_COLOR;
        stages[0].alphaWord = MatUntexturedAlpha(0);
        if (RastSetDefaultMaterial)
            RastSetDefaultMaterial();
    }
    changed = 1;
}

int Z_Material::SetStageTexture(uint32_t stage, uint32_t texture)
{
    // Zero counts as success and changes nothing, so it does not clear a stage. It is tested
    // before the stage number.
    if (texture == 0)
        return 1;
    if (stage > 7)
        return 0;
    SetStageTextureHandle(texture, stage);
    stages[stage].colorWord = gVoodooCard ? MAT_EXTRA_VOODOO_COLOR : MAT_EXTRA_COLOR;
    stages[stage].alphaWord = MatExtraAlpha(stage);
    changed = 1;
    return 1;
}

void Z_Material::SetTwoTextures(uint32_t first, uint32_t second)
{
    // Op and argument fields: colour word bits 0-21, alpha word bits 0-9 and 12-15.
    auto setWords = [this](uint32_t stage, uint32_t colorOp, uint32_t colorArg1, uint32_t colorArg2, uint32_t alphaOp,
                           uint32_t alphaArg1, uint32_t alphaArg2, uint32_t set) {
        uint32_t& c = stages[stage].colorWord;
        uint32_t& a = stages[stage].alphaWord;
        // Clearing only bits 0 to 21 keeps the filter and address bits that LoadFromMemory puts
        // above them. Arguments are not cut to width, so each must fit its field: colorOp has five
        // bits before alphaOp begins.
        c = (c & ~0x3FFFFFu) | colorOp | (alphaOp << 5) | (colorArg1 << 10) | (colorArg2 << 16);
        a = (a & ~0xF3FFu) | alphaArg1 | (alphaArg2 << 5) | (set << 12);
    };
    if (first && second) {
        SetStageTextureHandle(second, 0);
        SetStageTextureHandle(first, 1);
        // This path uses three stages: stage 0 passes the second texture through, stage 1
        // multiplies it by the first, and stage 2 multiplies the result by the diffuse colour.
        // Stage 2 is given no texture here, so its mask bit is set by hand. The other path brings
        // in diffuse at stage 0 and needs two stages.
        if (gVoodooCard) {
            setWords(0, PLAT_TOP_SELECTARG1, PLAT_TA_TEXTURE, PLAT_TA_CURRENT, PLAT_TOP_DISABLE, PLAT_TA_TEXTURE,
                     PLAT_TA_CURRENT, 0);
            setWords(1, PLAT_TOP_MODULATE, PLAT_TA_TEXTURE, PLAT_TA_CURRENT, PLAT_TOP_MODULATE, PLAT_TA_TEXTURE,
                     PLAT_TA_CURRENT, 0);
            setWords(2, PLAT_TOP_MODULATE, PLAT_TA_CURRENT, PLAT_TA_DIFFUSE, PLAT_TOP_MODULATE, PLAT_TA_CURRENT,
                     PLAT_TA_DIFFUSE, 0);
            stageMask |= 4u;
        } else {
            setWords(0, PLAT_TOP_MODULATE, PLAT_TA_TEXTURE, PLAT_TA_DIFFUSE, PLAT_TOP_SELECTARG2, PLAT_TA_TEXTURE,
                     PLAT_TA_DIFFUSE, 0);
            setWords(1, PLAT_TOP_MODULATE, PLAT_TA_TEXTURE, PLAT_TA_CURRENT, PLAT_TOP_MODULATE, PLAT_TA_TEXTURE,
                     PLAT_TA_CURRENT, 0);
        }
    } else if (!second) {
        if (first)
            SetStageTextureHandle(first, 0);
        textureFactor = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        textureFactor = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    changed = 1;
}

// Compares all eight stages, even those outside stageMask, and the colours in packed form. The
// changed flag and the owned textures play no part.
int Z_Material::IsEqual(const Z_Material& o) const
{
    if (!(name == o.name))
        return 0;
    if (stageMask != o.stageMask)
        return 0;
    for (int i = 0; i < 8; ++i)
        if (stages[i].texture != o.stages[i].texture || stages[i].colorWord != o.stages[i].colorWord ||
            stages[i].alphaWord != o.stages[i].alphaWord)
            return 0;
    if (diffuseSource != o.diffuseSource || ambientSource != o.ambientSource || specularSource != o.specularSource ||
        emissiveSource != o.emissiveSource)
        return 0;
    if (textureFactor.packed != o.textureFactor.packed || diffuse.packed != o.diffuse.packed ||
        ambient.packed != o.ambient.packed || specular.packed != o.specular.packed ||
        emissive.packed != o.emissive.packed)
        return 0;
    return power == o.power ? 1 : 0;
}

// Returns 1 on success and 0 for an image cut short, including one of 1 to 3 bytes. An unknown
// version such as 3 reads no further and returns 1 with the defaults and the old name.
int Z_Material::LoadFromMemory(const uint8_t* data, uint32_t size)
{
    Reset();
    MatReader r(data, size);
    uint32_t version = 0;
    if (!r.U32(version))
        return size == 0 ? 1 : 0;  // an empty file reads as version 0: the defaults
    // Textures taken while reading belong to the material.
    auto loadTexture = [&](const Z_String& textureName) {
        uint32_t handle = Z_TextureMgr::LoadTexture(textureName, kTextureFlags);
        // Reset has emptied the list and one load takes at most eight textures, one for each
        // stage, so nine slots are enough.
        if (handle && ownedCount < 9)
            owned[ownedCount++] = handle;
        return handle;
    };
    Z_String fileName;
    bool ok = true;
    if (version == 1 || version == 2 || version == 4) {
        uint32_t minFilter = 0, magFilter = 0, flags = 0;
        ok = r.String(fileName) && r.Color(diffuse) && r.Color(ambient) && r.Color(specular) && r.Color(emissive) &&
             r.F32(power) && r.U32(minFilter) && r.U32(magFilter) && r.U32(flags);
        if (ok) {
            specular = Z_Color(0.0f, 0.0f, 0.0f, 0.0f);
            power = 0.0f;
            if (flags & 1) {
                Z_String textureName;
                ok = r.String(textureName);
                if (ok)
                    SetTexture(loadTexture(textureName));
            }
        }
        // This must follow SetTexture, which overwrites the whole colour word of stage 0. A
        // minFilter of 2 and a magFilter of 1 give 0x1800000, and bit 26 brings that to 0x5800000.
        if (ok) {
            // Filter fields hold 0..3; wider values are cut to their field.
            for (auto& s : stages)
                s.colorWord = (s.colorWord & ~(0x3Fu << 22)) | ((minFilter & 3) << 22) | ((magFilter & 3) << 24) |
                              (1u << 26);
        }
        if (ok && (version == 2 || version == 4)) {
            // The address goes into bits 28 to 30, so 3 becomes 0x30000000. The second word is
            // read only to reach the fields that version 4 has after it.
            uint32_t address = 0, ignored = 0;
            ok = r.U32(address) && r.U32(ignored);
            if (ok)
                for (auto& s : stages)
                    s.colorWord = (s.colorWord & ~(7u << 28)) | ((address & 7) << 28);
        }
        if (ok && version == 4)
            ok = r.U32(diffuseSource) && r.U32(ambientSource) && r.U32(specularSource) && r.U32(emissiveSource);
    } else if (version == 5 || version == 6) {
        ok = r.String(fileName);
        if (ok && version == 6)
            ok = r.Color(textureFactor);
        ok = ok && r.Color(diffuse) && r.Color(ambient) && r.Color(specular) && r.Color(emissive) && r.F32(power) &&
             r.U32(diffuseSource) && r.U32(ambientSource) && r.U32(specularSource) && r.U32(emissiveSource);
        uint32_t mask = 0;
        ok = ok && r.U32(mask);
        if (ok)
            stageMask = mask;
        // Each stage has its two words in the image, but a texture name follows only where the
        // mask bit is set: mask 5 gives names for stages 0 and 2. SetStageTextureHandle clears the
        // bit again if the texture did not load.
        for (uint32_t n = 0; ok && n < 8; ++n) {
            ok = r.U32(stages[n].colorWord) && r.U32(stages[n].alphaWord);
            if (ok && (mask & (1u << n))) {
                Z_String textureName;
                ok = r.String(textureName);
                if (ok)
                    SetStageTextureHandle(loadTexture(textureName), n);
            }
        }
    }
    if (!ok) {
        // A record cut short leaves nothing of it behind.
        Reset();
        return 0;
    }
    if (version == 1 || version == 2 || version == 4 || version == 5 || version == 6)
        name = fileName;
    changed = 1;
    return 1;
}

// A file that cannot be read and an image cut short both end in the default values, and the caller
// is not told.
void Z_Material::Load(const Z_String& path)
{
    std::vector<uint8_t> bytes;
    if (!RastReadWholeFile(path, bytes, MAT_MAX_FILE_SIZE)) {
        Reset();
        return;
    }
    LoadFromMemory(bytes.data(), (uint32_t)bytes.size());
}

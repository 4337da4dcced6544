/*
 * Turns a model's top file into the lists of a descriptor and answers bounds-checked lookups on
 * them. Each load clears the descriptor, opens a Z_File over disk, archive or memory data and
 * passes it to Read. Read settles the version, lets ReadBody fill the lists in file order, then
 * has Validate check the indices and offsets that point from one list into another. A failed load
 * clears the descriptor again, so its lists are either complete or empty. Effect templates are
 * fetched during the parse through one shared loader.
 */
#include "models/ModelDescriptor.h"

#include <new>

#include "models/AnimationData.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

using namespace ModelFormat;

namespace {

// Consulted only while a file is parsed, so it must be set first: a descriptor loaded earlier
// keeps 0 for its effects.
ModelEffectLoader g_EffectLoader = nullptr;

// Reads count default records one after the other; the count is checked
// against the bytes left first (each record takes at least minBytes).
template <class T>
bool ReadRecords(Z_File& file, std::vector<T>& list, uint32_t count, uint32_t minBytes)
{
    if (!ModelCountFits(file, count, minBytes))
        return false;
    // Emptying first makes resize build every record afresh; resize alone would keep old elements
    // and their contents.
    list.clear();
    list.resize(count);
    for (T& r : list) {
        if (!r.Read(file))
            return false;
    }
    return true;
}

}  // namespace

void ModelSetEffectLoader(ModelEffectLoader loader)
{
    g_EffectLoader = loader;
}

int TextureSet::Read(Z_File& file)
{
    uint32_t head[3];
    if (!ModelReadU32s(file, head, 3) || head[0] != kTextureSetVersion)
        return 0;
    version = head[0];
    if (!ModelReadArray(file, ids, head[1]) || !ModelCountFits(file, head[2], kMinStringBytes))
        return 0;
    names.clear();
    names.resize(head[2]);
    for (Z_String& n : names) {
        if (!ModelReadString(file, n))
            return 0;
    }
    return 1;
}

int ModelDescriptor::Load(const Z_String& file, void* buffer, uint32_t capacity, uint32_t loadOptionalTables)
{
    return Open(file, buffer, capacity, loadOptionalTables, false, nullptr);
}

int ModelDescriptor::LoadFromArchive(const Z_String& file, Z_MountHandle archive, void* buffer, uint32_t capacity,
                                     uint32_t loadOptionalTables)
{
    // The flag stays true even with an empty handle, which here means disk only, whereas Load also
    // searches the mounted archives.
    return Open(file, buffer, capacity, loadOptionalTables, true, archive);
}

int ModelDescriptor::LoadFromMemory(const void* data, uint32_t size, uint32_t loadOptionalTables)
{
    Clear();
    Z_File file;
    if (!file.OpenBlock(data, size) || !Read(file, loadOptionalTables)) {
        Clear();
        return 0;
    }
    return 1;
}

int ModelDescriptor::Open(const Z_String& file, void* buffer, uint32_t capacity, uint32_t loadOptionalTables,
                          bool inArchive, Z_MountHandle archive)
{
    Clear();
    Z_File f;
    if (!ModelOpenFile(f, file, buffer, capacity, inArchive, archive) || !Read(f, loadOptionalTables) ||
        (inArchive && !f.Close())) {
        Clear();
        return 0;
    }
    fileName = file;
    return 1;
}

void ModelDescriptor::Clear()
{
    version = 0;
    stringTable.Free();
    idList = {};
    for (uint32_t& w : header)
        w = 0;
    states = {};
    animationData = {};
    variants = {};
    textureSets = {};
    children = {};
    effects = {};
    effectTemplates = {};
    points.Free();
    commandBlock = {};
    variantMap = {};
    markers = {};
    events = {};
}

int ModelDescriptor::Read(Z_File& file, uint32_t loadOptionalTables)
{
    uint32_t v = 0;
    if (!ModelReadU32(file, v) ||
        (v != kDescriptorVersion300 && v != kDescriptorVersion301 && v != kDescriptorVersion302))
        return 0;
    // ReadBody picks the header length and the effect list by this, so it is set before the call.
    version = v;
    bool ok = false;
    // A count that fits the file can still ask for too much memory, as a record may be larger in
    // memory than its minimum size in the file.
    try {
        ok = ReadBody(file, loadOptionalTables) && Validate();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        Clear();
        return 0;
    }
    return 1;
}

int ModelDescriptor::ReadBody(Z_File& file, uint32_t loadOptionalTables)
{
    if (!ModelReadU32(file, animationGroup) || !ModelReadString(file, name))
        return 0;

    // The optional string table and id list: read, or skipped by size.
    uint32_t n = 0;
    if (!ModelReadU32(file, n) || !ModelCountFits(file, n, 1))
        return 0;
    if (loadOptionalTables) {
        std::vector<uint8_t> block;
        // A size of 0 is a descriptor without a string table.
        if (!ModelReadArray(file, block, n) || (n != 0 && !stringTable.LoadFromBlock(block.data(), n)))
            return 0;
    } else if (!file.Skip(n)) {
        return 0;
    }
    uint32_t m = 0;
    if (!ModelReadU32(file, m) || !ModelCountFits(file, m, 4))
        return 0;
    // The skip widens m before multiplying by 4: in 32 bits 0x40000000 * 4 would wrap to 0.
    if (loadOptionalTables) {
        if (!ModelReadArray(file, idList, m))
            return 0;
    } else if (!file.Skip(static_cast<int64_t>(m) * 4)) {
        return 0;
    }

    // Version 300 has one word less; its child group count keeps the 0 that Clear put there before
    // the load.
    const uint32_t words = version == kDescriptorVersion300 ? kDescriptorHeaderWords300 : kDescriptorHeaderWords301;
    if (!ModelReadU32s(file, header, words))
        return 0;

    // Texture sets are read last, but their limit is tested here so that a bad count is refused
    // before the rest is parsed.
    if (header[kAnimationDataCount] > kDescriptorMaxListLength || header[kVariantCount] > kDescriptorMaxListLength ||
        header[kTextureSetCount] > kDescriptorMaxListLength)
        return 0;
    if (!ModelCountFits(file, header[kAnimationDataCount], kMinStringBytes))
        return 0;
    animationData.resize(header[kAnimationDataCount]);
    for (Z_String& s : animationData) {
        if (!ModelReadString(file, s))
            return 0;
    }
    if (!ModelCountFits(file, header[kVariantCount], kVariantMinBytes))
        return 0;
    variants.resize(header[kVariantCount]);
    for (ModelVariant& var : variants) {
        if (!ModelReadString(file, var.meshName) || !ModelReadString(file, var.auxName))
            return 0;
    }
    if (!ReadRecords(file, states, header[kStateCount], kAnimationStateMinBytes) ||
        !ReadRecords(file, children, header[kChildCount], kChildMinBytes))
        return 0;
    if (version == kDescriptorVersion302) {
        if (!ReadRecords(file, effects, header[kEffectCount], kEffectMinBytes))
            return 0;
        LoadEffectTemplates();
    }
    if (!points.Read(file))
        return 0;
    if (!ModelReadArray(file, variantMap, header[kVariantMapLength]))
        return 0;
    if (!ReadRecords(file, markers, header[kMarkerCount], kAnimationMarkerMinBytes) ||
        !ReadRecords(file, events, header[kEventCount], kAnimationEventBytes100))
        return 0;
    // Without events the header's command block size is ignored and the texture sets follow at
    // once.
    if (!events.empty()) {
        // Events need their command block.
        if (header[kCommandBlockSize] == 0 || !ModelReadArray(file, commandBlock, header[kCommandBlockSize]))
            return 0;
    }
    return ReadRecords(file, textureSets, header[kTextureSetCount], kTextureSetMinBytes);
}

bool ModelDescriptor::Validate() const
{
    // Everything the model instance indexes with values from the file.
    for (const AnimationEvent& e : events) {
        // The sum is made in 64 bits: in 32, offset 0xFFFFFFFC plus size 8 would wrap to 4 and
        // seem to fit. With a 16-byte block, offset 12 and size 8 give 20 and are refused.
        if (e.commandSize < kCommandIndexBytes ||
            static_cast<uint64_t>(e.commandOffset) + e.commandSize > commandBlock.size())
            return false;
    }
    for (const AnimationState& s : states) {
        for (const AnimationEntry& entry : s.entries) {
            for (uint32_t i : entry.events) {
                if (i >= events.size())
                    return false;
            }
        }
    }
    for (int32_t v : variantMap) {
        // With 3 variants the accepted values are -1, 0, 1 and 2; -1 stands for no variant.
        if (v < -1 || (v >= 0 && static_cast<uint32_t>(v) >= variants.size()))
            return false;
    }
    return true;
}

void ModelDescriptor::LoadEffectTemplates()
{
    // Sized before the early returns, so each effect has a slot holding 0 even when no loader is
    // set or the folder cannot be entered.
    effectTemplates.assign(effects.size(), 0);
    if (effects.empty() || !g_EffectLoader)
        return;
    Z_String previous;
    // The loader resolves names against the current directory, so that is moved to the EFFECT
    // folder beneath it for the loop and put back afterwards.
    Z_GetCurrentDirectory(previous);
    Z_String folder(previous);
    folder.AddBackslash();
    folder += "EFFECT";
    if (!Z_SetCurrentDirectory(folder))
        return;
    for (size_t i = 0; i < effects.size(); ++i)
        effectTemplates[i] = g_EffectLoader(effects[i].fileName);
    Z_SetCurrentDirectory(previous);
}

const AnimationEntry* ModelDescriptor::GetAnimationEntry(uint32_t state, uint32_t entry) const
{
    if (state >= states.size())
        return nullptr;
    return states[state].GetEntry(entry);
}

int32_t ModelDescriptor::GetVariantMapValue(uint32_t modelVariant) const
{
    return modelVariant < variantMap.size() ? variantMap[modelVariant] : -1;
}

const uint8_t* ModelDescriptor::GetEventCommand(uint32_t event) const
{
    if (event >= events.size() || commandBlock.empty())
        return nullptr;
    // Validate has kept offset plus size inside the block, so the whole record can be read from
    // here.
    return commandBlock.data() + events[event].commandOffset;
}

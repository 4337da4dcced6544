/*
 * Carries a module's Z_File record inside a saved game by way of a byte vector: a write sink fills
 * it when saving, and a block opened over it feeds the module's reader when loading.
 */
#include "SaveGame/SaveGameRecordBytes.h"

#include "SaveGame/SaveGameStream.h"
#include "z_standard/Z_File.h"

bool WriteRecordBytes(SaveGameWriter& out, const std::function<bool(Z_File&)>& write)
{
    std::vector<uint8_t> bytes;
    Z_File file;
    if (!file.OpenWriteSink(&bytes))
        return false;
    const bool ok = write(file);
    file.Close();
    if (ok)
        out.Raw(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return ok && out.Ok();
}

bool ReadRecordBytes(SaveGameReader& in, std::vector<uint8_t>& bytes)
{
    const uint32_t size = in.Remaining();
    // Charged before the resize, so a size the budget refuses takes no memory.
    if (!in.Charge(size))
        return false;
    bytes.resize(size);
    return in.Raw(bytes.data(), size);
}

bool ApplyRecordBytes(const std::vector<uint8_t>& bytes, const std::function<bool(Z_File&)>& read)
{
    // An empty vector's data() may be null, so a zero-length block gets a real address.
    static const uint8_t kNothing = 0;
    Z_File file;
    if (!file.OpenBlock(bytes.empty() ? &kNothing : bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    if (!read(file))
        return false;
    // Stopping early counts as failure: 8 bytes read of a 12-byte record gives false.
    int64_t at = 0;
    return file.Tell(at) && at == static_cast<int64_t>(bytes.size());
}

bool CheckRecordBytes(const std::vector<uint8_t>& bytes, const std::function<bool(Z_File&)>& check)
{
    return ApplyRecordBytes(bytes, check);
}

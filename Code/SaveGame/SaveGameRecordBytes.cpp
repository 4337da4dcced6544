#include "SaveGame/SaveGameRecordBytes.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "SaveGame/SaveGameStream.h"
#include "z_standard/Z_File.h"

namespace {

// The modules write their records through a Z_File, which writes only to
// disk: a scratch file of this process in the temporary folder.
Z_String ScratchPath()
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        dir = "/tmp";
    const std::string path = (dir / ("ot_saverecord_" + std::to_string(getpid()) + ".bin")).string();
    Z_String text;
    text.AssignUtf8(path.c_str());
    return text;
}

}  // namespace

bool WriteRecordBytes(SaveGameWriter& out, const std::function<bool(Z_File&)>& write)
{
    const Z_String path = ScratchPath();
    bool ok = false;
    {
        Z_File file;
        if (!file.OpenWrite(path))
            return false;
        ok = write(file);
        ok = file.Close() && ok;
    }
    if (ok) {
        Z_File back;
        uint32_t size = 0;
        ok = back.OpenMemory(path) && back.GetSize(size);
        std::vector<uint8_t> bytes(size);
        ok = ok && back.Read(bytes.data(), 1, size);
        if (ok)
            out.Raw(bytes.data(), size);
    }
    Z_DeleteFile(path);
    return ok && out.Ok();
}

bool ReadRecordBytes(SaveGameReader& in, std::vector<uint8_t>& bytes)
{
    const uint32_t size = in.Remaining();
    if (!in.Charge(size))
        return false;
    bytes.resize(size);
    return in.Raw(bytes.data(), size);
}

bool ApplyRecordBytes(const std::vector<uint8_t>& bytes, const std::function<bool(Z_File&)>& read)
{
    static const uint8_t kNothing = 0;
    Z_File file;
    if (!file.OpenBlock(bytes.empty() ? &kNothing : bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    if (!read(file))
        return false;
    int64_t at = 0;
    return file.Tell(at) && at == static_cast<int64_t>(bytes.size());
}

// The program-binary cache of GLSL programs: one file per program text, holding the binary format
// (32 bits) and the binary of the linked program. A file that cannot be read or whose binary the
// driver refuses is a miss, and the program is compiled from source and written again.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/GfxDevice/opengles/GlslGpuProgramGLES"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>
#include "Platform/Host/Host.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Calls the read or write (given the bytes moved so far; it answers how many it moved) until all
// size bytes are moved or a call fails for another reason than an interruption; the count moved.
template<typename Move>
size_t MoveAll(FILE* file, size_t size, Move move)
{
    size_t done = 0;
    while (done < size)
    {
        const size_t moved = move(done);
        done += moved;
        if (moved != 0)
            continue;
        if (std::ferror(file) == 0 || errno != EINTR)
            break;
        std::clearerr(file);
    }
    return done;
}

// The whole file; false when it cannot be opened or read, or is not a regular file of at most the
// host's size for outside files (the cache lies in the app's writable folders).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    return HostReadRegularFile(path.c_str(), kHostFileMax, bytes) == HostFileFault::kNone;
}

// Writes the file in one piece under a temporary name and renames it over the path, so that a
// crash never leaves a partly written file under the path; interrupted writes are retried.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t done = MoveAll(file, bytes.size(), [&](size_t at) { return std::fwrite(bytes.data() + at, 1, bytes.size() - at, file); });
    bool good = done == bytes.size() && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    good = std::fclose(file) == 0 && good;
    if (good && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}
}

std::string GlslGpuProgramGLES::ProgramBinaryPath(const std::string* texts) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps::GLES& gles = caps.gles;
    if (!gles.useProgramBinaryCache || (gles.hasGeometryStageBinaryWorkaround && !texts[kStageGeometry].empty()) ||
        (gles.hasDomainStageBinaryWorkaround && !texts[kStageDomain].empty()))
        return std::string();
    const core::string folder = gles.programBinaryCacheFolder.empty() ? GetTemporaryCachePath() : gles.programBinaryCacheFolder;
    if (folder.empty())
        return std::string();
    // Named by the five stage texts as this context compiles them, so that a binary is never
    // taken for a text patched otherwise.
    std::string named;
    for (int32_t stage = kStageVertex; stage < kStageSlots; ++stage)
    {
        const std::string patched = PatchGlslStageGLES(caps, stage, texts[stage], false);
        named += std::to_string(patched.size()) + ':' + patched;
    }
    const core::string name = Hash128ToString(ComputeHash128(named.data(), named.size()));
    const core::string path = AppendPathName(folder, name);
    return std::string(path.c_str(), path.size());
}

GLuint GlslGpuProgramGLES::LoadProgramBinary(const std::string& path, const std::string& vertexText)
{
    ApiGLES& api = m_Device.GetApi();
    std::vector<uint8_t> bytes;
    if (api.glProgramBinary == nullptr || !ReadWholeFile(path, bytes) || bytes.size() < 4)
        return 0;
    GLenum format = 0;
    std::memcpy(&format, bytes.data(), 4);
    std::vector<GLint> formats(size_t(std::max(api.GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS), 0)));
    if (!formats.empty())
        api.glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    if (std::find(formats.begin(), formats.end(), GLint(format)) == formats.end())
        return 0;

    const GLuint noShaders[5] = {};
    GLuint program = api.CreateProgram(noShaders);
    GLint linked = 0;
    if (BindAttributes(program, vertexText))
    {
        api.glProgramBinary(program, format, bytes.data() + 4, GLsizei(bytes.size() - 4));
        api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (linked != 1)
    {
        api.DeleteProgram(program);
        return 0;
    }
    return program;
}

void GlslGpuProgramGLES::SaveProgramBinary(const std::string& path, GLuint program)
{
    ApiGLES& api = m_Device.GetApi();
    if (api.glGetProgramBinary == nullptr)
        return;
    GLint length = 0;
    api.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<uint8_t> bytes(4 + size_t(length));
    GLsizei written = 0;
    GLenum format = 0;
    api.glGetProgramBinary(program, length, &written, &format, bytes.data() + 4);
    if (written <= 0)
        return;
    std::memcpy(bytes.data(), &format, 4);
    bytes.resize(4 + size_t(written));
    // A failed write is silent: the program is compiled from source next time.
    WriteWholeFile(path, bytes);
}

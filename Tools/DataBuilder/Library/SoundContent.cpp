#include "Tools/DataBuilder/Library/SoundContent.h"
#include <cstring>
#include <string_view>
#include "Modules/Audio/Public/AudioClip.h"
#include "Platform/AudioKit/AudioVorbisReader.h"
#include "Platform/AudioKit/AudioWaveReader.h"
#include "Tools/DataBuilder/Library/ContentFile.h"

namespace
{
const char kSoundsFolder[] = "Sounds/";

core::string StemOf(const core::string& file)
{
    const std::string_view path(file.c_str(), file.size());
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const std::string_view stem = path.substr(start, dot != std::string_view::npos && dot > start ? dot - start : std::string_view::npos);
    return core::string(stem.data(), stem.size());
}
}

const char* SoundNameFault(const core::string& sound)
{
    const std::string_view path(sound.c_str(), sound.size());
    if (!path.starts_with(kSoundsFolder) || path.size() == std::strlen(kSoundsFolder))
        return "a sound is a file inside the content's \"Sounds\" folder";
    for (size_t start = 0; start < path.size();)
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return "a sound's path has no empty, \".\" or \"..\" folders";
        start = end + 1;
    }
    return nullptr;
}

bool BuildSoundClip(AudioClip& clip, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes,
                    core::string& error)
{
    core::string bytes;
    if (!ReadWholeFile(file, bytes))
    {
        error = core::string("the sound file ") + file + " cannot be read";
        return false;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    DecodedAudio decoded;
    FMOD_RESULT result = FMOD_ERR_FORMAT;
    int32_t compression = 0;
    if (IsWaveData(data, bytes.size()))
        result = DecodeWave(data, bytes.size(), decoded);
    else if (IsOggData(data, bytes.size()))
    {
        result = DecodeOggVorbis(data, bytes.size(), decoded);
        compression = kSoundCompressionVorbis;
        decoded.bits = 16;
    }
    if (result != FMOD_OK || decoded.rate <= 0)
    {
        error = core::string("the sound file ") + file + " is neither a WAV (PCM or float) nor an Ogg Vorbis file that can be read";
        return false;
    }
    clip.SetName(StemOf(file).c_str());
    clip.m_Channels = decoded.channels;
    clip.m_Frequency = decoded.rate;
    clip.m_BitsPerSample = decoded.bits;
    clip.m_Length = float(double(decoded.Frames()) / double(decoded.rate));
    clip.m_CompressionFormat = compression;
    constexpr size_t kAlignment = 16;
    const size_t offset = (resourceBytes.size() + kAlignment - 1) / kAlignment * kAlignment;
    resourceBytes.resize_initialized(offset + bytes.size(), uint8_t(0), true);
    std::memcpy(resourceBytes.data() + offset, bytes.data(), bytes.size());
    clip.m_Resource.m_Source = resourceFile.c_str();
    clip.m_Resource.m_Offset = offset;
    clip.m_Resource.m_Size = bytes.size();
    return true;
}

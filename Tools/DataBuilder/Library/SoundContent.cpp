/*
 * Checks sound names and turns a sound file into an AudioClip. The file is decoded just to learn
 * its format and length; the bytes stored for the clip are the file's own, still encoded. The clip
 * and the resource bytes are changed after every check has passed, so a failure leaves both as
 * they were.
 */
#include "Tools/DataBuilder/Library/SoundContent.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Platform/AudioKit/AudioVorbisReader.h"
#include "Platform/AudioKit/AudioWaveReader.h"
#include "Tools/DataBuilder/Library/ContentFile.h"

const char* SoundNameFault(const core::string& sound)
{
    return FolderFileFault(
        sound, "Sounds/", "a sound is a file inside the content's \"Sounds\" folder", "a sound's path has no empty, \".\" or \"..\" folders");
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
    // Stays an error when the data is neither kind, which leads to the message below.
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
    // A rate of zero would otherwise be the divisor of the length below.
    if (result != FMOD_OK || decoded.rate <= 0)
    {
        error = core::string("the sound file ") + file + " is neither a WAV (PCM or float) nor an Ogg Vorbis file that can be read";
        return false;
    }
    clip.SetName(FileStem(file).c_str());
    clip.m_Channels = decoded.channels;
    clip.m_Frequency = decoded.rate;
    clip.m_BitsPerSample = decoded.bits;
    // For example, 48000 frames at 48000 Hz give 1 second.
    clip.m_Length = float(double(decoded.Frames()) / double(decoded.rate));
    clip.m_CompressionFormat = compression;
    clip.m_Resource.m_Source = resourceFile.c_str();
    clip.m_Resource.m_Offset = AppendResourceBytes(resourceBytes, bytes);
    clip.m_Resource.m_Size = bytes.size();
    return true;
}

/*
 * Turns one WebM file into a VideoClip. The file is read whole as raw bytes and then opened again
 * through the VP8 media, which here supplies attributes only. Those attributes become the clip's
 * description, while the bytes join the shared resource buffer unchanged and the clip keeps only
 * their file name, offset and size.
 */
#include "Tools/DataBuilder/Library/VideoContent.h"
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Runtime/File/FileVFS.h"
#include "Tools/DataBuilder/Library/ContentFile.h"

const char* VideoNameFault(const core::string& video)
{
    return FolderFileFault(
        video, "Videos/", "a video is a file inside the content's \"Videos\" folder", "a video's path has no empty, \".\" or \"..\" folders");
}

bool BuildVideoClip(VideoClip& clip, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes,
                    core::string& error)
{
    core::string bytes;
    // Both checks that can fail come before the first change to clip or resourceBytes, so a
    // refused file leaves the two as they were.
    if (!ReadWholeFile(file, bytes))
    {
        error = core::string("the video file ") + file + " cannot be read";
        return false;
    }
    VP8VideoMedia media;
    VP8MediaAttributes attributes;
    if (!media.Open(PathToAbsolutePath(file), 'r', attributes))
    {
        error = core::string("the video file ") + file + " does not open as a WebM video (VP8 with Vorbis sound)";
        return false;
    }
    VideoClip::Description description;
    attributes.GetSize(description.width, description.height);
    attributes.GetPixelAspectRatio(description.pixelAspectNumerator, description.pixelAspectDenominator);
    description.frameRate = attributes.GetFrameRate();
    description.frameCount = attributes.GetFrameCount();
    description.format = kVideoMediaKindWebM;
    // The three lists grow together, so index n in each describes track n.
    for (uint16_t track = 0; track < attributes.GetAudioTrackCount(); ++track)
    {
        description.audioChannelCounts.push_back(attributes.GetAudioChannelCount(track));
        description.audioSampleRates.push_back(attributes.GetAudioSampleRate(track));
        description.audioLanguages.push_back(attributes.GetAudioLanguage(track));
    }
    media.Close();
    clip.SetName(FileStem(file).c_str());
    clip.SetDescription(description);
    StreamedResource resource;
    resource.m_Source = resourceFile.c_str();
    resource.m_Size = bytes.size();
    // The size counts the file's own bytes only, so alignment padding stays outside the clip's
    // range.
    resource.m_Offset = AppendResourceBytes(resourceBytes, bytes);
    clip.SetExternalResource(resource);
    return true;
}

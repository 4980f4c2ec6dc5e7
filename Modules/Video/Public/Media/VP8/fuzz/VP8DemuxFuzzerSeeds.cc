// Writes the seed corpus of the WebM media's fuzz target with the project's clip maker: a plain
// clip, one with a Vorbis tone, one with alpha in block additions, a side-by-side alpha clip and
// one whose track states no frame rate.
#include <string>
#include "Tools/MediaWriter/ClipMaker.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    using mediawriter::ClipOptions;
    ClipOptions plain;
    plain.width = 64;
    plain.height = 36;
    plain.frames = 12;
    plain.keyFrameInterval = 4;
    ClipOptions tone = plain;
    tone.audio = mediawriter::kClipAudioVorbis;
    ClipOptions additions = plain;
    additions.alpha = mediawriter::kClipAlphaBlockAdditions;
    ClipOptions side = plain;
    side.width = 128;
    side.alpha = mediawriter::kClipAlphaSideBySide;
    ClipOptions unstated = plain;
    unstated.writeFrameRate = false;
    unstated.writeDuration = false;
    const std::string folder = argv[1];
    const bool written = mediawriter::WriteClip(plain, folder + "/plain.webm") && mediawriter::WriteClip(tone, folder + "/tone.webm") &&
                         mediawriter::WriteClip(additions, folder + "/additions.webm") && mediawriter::WriteClip(side, folder + "/side.webm") &&
                         mediawriter::WriteClip(unstated, folder + "/unstated.webm");
    return written ? 0 : 1;
}

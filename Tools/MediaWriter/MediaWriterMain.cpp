// Makes a clip of the project's pattern: MediaWriter <output.webm> [width height frames fps [alpha [audio]]]
// alpha: none, additions or side; audio: none or tone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Tools/MediaWriter/ClipMaker.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output.webm> [width height frames fps [none|additions|side [none|tone]]]\n", argv[0]);
        return 2;
    }
    mediawriter::ClipOptions options;
    if (argc >= 6)
    {
        options.width = uint32_t(std::atoi(argv[2]));
        options.height = uint32_t(std::atoi(argv[3]));
        options.frames = uint32_t(std::atoi(argv[4]));
        options.frameRate = std::atof(argv[5]);
    }
    if (argc >= 7)
        options.alpha = std::strcmp(argv[6], "additions") == 0 ? mediawriter::kClipAlphaBlockAdditions
                        : std::strcmp(argv[6], "side") == 0    ? mediawriter::kClipAlphaSideBySide
                                                               : mediawriter::kClipAlphaNone;
    if (argc >= 8 && std::strcmp(argv[7], "tone") == 0)
        options.audio = mediawriter::kClipAudioVorbis;
    if (options.width == 0 || options.height == 0 || options.frames == 0 || !(options.frameRate > 0.0))
    {
        std::fprintf(stderr, "bad clip size or rate\n");
        return 2;
    }
    if (!mediawriter::WriteClip(options, argv[1]))
    {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

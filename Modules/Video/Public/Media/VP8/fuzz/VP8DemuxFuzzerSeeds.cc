// Writes the seed corpus of the WebM media's fuzz target with the project's clip maker: a plain
// clip, one with a Vorbis tone, one with alpha in block additions, a side-by-side alpha clip, one
// whose track states no frame rate and one whose track states a rate no float holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include "Tools/MediaWriter/ClipMaker.h"

namespace
{
// The clip with the frame rate its track states (an 8-byte float after the element's ID and its
// size in eight bytes) replaced by another.
bool WriteClipStatingRate(const mediawriter::ClipOptions& options, double stated, const std::string& path)
{
    mediawriter::Bytes clip = mediawriter::MakeClip(options);
    const auto bigEndian = [](double value, uint8_t* out) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t(bits >> (8 * (7 - i)));
    };
    uint8_t element[19] = {0x23, 0x83, 0xE3, 0x01, 0, 0, 0, 0, 0, 0, 0x08};
    bigEndian(options.frameRate, element + 11);
    const auto at = std::search(clip.begin(), clip.end(), std::begin(element), std::end(element));
    if (at == clip.end())
        return false;
    bigEndian(stated, &*(at + 11));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(clip.data(), 1, clip.size(), file) == clip.size();
    return std::fclose(file) == 0 && written;
}
}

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
                         mediawriter::WriteClip(unstated, folder + "/unstated.webm") &&
                         WriteClipStatingRate(plain, 1e-300, folder + "/rate-no-float-holds.webm");
    return written ? 0 : 1;
}

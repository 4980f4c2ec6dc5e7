// Writes the seed corpus of the WAV reader fuzzer: short tones as 16-bit PCM and float, mono and
// stereo, one cut in its sample data and one with a chunk before the format chunk.
#include <cstdio>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKitTestSupport.h"

namespace
{
bool WriteSeed(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    using audiotest::Tone;
    using audiotest::WaveBytes;
    const std::vector<uint8_t> mono16 = WaveBytes(Tone(1000, 48000, 64), 1, 48000, false);
    const std::vector<uint8_t> stereoFloat = WaveBytes(Tone(440, 22050, 32, 2), 2, 22050, true);
    std::vector<uint8_t> cut = mono16;
    cut.resize(cut.size() - 30);
    // A "LIST" chunk of odd size (padded) before the format chunk.
    std::vector<uint8_t> listed(stereoFloat.begin(), stereoFloat.begin() + 12);
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    listed.insert(listed.end(), std::begin(list), std::end(list));
    listed.insert(listed.end(), stereoFloat.begin() + 12, stereoFloat.end());
    return WriteSeed(argv[1], "mono16.wav", mono16) && WriteSeed(argv[1], "stereo-float.wav", stereoFloat) && WriteSeed(argv[1], "cut.wav", cut) &&
                   WriteSeed(argv[1], "listed.wav", listed)
               ? 0
               : 1;
}

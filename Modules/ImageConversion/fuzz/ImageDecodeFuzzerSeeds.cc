// Writes the seed corpus of the image decoder fuzzer: small PNG files (RGB and RGBA) and JPEG
// files (whole and cut short) made by the engine's own writers.
#include <string>
#include <vector>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::vector<uint8_t> pixels(6 * 5 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37);
    struct Seed
    {
        std::string name;
        dynamic_array<uint8_t> bytes{kMemTempAlloc};
    } seeds[5];
    seeds[0].name = "rgb.png";
    WritePNG(pixels.data(), 6, 5, 18, 3, seeds[0].bytes, &AppendToByteArray);
    seeds[1].name = "rgba.png";
    WritePNG(pixels.data(), 6, 5, 24, 4, seeds[1].bytes, &AppendToByteArray);
    seeds[2].name = "q75.jpg";
    WriteJPEG(pixels.data(), 6, 5, 18, 75, seeds[2].bytes, &AppendToByteArray);
    seeds[3].name = "q10.jpg";
    WriteJPEG(pixels.data(), 6, 5, 18, 10, seeds[3].bytes, &AppendToByteArray);
    seeds[4].name = "cut.jpg";
    WriteJPEG(pixels.data(), 6, 5, 18, 90, seeds[4].bytes, &AppendToByteArray);
    seeds[4].bytes.resize_uninitialized(seeds[4].bytes.size() / 2);
    for (const Seed& seed : seeds)
        if (!fuzz_support::WriteSeed(argv[1], seed.name, std::vector<uint8_t>(seed.bytes.begin(), seed.bytes.end())))
            return 1;
    return 0;
}

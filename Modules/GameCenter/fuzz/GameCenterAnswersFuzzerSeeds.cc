// Writes the seed corpus of the Game Center answers fuzzer: kit worlds and request lists in the
// layout the target reads (texts and byte runs from the front, numbers and choices from the back),
// with photos as PNG files made by the engine's own writer: sign-ins with a photo and with an
// error, progress reports over cached achievements, resets and scores, inline and run later.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The inverse of the target's reads.
class SeedWriter
{
public:
    void Choice(uint8_t value) { m_Back.push_back(value); }
    void Flag(bool value) { Choice(value ? 1 : 0); }
    void Size(size_t length)
    {
        Choice(uint8_t(length >> 8));
        Choice(uint8_t(length & 0xFF));
    }
    void Wide(int64_t value)
    {
        const uint64_t offset = uint64_t(value) ^ (uint64_t(1) << 63);
        for (int shift = 56; shift >= 0; shift -= 8)
            Choice(uint8_t(offset >> shift));
    }
    // A text of fewer than 64 bytes, ended by a backslash and another byte.
    void Text(const std::string& text)
    {
        for (char c : text)
        {
            m_Front.push_back(uint8_t(c));
            if (c == '\\')
                m_Front.push_back(uint8_t(c));
        }
        m_Front.push_back('\\');
        m_Front.push_back('x');
    }
    void Bytes(const std::string& bytes)
    {
        Size(bytes.size());
        m_Front.insert(m_Front.end(), bytes.begin(), bytes.end());
    }
    // A number as half steps from 5 to 79.5, NaN, or as its eight bytes.
    void Number(double value)
    {
        if (value != value)
        {
            Choice(3);
            return;
        }
        const double steps = value * 2;
        if (steps >= 10 && steps < 160 && steps == double(int(steps)))
        {
            Choice(uint8_t(steps));
            return;
        }
        Choice(255);
        uint8_t bytes[sizeof(value)];
        std::memcpy(bytes, &value, sizeof(value));
        m_Front.insert(m_Front.end(), bytes, bytes + sizeof(value));
    }
    void Error(const char* text)
    {
        Flag(text != nullptr);
        if (text != nullptr)
            Text(text);
    }
    // Identifiers: 0 "a", 1 "b", 2 "first.win".
    void Identifier(uint8_t pick) { Choice(pick); }
    void Photo(double width, double height, const std::string& png)
    {
        Number(width);
        Number(height);
        Bytes(png);
    }

    std::vector<uint8_t> Finish() const
    {
        std::vector<uint8_t> bytes = m_Front;
        bytes.insert(bytes.end(), m_Back.rbegin(), m_Back.rend());
        return bytes;
    }

private:
    std::vector<uint8_t> m_Front;
    std::vector<uint8_t> m_Back;
};

std::string Png(int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 29);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WritePNG(pixels.data(), width, height, width * 4, 4, bytes, &AppendToByteArray);
    return std::string(bytes.begin(), bytes.end());
}

struct Achievement
{
    uint8_t identifier;
    double percent;
};

// The world's header: completion mode and order, achievements, the three errors, the banner.
SeedWriter World(bool deferred, bool newestFirst, const std::vector<Achievement>& achievements, const char* loadError, const char* reportError)
{
    SeedWriter seed;
    seed.Flag(deferred);
    seed.Flag(newestFirst);
    seed.Choice(uint8_t(achievements.size()));
    for (const Achievement& achievement : achievements)
    {
        seed.Identifier(achievement.identifier);
        seed.Number(achievement.percent);
        seed.Flag(false);
        seed.Wide(1700000000);
    }
    seed.Error(loadError);
    seed.Error(reportError);
    seed.Error(nullptr);
    seed.Flag(true);
    return seed;
}

void SignIn(SeedWriter& seed, bool authenticated, const std::string* photo, const char* error)
{
    seed.Choice(0);
    seed.Flag(authenticated);
    seed.Text("Ada");
    seed.Text("G:1");
    seed.Flag(photo != nullptr);
    if (photo != nullptr)
        seed.Photo(8, 6, *photo);
    seed.Error(nullptr);
    seed.Error(error);
}

void Progress(SeedWriter& seed, uint8_t identifier, double percent)
{
    seed.Choice(1);
    seed.Identifier(identifier);
    seed.Number(percent);
}

void Score(SeedWriter& seed, const char* board, int64_t value)
{
    seed.Choice(3);
    seed.Text(board);
    seed.Wide(value);
}

void PhotoTexture(SeedWriter& seed, double width, double height, const std::string& png)
{
    seed.Choice(4);
    seed.Photo(width, height, png);
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string small = Png(8, 6);
    const std::string square = Png(16, 16);

    SeedWriter signIn = World(false, false, {}, nullptr, nullptr);
    SignIn(signIn, true, &small, nullptr);
    SignIn(signIn, false, nullptr, "The requested operation could not be completed.");

    SeedWriter photos = World(false, false, {}, nullptr, nullptr);
    PhotoTexture(photos, 16, 16, square);
    PhotoTexture(photos, 76, 76, small);
    PhotoTexture(photos, std::numeric_limits<double>::quiet_NaN(), 16, square);
    PhotoTexture(photos, 16, 16, small.substr(0, small.size() / 2));

    SeedWriter progress = World(false, false, {{0, 50}, {1, 100}}, nullptr, nullptr);
    Progress(progress, 0, 75);
    Progress(progress, 0, 60);
    Progress(progress, 1, 20);
    Progress(progress, 2, 30);

    SeedWriter deferred = World(true, true, {{0, 10}}, nullptr, "Not connected");
    Progress(deferred, 0, 40);
    Progress(deferred, 2, 5);
    deferred.Choice(2);
    Score(deferred, "board.week", -5);
    SignIn(deferred, true, &square, nullptr);

    SeedWriter scores = World(false, false, {}, "No network", nullptr);
    Score(scores, "board", 4294967296);
    Progress(scores, 2, 100);
    scores.Choice(2);

    const struct
    {
        const char* name;
        const SeedWriter& seed;
    } seeds[] = {{"sign-in", signIn}, {"photos", photos}, {"progress", progress}, {"deferred", deferred}, {"scores", scores}};
    for (const auto& seed : seeds)
        if (!fuzz_support::WriteSeed(argv[1], seed.name, seed.seed.Finish()))
            return 1;
    return 0;
}

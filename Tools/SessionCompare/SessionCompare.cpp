// The session runner's comparisons (scripts/session.sh): pictures against their goldens with a
// per-channel tolerance and a count of differing pixels, the pages of a saved book as decoded
// pictures, and a WAV file's length and loudness per second against a golden summary. A failed
// comparison writes the actual picture and a difference picture beside the golden one and names
// them; "--update" writes the golden instead. Exit status: 0 alike (or updated), 1 different,
// 2 unusable input.
#include <png.h>
#include <rapidjson/document.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Eight-bit RGBA pixels, row after row without padding, so rgba holds width * height * 4 bytes.
// The index arithmetic below depends on that.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Reads from the stream's current position; closing the stream stays with the caller. On false the
// picture may already have a size and a buffer, so its contents must not be used.
bool ReadPicture(FILE* in, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, in))
        return false;
    // Set between the two read steps: the first fills in the file's own format, and the second
    // converts to the one asked for, so grey, palette and RGB files all arrive as RGBA.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

bool ReadPictureFile(const std::string& path, Picture& picture)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    const bool read = ReadPicture(in, picture);
    std::fclose(in);
    return read;
}

// The same two steps as ReadPicture, on a PNG in memory. The bytes have to stay in place until the
// second step, which still reads from them.
bool ReadPictureBytes(const std::vector<uint8_t>& bytes, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

// Written with libpng's simplified writer: the same pixels always give the same bytes.
bool WritePicture(const std::string& path, const Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, as Picture stores them. Failure is reported
    // here, so callers need only the result.
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!written)
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return written;
}

// The picture shrunk by whole factors to width x height, each pixel the rounded mean of its box;
// unchanged when it has that size or is not a whole multiple of it.
Picture Downscaled(const Picture& picture, uint32_t width, uint32_t height)
{
    // The zero tests come first and so protect the remainders from division by zero. They also
    // make the default size of 0 x 0 mean "leave as it is".
    if (width == 0 || height == 0 || (picture.width == width && picture.height == height) || picture.width % width != 0 ||
        picture.height % height != 0)
        return picture;
    // For 1280x720 shrunk to 640x360 both factors are 2, so each output pixel covers a box of
    // four.
    const uint32_t fx = picture.width / width, fy = picture.height / height;
    Picture out;
    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < fy; ++dy)
                    for (uint32_t dx = 0; dx < fx; ++dx)
                        sum += picture.rgba[((size_t(y) * fy + dy) * picture.width + size_t(x) * fx + dx) * 4 + c];
                const uint32_t count = fx * fy;
                // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 +
                // 2) / 4 = 3 for a mean of 2.5.
                out.rgba[(size_t(y) * width + x) * 4 + c] = uint8_t((sum + count / 2) / count);
            }
    return out;
}

// "DIR/NAME.png" -> "DIR/NAME.SUFFIX.png".
std::string Beside(const std::string& golden, const char* suffix)
{
    std::filesystem::path path(golden);
    return (path.parent_path() / (path.stem().string() + "." + suffix + ".png")).string();
}

// Clears what an earlier failed comparison left behind, so that these files exist only while the
// picture differs. Files that are not there are no error.
void RemoveBeside(const std::string& golden)
{
    std::error_code ignored;
    std::filesystem::remove(Beside(golden, "actual"), ignored);
    std::filesystem::remove(Beside(golden, "diff"), ignored);
}

// The defaults are the strictest comparison: no scaling, and a single pixel off by one in one
// channel is a difference.
struct PictureOptions
{
    uint32_t width = 0;
    uint32_t height = 0;
    int tolerance = 0;
    uint64_t allowed = 0;
    bool update = false;
};

// The actual picture against the golden one: alike when at most `allowed` pixels differ by more
// than the tolerance in a channel.
int ComparePicture(const std::string& name, const Picture& full, const std::string& golden, const PictureOptions& options)
{
    // Shrinking comes before both the update and the comparison, so goldens are stored at the
    // reduced size and have to be compared with the same --size.
    const Picture actual = Downscaled(full, options.width, options.height);
    if (options.update)
    {
        RemoveBeside(golden);
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        if (!WritePicture(golden, actual))
            return 2;
        std::printf("%s: golden written (%s)\n", name.c_str(), golden.c_str());
        return 0;
    }
    Picture expected;
    // A missing golden and an unreadable one are handled alike, as a difference (1) and not as bad
    // input (2). The actual picture is left beside the golden's path for inspection.
    if (!ReadPictureFile(golden, expected))
    {
        WritePicture(Beside(golden, "actual"), actual);
        std::printf("%s: DIFFERS: no golden picture %s; actual written to %s\n", name.c_str(), golden.c_str(), Beside(golden, "actual").c_str());
        return 1;
    }
    // The loop below uses one index for both pictures, so it may only run when their sizes are
    // equal.
    if (expected.width != actual.width || expected.height != actual.height)
    {
        WritePicture(Beside(golden, "actual"), actual);
        std::printf("%s: DIFFERS: %ux%u against the golden's %ux%u; actual written to %s\n",
                    name.c_str(),
                    actual.width,
                    actual.height,
                    expected.width,
                    expected.height,
                    Beside(golden, "actual").c_str());
        return 1;
    }
    uint64_t differing = 0;
    int largest = 0;
    // The copy supplies the right dimensions; the loop overwrites all its pixels. The fading maps
    // 0 to 160 and 255 to 255, which keeps the golden pale behind the red.
    Picture difference = expected;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        // A pixel is judged by its worst channel, alpha included. With a tolerance of 2, channel
        // differences of 1, 0, 2 and 0 give 2 and pass, while a 3 in one channel counts the pixel
        // once.
        int most = 0;
        for (size_t c = 0; c < 4; ++c)
            most = std::max(most, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        largest = std::max(largest, most);
        const bool differs = most > options.tolerance;
        differing += differs ? 1 : 0;
        // Differing pixels in red over a faded copy of the golden picture.
        for (size_t c = 0; c < 3; ++c)
            difference.rgba[i + c] = differs ? (c == 0 ? 255 : 0) : uint8_t(160 + expected.rgba[i + c] * 95 / 255);
        // Opaque everywhere, so marks stay visible where the golden is transparent.
        difference.rgba[i + 3] = 255;
    }
    const bool alike = differing <= options.allowed;
    std::printf("%s: %llu pixels differ by more than %d in a channel (at most %llu allowed; largest difference %d)%s\n",
                name.c_str(),
                (unsigned long long)differing,
                options.tolerance,
                (unsigned long long)options.allowed,
                largest,
                alike ? "" : ": DIFFERS");
    if (alike)
    {
        RemoveBeside(golden);
        return 0;
    }
    // The results of these writes do not affect the status: the pictures differ whether or not the
    // files could be stored.
    WritePicture(Beside(golden, "actual"), actual);
    WritePicture(Beside(golden, "diff"), difference);
    std::printf(
        "%s: actual %s, difference %s, golden %s\n", name.c_str(), Beside(golden, "actual").c_str(), Beside(golden, "diff").c_str(), golden.c_str());
    return 1;
}

// Reads the options from index first on, after the command's fixed arguments. On false, options
// may be partly filled and the caller has to stop.
bool ParsePictureOptions(int argc, char** argv, int first, PictureOptions& options)
{
    for (int i = first; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--update")
            options.update = true;
        else if (option == "--size" && i + 2 < argc)
        {
            // Each ++i consumes a value, so the loop does not take it for an option. An option
            // whose values are cut off fails its count test and ends up as unknown in the last
            // branch.
            options.width = uint32_t(std::strtoul(argv[++i], nullptr, 10));
            options.height = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        }
        else if (option == "--tolerance" && i + 1 < argc)
            options.tolerance = std::atoi(argv[++i]);
        else if (option == "--pixels" && i + 1 < argc)
            options.allowed = std::strtoull(argv[++i], nullptr, 10);
        else
        {
            std::fprintf(stderr, "%s: unknown option\n", option.c_str());
            return false;
        }
    }
    return true;
}

// Arguments 2, 3 and 4 are the name, the actual picture and the golden; options start at 5. An
// unreadable actual picture counts as different (1), even with --update, since there is nothing to
// store.
int FrameCommand(int argc, char** argv)
{
    PictureOptions options;
    if (argc < 5 || !ParsePictureOptions(argc, argv, 5, options))
        return 2;
    Picture actual;
    if (!ReadPictureFile(argv[3], actual))
    {
        std::printf("%s: DIFFERS: the actual picture %s is missing or unreadable\n", argv[2], argv[3]);
        return 1;
    }
    return ComparePicture(argv[2], actual, argv[4], options);
}

// Appends to bytes, so the caller passes an empty vector. Characters outside the alphabet, line
// breaks and spaces included, make it fail.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& bytes)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text)
    {
        // Padding ends the data; the fewer than eight bits still pending are dropped.
        if (c == '=')
            break;
        const size_t value = kAlphabet.find(c);
        if (value == std::string::npos)
            return false;
        // Each character adds six bits, and a byte is taken from the top of the pending ones as
        // soon as there are eight. For "TWFu", T (19) and W (22) give 12 bits, 1238; shifted right
        // by 4 that is 77, the letter M, with four bits left for the next byte. Older bits simply
        // move out of the 32-bit value.
        bits = (bits << 6) | uint32_t(value);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            bytes.push_back(uint8_t(bits >> count));
        }
    }
    return true;
}

// The saved book's pages ("pages"[i], a page record or its JSON text, whose "picture" is Base64 PNG) against GOLDEN_DIR/PREFIX-page<i>.png.
int BookCommand(int argc, char** argv)
{
    PictureOptions options;
    if (argc < 5 || !ParsePictureOptions(argc, argv, 5, options))
        return 2;
    std::ifstream in(argv[2], std::ios::binary);
    // A file that cannot be opened gives empty text, which fails to parse and so is reported by
    // the check below.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    rapidjson::Document book;
    // The order matters: RapidJSON allows member lookup only on an object, and indexing by name
    // only for a member that exists.
    if (book.Parse(text.c_str()).HasParseError() || !book.IsObject() || !book.HasMember("pages") || !book["pages"].IsArray())
    {
        std::printf("book %s: DIFFERS: missing or no book record\n", argv[2]);
        return 1;
    }
    const rapidjson::Value& pages = book["pages"];
    std::printf("book %s: %u pages\n", argv[2], pages.Size());
    // Holds the worst status so far. A bad page does not end the loop, so one run reports on all
    // pages.
    int result = 0;
    for (rapidjson::SizeType i = 0; i < pages.Size(); ++i)
    {
        const std::string name = std::string(argv[4]) + "-page" + std::to_string(i);
        // A page is its record's JSON text, or the record itself.
        rapidjson::Document parsed;
        // The record points either into the book or at parsed, which therefore has to live as long
        // as the record is used. A string that is not JSON stays a string and fails the object
        // test below.
        const rapidjson::Value* record = &pages[i];
        if (pages[i].IsString() && !parsed.Parse(pages[i].GetString()).HasParseError())
            record = &parsed;
        std::vector<uint8_t> png;
        Picture picture;
        // Each test relies on the ones before it, down to the PNG reader, which gets only fully
        // decoded bytes.
        if (!record->IsObject() || !record->HasMember("picture") || !(*record)["picture"].IsString() ||
            !DecodeBase64((*record)["picture"].GetString(), png) || !ReadPictureBytes(png, picture))
        {
            std::printf("%s: DIFFERS: the page holds no PNG picture\n", name.c_str());
            result = 1;
            continue;
        }
        // Pages count from 0: with the prefix "story" the first golden is story-page0.png in the
        // golden directory.
        const int compared = ComparePicture(name, picture, std::string(argv[3]) + "/" + name + ".png", options);
        result = std::max(result, compared);
    }
    return result;
}

// A WAV file's summary: its format and length, and the RMS of each second (the last one partial).
bool SummariseWave(const std::string& path, std::string& summary)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    // The casts to uint8_t keep bytes of 0x80 and above from being sign-extended. Neither reader
    // checks bounds, so the caller makes sure that the bytes exist.
    const auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    uint32_t format = 0, channels = 0, rate = 0, bitsPerSample = 0;
    size_t dataAt = 0, dataSize = 0;
    // Walks the chunks after the 12-byte RIFF header, going on only while a full 8-byte chunk
    // header is left. Unknown chunks are stepped over.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32(at + 4);
        // 24 bytes are the chunk header plus the 16 bytes of the basic format, the last of which
        // are read at offset 22.
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size())
        {
            format = u16(at + 8);
            channels = u16(at + 10);
            rate = u32(at + 12);
            bitsPerSample = u16(at + 22);
        }
        else if (bytes.compare(at, 4, "data") == 0)
        {
            dataAt = at + 8;
            // Limits the stated size to what the file holds, so a cut-off recording is summarised
            // as far as it goes.
            dataSize = std::min<size_t>(size, bytes.size() - dataAt);
        }
        // Chunks start at even offsets: a chunk of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // Float samples (format 3, or the extensible form's float) of 32 bits.
    if (channels == 0 || rate == 0 || bitsPerSample != 32 || (format != 3 && format != 0xFFFE) || dataAt == 0)
        return false;
    // A frame is one 4-byte sample per channel; an incomplete frame at the end is dropped.
    const size_t frames = dataSize / (4 * channels);
    std::ostringstream out;
    out << "rate " << rate << "\nchannels " << channels << "\nframes " << frames << "\n";
    // At a rate of 48000, 120000 frames give seconds 0 and 1 in full and second 2 with 24000
    // frames. No frames give a summary of just the three header lines.
    for (size_t first = 0; first < frames; first += rate)
    {
        const size_t last = std::min(frames, first + rate);
        double sum = 0.0;
        for (size_t i = first * channels; i < last * channels; ++i)
        {
            float sample;
            // Copied because the sample's address need not be aligned for a float. The bytes are
            // taken in host order, which has to be little-endian like the file.
            std::memcpy(&sample, bytes.data() + dataAt + i * 4, 4);
            sum += double(sample) * double(sample);
        }
        char line[64];
        // Divides by the samples really summed over all channels, so a partial last second is not
        // made quieter. WaveCommand searches for " rms " and parses the number after it, so this
        // wording and the goldens have to change together.
        std::snprintf(line, sizeof(line), "second %zu rms %.5f\n", first / rate, std::sqrt(sum / double((last - first) * channels)));
        out << line;
    }
    summary = out.str();
    return true;
}

// The WAV's summary against the golden one: format and length exactly, each second's RMS within
// the tolerance.
int WaveCommand(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    bool update = false;
    double tolerance = 0.002;
    for (int i = 4; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--update")
            update = true;
        else if (std::string(argv[i]) == "--tolerance" && i + 1 < argc)
            tolerance = std::atof(argv[++i]);
    }
    std::string summary;
    if (!SummariseWave(argv[2], summary))
    {
        std::printf("sound %s: DIFFERS: missing or no 32-bit float WAV file\n", argv[2]);
        return 1;
    }
    const std::string golden = argv[3];
    // For sounds/intro.txt this is sounds/intro.actual.txt.
    const std::string actualPath = std::filesystem::path(golden).replace_extension(".actual.txt").string();
    std::error_code ignored;
    if (update)
    {
        std::filesystem::remove(actualPath, ignored);
        // The temporary stream is flushed and closed at the end of the statement. Binary mode
        // keeps the line ends the same on every platform.
        std::ofstream(golden, std::ios::binary) << summary;
        std::printf("sound: golden written (%s)\n", golden.c_str());
        return 0;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    std::istringstream a(summary), e(expected);
    std::string actualLine, expectedLine;
    int line = 0;
    std::string fault;
    double worst = 0.0;
    while (fault.empty())
    {
        // Both streams are read before either result is tested, which keeps them on the same line
        // number.
        const bool moreActual = bool(std::getline(a, actualLine));
        const bool moreExpected = bool(std::getline(e, expectedLine));
        if (!moreActual && !moreExpected)
            break;
        ++line;
        if (moreActual != moreExpected)
        {
            fault = "the length differs (line " + std::to_string(line) + ")";
            break;
        }
        const size_t actualRms = actualLine.find(" rms "), expectedRms = expectedLine.find(" rms ");
        // Lines without an RMS value, such as rate, channels and frames, have to match exactly.
        // After a mismatch the continue reaches the loop condition, which ends the loop.
        if (actualRms == std::string::npos || expectedRms == std::string::npos)
        {
            if (actualLine != expectedLine)
                fault = "\"" + actualLine + "\" against the golden's \"" + expectedLine + "\"";
            continue;
        }
        // The 5 is the length of " rms ", so parsing starts at the number.
        const double difference = std::fabs(std::atof(actualLine.c_str() + actualRms + 5) - std::atof(expectedLine.c_str() + expectedRms + 5));
        worst = std::max(worst, difference);
        // The text before the value, the second's index, must be equal; only the value has slack.
        // With the default 0.002, 0.10000 against 0.10150 passes and against 0.10300 fails.
        if (actualLine.substr(0, actualRms) != expectedLine.substr(0, expectedRms) || difference > tolerance)
            fault = "\"" + actualLine + "\" against the golden's \"" + expectedLine + "\"";
    }
    if (fault.empty())
    {
        // Removes the summary left by an earlier failure, as RemoveBeside does for pictures.
        std::filesystem::remove(actualPath, ignored);
        std::printf("sound: alike (largest RMS difference %.5f, at most %.5f allowed)\n", worst, tolerance);
        return 0;
    }
    std::ofstream(actualPath, std::ios::binary) << summary;
    std::printf("sound: DIFFERS: %s; actual summary %s, golden %s\n", fault.c_str(), actualPath.c_str(), golden.c_str());
    return 1;
}
}

int main(int argc, char** argv)
{
    // Without an argument the command is empty, matches nothing and falls through to the usage
    // text and status 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "frame")
        return FrameCommand(argc, argv);
    if (command == "book")
        return BookCommand(argc, argv);
    if (command == "wav")
        return WaveCommand(argc, argv);
    std::fputs("Usage: SessionCompare frame NAME ACTUAL.png GOLDEN.png [--size W H] [--tolerance T] [--pixels N] [--update]\n"
               "       SessionCompare book BOOK.json GOLDEN_DIR PREFIX [--tolerance T] [--pixels N] [--update]\n"
               "       SessionCompare wav ACTUAL.wav GOLDEN.txt [--tolerance RMS] [--update]\n",
               stderr);
    return 2;
}

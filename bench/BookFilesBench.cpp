// A book of 12 stored pages (600 x 518 RGBA32, white with strokes and grain) saved and reopened
// as the book controller does it, in managed code: the save encodes each page as PNG, puts it as
// Base64 into its page record's JSON and writes the book's JSON as UTF-8; the reopening reads and
// parses the file, parses each page record, decodes its PNG into a new page texture of the stored
// size (with mip maps, as the page textures are made) and applies it, uploads to an llvmpipe
// context included. Against two floors. The libpng floor is libpng's own encode of the same 12
// pictures at the same settings (deflate level 1, default row filters, RGBA, bottom row first)
// and its decode of those PNGs into RGBA rows, nothing else around them. The record floor adds
// what the book's file format and the page textures ask for besides, written plainly in C++: the
// save's Base64 text of each PNG, each page record's JSON holding it, the book's JSON holding each
// page record as an escaped string and the file written; the reopening's file read, the book's
// JSON and each page record's parsed in place (RapidJSON), the Base64 decoded, the PNG decoded and
// the page texture's mip chain built by the engine's mip builder.
// The PDF export's work between its waits, through the exporter's own steps (two A4 sheets of
// 1240 x 1754 at 150 dots per inch, six pages a sheet): each sheet begun on the background, each
// page scaled bilinear into its cell and copied there, the sheet kept as its quality-35 JPEG's
// decoded copy, and the PDF of the kept sheets (each one's JPEG again) written into a file.
// Against libjpeg-turbo's own encode of the same composed sheets at quality 35 (RGBA rows as
// they are, bottom row first) with the JPEGs written into a file; against the JPEG steps the
// export itself asks for (each sheet encoded, decoded and its decoded copy encoded again, at
// quality 35, the last JPEGs written into a file); and against the scaler's and the JPEG's steps
// on one thread: each page's texels as float colours, its bilinear rows at the fitted size, the
// scaled colours back in bytes with the picture's mip chain rebuilt by the engine's mip builder,
// the picture copied into its cell of a copy of the background, then the JPEG steps.
// The app's rows and the floors they are set against for processor time measure the process's
// time, every thread's; the book's floors, on one thread, are the wall to stay below.
// Run once: BookFilesBench
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <rapidjson/document.h>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "PlatformDependent/rEvoveZovize/EnginePlatformInternalCalls.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/GLESBenchSupport.h"
#include "VzTestPaths.h"

namespace
{
const char kBenchAssembly[] = "VuzadAppBench.dll";
constexpr int32_t kPages = 12;
// A decoded PNG's texture format, four bytes a pixel with alpha first.
constexpr uint32_t kFormatARGB32 = 5;

struct Picture
{
    const uint8_t* pixels;
    int32_t width, height;
};
std::vector<Picture> s_Pictures;
// The composed sheets the PDF export encodes, RGBA rows from the bottom.
std::vector<std::vector<uint8_t>> s_Sheets;
int32_t s_SheetWidth = 0, s_SheetHeight = 0;
std::vector<std::vector<uint8_t>> s_Pngs;
std::string s_Folder;
// The sheet's background (RGBA rows from the bottom), a page's size in its cell, and where each
// cell's picture starts on the sheet, row by row.
std::vector<uint8_t> s_Background;
int32_t s_FittedWidth = 0, s_FittedHeight = 0;
struct Placement
{
    int32_t x, y;
};
std::vector<Placement> s_Placements;

ScriptingMethodPtr LoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchAssembly, "PictureBookBench", "BookBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void AppendPng(png_structp png, png_bytep bytes, size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

void FlushNothing(png_structp) {}

bool EncodeFloor(const Picture& picture, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &AppendPng, &FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png,
                 info,
                 png_uint_32(picture.width),
                 png_uint_32(picture.height),
                 8,
                 PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = size_t(picture.width) * 4;
    for (int32_t row = picture.height - 1; row >= 0; --row)
        png_write_row(png, picture.pixels + row * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct PngSource
{
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void ReadPng(png_structp png, png_bytep destination, size_t count)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->at + count > source->bytes->size())
        png_error(png, "past the end");
    std::copy_n(source->bytes->data() + source->at, count, destination);
    source->at += count;
}

bool DecodeFloor(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PngSource source{&file, 0};
    png_set_read_fn(png, &source, &ReadPng);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels.resize(size_t(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 row = 0; row < height; ++row)
        rows[row] = pixels.data() + size_t(height - 1 - row) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(const std::vector<uint8_t>& bytes, std::string& out)
{
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        const char quad[4] = {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
        out.append(quad, 4);
    }
    if (i < bytes.size())
    {
        const uint32_t v = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0u);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
}

bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>& out)
{
    static int8_t values[256];
    if (values[0] == 0)
    {
        std::fill(std::begin(values), std::end(values), int8_t(-1));
        for (int k = 0; k < 64; ++k)
            values[uint8_t(kBase64[k])] = int8_t(k);
    }
    out.clear();
    out.reserve(length / 4 * 3);
    uint32_t v = 0;
    int bits = 0;
    for (size_t i = 0; i < length && text[i] != '='; ++i)
    {
        const int8_t value = values[uint8_t(text[i])];
        if (value < 0)
            return false;
        v = v << 6 | uint32_t(value);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(uint8_t(v >> bits));
        }
    }
    return true;
}

// The JSON of a string value: quoted, with its quotes and backslashes escaped (Base64 and the page
// records' JSON hold no other character JSON escapes).
void AppendJsonString(const std::string& text, std::string& out)
{
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '"' || text[i] == '\\')
        {
            out.append(text, start, i - start);
            out += '\\';
            start = i;
        }
    out.append(text, start, std::string::npos);
    out += '"';
}

std::string BookFloorPath()
{
    return s_Folder + "/BookFloor.json";
}

// The record floor's save; the size of the file written.
size_t SaveBookFloor()
{
    std::string book = "{\"pageCount\":" + std::to_string(kPages) + ",\"pages\":[";
    std::vector<uint8_t> png;
    std::string page;
    for (int32_t i = 0; i < kPages; ++i)
    {
        png.clear();
        EncodeFloor(s_Pictures[size_t(i)], png);
        page = "{\"pageNumber\":" + std::to_string(i + 1) + ",\"picture\":\"";
        AppendBase64(png, page);
        page += "\"}";
        if (i != 0)
            book += ',';
        AppendJsonString(page, book);
    }
    book += "]}";
    FILE* file = std::fopen(BookFloorPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    const size_t written = std::fwrite(book.data(), 1, book.size(), file);
    std::fclose(file);
    return written;
}

// The record floor's reopening; the pages decoded.
int32_t ReopenBookFloor()
{
    FILE* file = std::fopen(BookFloorPath().c_str(), "rb");
    if (file == nullptr)
        return 0;
    std::fseek(file, 0, SEEK_END);
    std::vector<char> text(size_t(std::ftell(file)) + 1, '\0');
    std::fseek(file, 0, SEEK_SET);
    const bool read = std::fread(text.data(), 1, text.size() - 1, file) == text.size() - 1;
    std::fclose(file);
    rapidjson::Document book;
    if (!read || book.ParseInsitu(text.data()).HasParseError() || !book.IsObject() || !book["pages"].IsArray())
        return 0;
    int32_t decoded = 0;
    std::vector<uint8_t> png, pixels;
    for (rapidjson::Value& pageText : book["pages"].GetArray())
    {
        rapidjson::Document page;
        if (page.ParseInsitu(const_cast<char*>(pageText.GetString())).HasParseError() || !page["picture"].IsString())
            continue;
        const rapidjson::Value& picture = page["picture"];
        if (!DecodeBase64(picture.GetString(), picture.GetStringLength(), png) || !DecodeFloor(png, pixels))
            continue;
        const int32_t width = s_Pictures[0].width, height = s_Pictures[0].height;
        pixels.resize(size_t(CalculateImageMipMapSize(width, height, kFormatARGB32)));
        CreateMipMap(pixels.data(), width, height, 1, CalculateMipMapCount3D(width, height, 1), kFormatARGB32);
        ++decoded;
    }
    return decoded;
}

struct JpegError
{
    jpeg_error_mgr manager;
    jmp_buf returnPoint;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->returnPoint, 1);
}

// libjpeg-turbo's encode of rows bottom row first, of the components given, at quality 35.
bool EncodeJpegFloor(const uint8_t* pixels, int32_t width, int32_t height, int components, J_COLOR_SPACE space, std::vector<uint8_t>& out)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.returnPoint) != 0)
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 35, FALSE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(components);
    for (int32_t row = height - 1; row >= 0; --row)
    {
        JSAMPROW line = const_cast<JSAMPROW>(pixels + size_t(row) * rowBytes);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

// libjpeg-turbo's decode into RGB rows, bottom row first.
bool DecodeJpegFloor(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegFail;
    if (setjmp(error.returnPoint) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * 3;
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW line = pixels.data() + size_t(info.output_height - 1 - info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool WriteFloorFile(const std::string& path, const std::vector<std::vector<uint8_t>>& parts)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = true;
    for (const std::vector<uint8_t>& part : parts)
        written = std::fwrite(part.data(), 1, part.size(), file) == part.size() && written;
    return std::fclose(file) == 0 && written;
}

void RunLoop(benchmark::State& state, const char* name)
{
    ScriptingMethodPtr loop = LoopMethod(name);
    for (auto _ : state)
    {
        ScriptingInvocation invocation(loop);
        invocation.AddInt(1);
        benchmark::DoNotOptimize(invocation.Invoke(nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}

void BM_SaveBook_App(benchmark::State& state)
{
    RunLoop(state, "SaveBook");
    ScriptingObjectPtr bytes = ScriptingInvocation(LoopMethod("BookBytes")).Invoke(nullptr);
    state.counters["book_bytes"] = double(*static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}

void BM_SaveBook_LibpngFloor(benchmark::State& state)
{
    std::vector<uint8_t> out;
    size_t total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (const Picture& picture : s_Pictures)
        {
            out.clear();
            EncodeFloor(picture, out);
            total += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["png_bytes"] = double(total);
}

void BM_SaveBook_RecordFloor(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = SaveBookFloor();
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["book_bytes"] = double(bytes);
}

void BM_ReopenBook_RecordFloor(benchmark::State& state)
{
    if (SaveBookFloor() == 0)
    {
        state.SkipWithError("the floor's book could not be written");
        return;
    }
    for (auto _ : state)
        if (ReopenBookFloor() != kPages)
        {
            state.SkipWithError("the floor's book did not read back");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kPages);
}

ScriptingMethodPtr PdfLoopMethod(const char* name)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchAssembly, "PictureBookBench", "PdfSheetsBenchLoops");
    return klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
}

void BM_PdfSheets_App(benchmark::State& state)
{
    ScriptingMethodPtr prepare = PdfLoopMethod("PreparePictures"), compose = PdfLoopMethod("ComposeSheets"), write = PdfLoopMethod("WritePdf");
    int64_t bytes = 0;
    for (auto _ : state)
    {
        // The sheets the export destroyed go (their destruction waits for a frame), and the
        // pictures come fresh.
        state.PauseTiming();
        GetDelayedCallManager().ClearAll();
        ScriptingInvocation(prepare).Invoke(nullptr);
        state.ResumeTiming();
        ScriptingInvocation(compose).Invoke(nullptr);
        bytes = *static_cast<int64_t*>(ScriptingObjectUnbox(ScriptingInvocation(write).Invoke(nullptr)));
    }
    state.counters["pdf_bytes"] = double(bytes);
}

void BM_PdfSheets_LibjpegFloor(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> jpegs(s_Sheets.size());
    const std::string path = s_Folder + "/SheetsFloor.jpg";
    for (auto _ : state)
    {
        for (size_t k = 0; k < s_Sheets.size(); ++k)
            EncodeJpegFloor(s_Sheets[k].data(), s_SheetWidth, s_SheetHeight, 4, JCS_EXT_RGBA, jpegs[k]);
        WriteFloorFile(path, jpegs);
    }
    size_t bytes = 0;
    for (const std::vector<uint8_t>& jpeg : jpegs)
        bytes += jpeg.size();
    state.counters["jpeg_bytes"] = double(bytes);
}

void BM_PdfSheets_JpegStepsFloor(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> jpegs(s_Sheets.size());
    std::vector<uint8_t> first, kept;
    const std::string path = s_Folder + "/SheetsStepsFloor.jpg";
    for (auto _ : state)
    {
        for (size_t k = 0; k < s_Sheets.size(); ++k)
        {
            EncodeJpegFloor(s_Sheets[k].data(), s_SheetWidth, s_SheetHeight, 4, JCS_EXT_RGBA, first);
            DecodeJpegFloor(first, kept);
            EncodeJpegFloor(kept.data(), s_SheetWidth, s_SheetHeight, 3, JCS_RGB, jpegs[k]);
        }
        WriteFloorFile(path, jpegs);
    }
}

struct FloatColour
{
    float r, g, b, a;
};

FloatColour Lerp(const FloatColour& a, const FloatColour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A page scaled as the export scales it, on one thread: its texels as float colours, the bilinear
// rows, the colours back in bytes and the picture's mip chain at the new size.
void ScalePageFloor(const Picture& page, std::vector<FloatColour>& source, std::vector<FloatColour>& scaled, std::vector<uint8_t>& picture)
{
    const int32_t width = page.width, height = page.height, newWidth = s_FittedWidth, newHeight = s_FittedHeight;
    source.resize(size_t(width) * height);
    for (size_t i = 0; i < source.size(); ++i)
    {
        const uint8_t* texel = page.pixels + i * 4;
        source[i] = {texel[0] / 255.0f, texel[1] / 255.0f, texel[2] / 255.0f, texel[3] / 255.0f};
    }
    scaled.resize(size_t(newWidth) * newHeight);
    const float ratioX = 1.0f / (float(newWidth) / float(width - 1)), ratioY = 1.0f / (float(newHeight) / float(height - 1));
    for (int32_t y = 0; y < newHeight; ++y)
    {
        const float yFloor = std::floor(ratioY * float(y)), yFraction = ratioY * float(y) - yFloor;
        const FloatColour* lower = source.data() + size_t(yFloor) * width;
        const FloatColour* upper = lower + width;
        for (int32_t x = 0; x < newWidth; ++x)
        {
            const float xFloor = std::floor(ratioX * float(x)), xFraction = ratioX * float(x) - xFloor;
            const size_t column = size_t(xFloor);
            scaled[size_t(y) * newWidth + x] =
                Lerp(Lerp(lower[column], lower[column + 1], xFraction), Lerp(upper[column], upper[column + 1], xFraction), yFraction);
        }
    }
    picture.resize(size_t(CalculateImageMipMapSize(newWidth, newHeight, kTexFormatRGBA32)));
    for (size_t i = 0; i < scaled.size(); ++i)
    {
        uint8_t* texel = picture.data() + i * 4;
        texel[0] = FloatChannelToByte(scaled[i].r), texel[1] = FloatChannelToByte(scaled[i].g);
        texel[2] = FloatChannelToByte(scaled[i].b), texel[3] = FloatChannelToByte(scaled[i].a);
    }
    CreateMipMap(picture.data(), newWidth, newHeight, 1, CalculateMipMapCount3D(newWidth, newHeight, 1), kTexFormatRGBA32);
}

void BM_PdfSheets_ScalerStepsFloor(benchmark::State& state)
{
    const size_t perSheet = s_Placements.size();
    std::vector<std::vector<uint8_t>> jpegs((s_Pictures.size() + perSheet - 1) / perSheet);
    std::vector<FloatColour> source, scaled;
    std::vector<uint8_t> picture, sheet, first, kept;
    const std::string path = s_Folder + "/SheetsScalerFloor.jpg";
    const size_t sheetRowBytes = size_t(s_SheetWidth) * 4, pictureRowBytes = size_t(s_FittedWidth) * 4;
    for (auto _ : state)
    {
        for (size_t k = 0; k < jpegs.size(); ++k)
        {
            sheet = s_Background;
            for (size_t cell = 0; cell < perSheet && k * perSheet + cell < s_Pictures.size(); ++cell)
            {
                ScalePageFloor(s_Pictures[k * perSheet + cell], source, scaled, picture);
                const Placement& at = s_Placements[cell];
                for (int32_t row = 0; row < s_FittedHeight; ++row)
                    std::copy_n(picture.data() + size_t(row) * pictureRowBytes,
                                pictureRowBytes,
                                sheet.data() + size_t(at.y + row) * sheetRowBytes + size_t(at.x) * 4);
            }
            EncodeJpegFloor(sheet.data(), s_SheetWidth, s_SheetHeight, 4, JCS_EXT_RGBA, first);
            DecodeJpegFloor(first, kept);
            EncodeJpegFloor(kept.data(), s_SheetWidth, s_SheetHeight, 3, JCS_RGB, jpegs[k]);
        }
        WriteFloorFile(path, jpegs);
    }
}

void BM_ReopenBook_App(benchmark::State& state)
{
    RunLoop(state, "ReopenBook");
}

void BM_ReopenBook_LibpngFloor(benchmark::State& state)
{
    std::vector<uint8_t> pixels;
    for (auto _ : state)
        for (const std::vector<uint8_t>& file : s_Pngs)
        {
            DecodeFloor(file, pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    state.SetItemsProcessed(state.iterations() * kPages);
}

// The engine with the graphics library's classes and calls (textures) on an OpenGL ES device of
// Mesa's surfaceless EGL (page textures upload as in the player), the platform's calls (the
// texture formats a texture may take), a time manager, a delayed-call manager (destruction) and a scripting manager over the engine assemblies, the JSON
// and image conversion modules, the app and the loops' assembly; the book's pages made and saved
// once, and the floor's PNGs of the same pictures.
bool SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllGraphicsLibraries();
    RegisterEnginePlatformInternalCalls();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    GfxDeviceGLES* device = StartBenchDeviceGLES();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    SetManagerPtrInTable(kDelayedCallManagerSlot,
                         Object::Produce(nullptr, &DelayedCallManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // The JSON module starts before the scripting manager makes its tables, as in the player.
    InitializeJSONSerializeModule(nullptr);
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments))
        return false;
    MonoManager* manager = new MonoManager();
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VuzadEngine.dll",
                             "VuzadEngine.CoreModule.dll",
                             "VuzadEngine.ImageConversionModule.dll",
                             "VuzadEngine.JSONSerializeModule.dll",
                             "VuzadApp.dll",
                             kBenchAssembly})
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(names.size(), 2, kMemTempAlloc);
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);

    char folder[] = "/tmp/bookfilesbenchXXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    s_Folder = folder;
    ScriptingMethodPtr setUp = LoopMethod("SetUpBook");
    if (setUp == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation invocation(setUp);
    invocation.AddString(s_Folder.c_str());
    ScriptingObjectPtr ready = invocation.Invoke(&exception);
    if (exception != nullptr || ready == nullptr || !*static_cast<bool*>(ScriptingObjectUnbox(ready)))
        return false;
    for (int32_t i = 0; i < kPages; ++i)
    {
        ScriptingInvocation pictureAt(LoopMethod("Picture"));
        pictureAt.AddInt(i);
        Texture2D* texture = ScriptingObjectGetCachedPtr<Texture2D>(pictureAt.Invoke(nullptr));
        if (texture == nullptr || texture->GetSharedTextureData() == nullptr)
            return false;
        s_Pictures.push_back({texture->GetSharedTextureData()->GetData(), texture->GetDataWidth(), texture->GetDataHeight()});
        s_Pngs.emplace_back();
        if (!EncodeFloor(s_Pictures.back(), s_Pngs.back()))
            return false;
    }
    ScriptingMethodPtr setUpSheets = PdfLoopMethod("SetUpSheets");
    if (setUpSheets == nullptr)
        return false;
    ScriptingInvocation sheets(setUpSheets);
    sheets.AddString(s_Folder.c_str());
    ready = sheets.Invoke(&exception);
    if (exception != nullptr || ready == nullptr || !*static_cast<bool*>(ScriptingObjectUnbox(ready)))
        return false;
    for (int32_t k = 0;; ++k)
    {
        ScriptingInvocation sheetAt(PdfLoopMethod("ComposedSheet"));
        sheetAt.AddInt(k);
        Texture2D* sheet = ScriptingObjectGetCachedPtr<Texture2D>(sheetAt.Invoke(nullptr));
        if (sheet == nullptr)
            break;
        s_SheetWidth = sheet->GetDataWidth();
        s_SheetHeight = sheet->GetDataHeight();
        const uint8_t* pixels = sheet->GetSharedTextureData()->GetData();
        s_Sheets.emplace_back(pixels, pixels + size_t(s_SheetWidth) * s_SheetHeight * 4);
    }
    Texture2D* background = ScriptingObjectGetCachedPtr<Texture2D>(ScriptingInvocation(PdfLoopMethod("Background")).Invoke(nullptr));
    if (background == nullptr || background->GetStoredTextureFormat() != int32_t(kTexFormatRGBA32) || background->GetDataWidth() != s_SheetWidth ||
        background->GetDataHeight() != s_SheetHeight)
        return false;
    const uint8_t* backgroundPixels = background->GetSharedTextureData()->GetData();
    s_Background.assign(backgroundPixels, backgroundPixels + size_t(s_SheetWidth) * s_SheetHeight * 4);
    const auto managedInt = [](const char* name) {
        return *static_cast<int32_t*>(ScriptingObjectUnbox(ScriptingInvocation(PdfLoopMethod(name)).Invoke(nullptr)));
    };
    s_FittedWidth = managedInt("FittedWidth");
    s_FittedHeight = managedInt("FittedHeight");
    for (int32_t row = 0; row < managedInt("SheetRows"); ++row)
        for (int32_t column = 0; column < managedInt("SheetColumns"); ++column)
        {
            ScriptingInvocation placedAt(PdfLoopMethod("PlacedAt"));
            placedAt.AddInt(row);
            placedAt.AddInt(column);
            const int32_t at = *static_cast<int32_t*>(ScriptingObjectUnbox(placedAt.Invoke(nullptr)));
            s_Placements.push_back({at / 65536, at % 65536});
        }
    return s_Sheets.size() == 2 && !s_Placements.empty() && s_FittedWidth > 0 && s_FittedHeight > 0 && s_Pictures[0].width >= 2 &&
           s_Pictures[0].height >= 2;
}
} // namespace

BENCHMARK(BM_SaveBook_App)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SaveBook_LibpngFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenBook_App)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReopenBook_LibpngFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBook_RecordFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReopenBook_RecordFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PdfSheets_App)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PdfSheets_LibjpegFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfSheets_JpegStepsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfSheets_ScalerStepsFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    const int status = RunBenchmarks(argc, argv, &SetUp, "BookFilesBench: the engine, the managed runtime or the book did not start");
    if (!s_Folder.empty())
        std::system(("rm -rf '" + s_Folder + "'").c_str());
    return status;
}

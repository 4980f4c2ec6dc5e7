/*
 * Encodes RGB rows to JPEG and decodes JPEG and PNG from memory or through a read callback. The
 * JPEG writer collects its output in a staging buffer that is appended piece by piece, and the
 * decoders pull their input through ImageDecoder. A decoder is used in a fixed order, ReadHeader
 * for the size and then Decode for the pixels, and a failure in the first makes the second do
 * nothing. Library errors end in a longjmp, so whatever must be released after one is held in heap
 * blocks or members, not in locals with destructors.
 */
#include "Modules/ImageConversion/ImageConversionCore.h"
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>
#include <png.h>

static_assert(JPEG_LIB_VERSION == 62, "the codecs use libjpeg's interface 62");

void AppendToByteArray(dynamic_array<uint8_t>& output, const void* bytes, size_t length)
{
    const size_t needed = output.size() + length;
    // Grows by at least half the capacity so that many small appends stay cheap: size 900,
    // capacity 1000 and 200 more bytes need 1100 but reserve 1500. The reallocation can move the
    // array, so bytes must not point into output.
    if (needed > output.capacity())
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2));
    const size_t at = output.size();
    output.resize_uninitialized(needed);
    if (length != 0)
        std::memcpy(output.data() + at, bytes, length);
}

// libjpeg's error manager followed by the return point its error exit jumps to.
struct JpegErrorBlock
{
    // Must stay first: JpegErrorExit turns libjpeg's pointer to the manager back into a pointer to
    // the whole block.
    jpeg_error_mgr manager;
    jmp_buf returnPoint;
};

namespace
{
constexpr int32_t kJpegStagingSize = 65535;
constexpr size_t kJpegInputSize = 65536;

// libjpeg requires that error_exit does not return. The function that called setjmp on this block
// must still be running, which is why the JPEG decoder sets the return point anew in both
// ReadHeader and Decode.
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    JpegErrorBlock* block = reinterpret_cast<JpegErrorBlock*>(info->err);
    longjmp(block->returnPoint, 1);
}

// ---- JPEG writing ---------------------------------------------------------------------------

typedef void (*JpegWriteCallback)(void* context, const void* bytes, size_t length);

struct JpegCallbackDestination
{
    // First member, so that info->dest can be cast to the whole structure.
    jpeg_destination_mgr manager;
    JOCTET* buffer;
    int32_t bufferSize;
    int64_t pending;
    uint32_t* total;
    int32_t discarded;
    void* context;
    JpegWriteCallback callback;
};

void InitDestination(j_compress_ptr info)
{
    JpegCallbackDestination* destination = reinterpret_cast<JpegCallbackDestination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = size_t(destination->bufferSize);
    destination->pending = 0;
    destination->discarded = 0;
}

// libjpeg calls this when the buffer is full and expects all bufferSize bytes to be taken,
// whatever free_in_buffer says. Without a callback the bytes are dropped and the loss is counted.
// Returning FALSE would suspend the compression.
boolean EmptyOutputBuffer(j_compress_ptr info)
{
    JpegCallbackDestination* destination = reinterpret_cast<JpegCallbackDestination*>(info->dest);
    if (destination->callback != nullptr)
        destination->callback(destination->context, destination->buffer, size_t(destination->bufferSize));
    else
        ++destination->discarded;
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = size_t(destination->bufferSize);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    JpegCallbackDestination* destination = reinterpret_cast<JpegCallbackDestination*>(info->dest);
    // Records the size of the tail without delivering it; CompressRows appends it. With 65535
    // bytes of buffer and 65000 free, 535 are pending.
    destination->pending = destination->bufferSize - int64_t(destination->manager.free_in_buffer);
    if (destination->total != nullptr)
        *destination->total += uint32_t(destination->pending);
}

void SetJpegCallbackDestination(j_compress_ptr info, JOCTET* buffer, int32_t bufferSize, uint32_t* total, void* context, JpegWriteCallback callback)
{
    // The permanent pool ties the destination's life to the compress object: jpeg_destroy_compress
    // frees it.
    if (info->dest == nullptr)
        info->dest = static_cast<jpeg_destination_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegCallbackDestination)));
    JpegCallbackDestination* destination = reinterpret_cast<JpegCallbackDestination*>(info->dest);
    destination->manager.init_destination = &InitDestination;
    destination->manager.empty_output_buffer = &EmptyOutputBuffer;
    destination->manager.term_destination = &TermDestination;
    destination->buffer = buffer;
    destination->bufferSize = bufferSize;
    destination->pending = 0;
    destination->total = total;
    destination->discarded = 0;
    destination->context = context;
    destination->callback = callback;
}

// Plain state of one JPEG write: nothing here has a destructor, so the return point may skip it.
struct JpegWriteState
{
    jpeg_compress_struct compress;
    JpegErrorBlock error;
    JOCTET* staging;
    uint32_t total;
    dynamic_array<uint8_t>* output;
    AppendBytesFunction append;
};

void AppendStaging(void* context, const void* bytes, size_t length)
{
    JpegWriteState* state = static_cast<JpegWriteState*>(context);
    state->append(*state->output, bytes, length);
}

bool CompressRows(JpegWriteState& state, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t quality)
{
    jpeg_compress_struct& info = state.compress;
    // jpeg_std_error fills in the whole manager, so the replacement of error_exit has to follow
    // it. Both come before jpeg_CreateCompress, which can already report an error.
    info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = &JpegErrorExit;
    if (setjmp(state.error.returnPoint) != 0)
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(info));
    SetJpegCallbackDestination(&info, state.staging, kJpegStagingSize, &state.total, &state, &AppendStaging);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and reset the quality, which fixes the order of these
    // calls.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    for (int32_t row = height - 1; row >= 0; --row)
    {
        JSAMPROW line = const_cast<JSAMPROW>(pixels + int64_t(row) * rowBytes);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    const JpegCallbackDestination* destination = reinterpret_cast<const JpegCallbackDestination*>(info.dest);
    // jpeg_finish_compress calls TermDestination, which sets pending, so the tail can be appended
    // only after it. jpeg_destroy_compress frees the destination and must come last.
    state.append(*state.output, state.staging, size_t(destination->pending));
    jpeg_destroy_compress(&info);
    return true;
}

// ---- JPEG reading ---------------------------------------------------------------------------

struct JpegCallbackSource
{
    jpeg_source_mgr manager;
    ImageDecoder* decoder;
    // The two extra bytes leave room for the end-of-image marker that FillInputBuffer adds after a
    // short read.
    JOCTET buffer[kJpegInputSize + 2];
};

void SourceNothing(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegCallbackSource* source = reinterpret_cast<JpegCallbackSource*>(info->src);
    // A short read counts as the end of the data. With 100 bytes left the buffer gets 102, and the
    // next call, reading 0, delivers 2. A truncated JPEG is thus brought to an end instead of
    // suspending the decoder.
    size_t count = source->decoder->ReadBytes(source->buffer, kJpegInputSize);
    if (count < kJpegInputSize)
    {
        // A source that ran dry keeps delivering end-of-image markers.
        source->buffer[count] = 0xFF;
        source->buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& manager = *info->src;
    // Ends because each refill supplies at least two bytes. Skipping 70000 with 1000 buffered
    // leaves 69000, a full refill brings that to 3464, and the pointer then advances by 3464 in
    // the next buffer.
    while (size_t(count) > manager.bytes_in_buffer)
    {
        count -= long(manager.bytes_in_buffer);
        FillInputBuffer(info);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= size_t(count);
}

void SetJpegCallbackSource(j_decompress_ptr info, ImageDecoder* decoder)
{
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_large)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegCallbackSource)));
    JpegCallbackSource* source = reinterpret_cast<JpegCallbackSource*>(info->src);
    source->manager.init_source = &SourceNothing;
    source->manager.fill_input_buffer = &FillInputBuffer;
    source->manager.skip_input_data = &SkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &SourceNothing;
    source->decoder = decoder;
    // The first buffer is filled here, so init_source has nothing to do. The read starts at once
    // and needs the decoder field set before it.
    FillInputBuffer(info);
}

// ---- PNG reading ----------------------------------------------------------------------------

void IgnorePngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep destination, size_t count)
{
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    // png_error does not return. Unlike with the JPEG source, data that ends early is therefore a
    // failure.
    if (decoder->ReadBytes(destination, count) != count)
        png_error(png, "Read Error");
}

size_t ReadMemory(void* context, void* destination, size_t count)
{
    return static_cast<MemoryReader*>(context)->Read(destination, count);
}
}

bool WriteJPEG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t quality, dynamic_array<uint8_t>& output,
               AppendBytesFunction append)
{
    // The state is on the heap and zeroed: its values survive the longjmp, and a null mem lets
    // jpeg_destroy_compress run even if creation failed. Staging is allocated and freed here,
    // outside CompressRows, so both outcomes release it.
    JpegWriteState* state = static_cast<JpegWriteState*>(std::calloc(1, sizeof(JpegWriteState)));
    if (state == nullptr)
        return false;
    state->staging = static_cast<JOCTET*>(std::malloc(kJpegStagingSize));
    state->output = &output;
    state->append = append;
    const bool written = state->staging != nullptr && CompressRows(*state, pixels, width, height, rowBytes, quality);
    std::free(state->staging);
    std::free(state);
    return written;
}

size_t MemoryReader::Read(void* destination, size_t count)
{
    // A request beyond the end is cut short: with 10 bytes left, asking for 16 returns 10 and the
    // next call 0.
    const size_t copied = size_t(std::min<uint64_t>(count, remaining));
    if (copied != 0)
        std::memcpy(destination, data, copied);
    data += copied;
    remaining -= copied;
    return copied;
}

ImageDecoder::ImageDecoder(const void* data, size_t length)
{
    m_Reader.data = static_cast<const uint8_t*>(data);
    m_Reader.remaining = uint32_t(length);
    m_Failed = data == nullptr || length == 0;
    // Points into this object, so a decoder reading from memory must stay at its address.
    m_Context = &m_Reader;
    m_Read = &ReadMemory;
}

void ImageDecoder::Open(ImageReadCallback read, void* context)
{
    // All three fields are set first, because ReadHeader reads through the callback at once and
    // gives up if m_Failed is still set from the constructor.
    m_Read = read;
    m_Context = context;
    m_Failed = false;
    ReadHeader();
}

void ImageDecoder::Fail()
{
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

void PngDecoder::Release()
{
    // The rows are still allocated here when libpng jumped out of Decode. Nulling the pointers
    // lets Release run again without a double free.
    std::free(m_Rows);
    m_Rows = nullptr;
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
    {
        Fail();
        return;
    }
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &IgnorePngWarning);
    m_Info = m_Png != nullptr ? png_create_info_struct(m_Png) : nullptr;
    if (m_Info == nullptr)
    {
        Release();
        Fail();
        return;
    }
    if (setjmp(png_jmpbuf(m_Png)) != 0)
    {
        Release();
        Fail();
        return;
    }
    // The cast to the base class matters: ReadPngBytes gets a void pointer back and reads it as an
    // ImageDecoder pointer.
    png_set_read_fn(m_Png, static_cast<ImageDecoder*>(this), &ReadPngBytes);
    png_read_info(m_Png, m_Info);
    m_Width = png_get_image_width(m_Png, m_Info);
    m_Height = png_get_image_height(m_Png, m_Info);
}

bool PngDecoder::SetTransforms(uint32_t format)
{
    const int colorType = png_get_color_type(m_Png, m_Info);
    const int bitDepth = png_get_bit_depth(m_Png, m_Info);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // Each accepted layout has four bytes a pixel, and opaque files are given alpha 0xFF. For
    // format 5 the alpha goes in front, added there when the file has none and moved there when it
    // has.
    switch (format)
    {
        case 14:
            png_set_bgr(m_Png);
            if (!hasAlpha)
                png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        case 5:
            if (!hasAlpha)
                png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(m_Png);
            break;
        case 4:
            if (!hasAlpha)
                png_set_add_alpha(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        default: return false;
    }
    // These requests are merely recorded; png_read_update_info in Decode puts them into effect.
    // Together they bring 16-bit, packed, palette and gray input to 8-bit RGB channels, and tRNS
    // transparency to a real alpha channel.
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    // A chunk with a wrong checksum is used without a warning instead of ending the decode.
    png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(m_Png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand(m_Png);
    if (png_get_valid(m_Png, m_Info, PNG_INFO_tRNS) != 0)
        png_set_expand(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_Png);
    double fileGamma = 0.0;
    if (png_get_gAMA(m_Png, m_Info, &fileGamma) != 0)
        png_set_gamma(m_Png, 2.0, fileGamma);
    return true;
}

void PngDecoder::Decode(uint8_t* destination, int32_t rowBytes, bool flip, uint32_t format)
{
    if (m_Failed)
        return;
    if (setjmp(png_jmpbuf(m_Png)) != 0)
    {
        Release();
        Fail();
        return;
    }
    // png_error jumps to the return point above, so this and the later checks share its cleanup.
    if (!SetTransforms(format))
        png_error(m_Png, "Unsupported destination format");
    // Must come before png_read_update_info. Gives 7 passes for an interlaced file and 1
    // otherwise.
    const int passes = png_set_interlace_handling(m_Png);
    png_read_update_info(m_Png, m_Info);
    // The rows libpng writes must fit the rows given.
    if (rowBytes < 0 || png_get_rowbytes(m_Png, m_Info) > size_t(rowBytes))
        png_error(m_Png, "Row too wide for the destination");
    // Kept in a member because a local pointer assigned after setjmp would be indeterminate after
    // a jump; Release frees it.
    m_Rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * std::max<uint32_t>(m_Height, 1)));
    if (m_Rows == nullptr)
        png_error(m_Png, "Out of memory");
    for (uint32_t i = 0; i < m_Height; ++i)
        m_Rows[i] = destination + int64_t(rowBytes) * (flip ? m_Height - 1 - i : i);
    // Each pass goes over the whole picture again, since later interlace passes fill in pixels
    // between those already there.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(m_Png, m_Rows, nullptr, m_Height);
    std::free(m_Rows);
    m_Rows = nullptr;
    png_read_end(m_Png, m_Info);
}

void JpegDecoder::Release()
{
    // Has to precede the frees, as it works on the block. A block that was zeroed but never
    // created has a null mem, and the call then does nothing.
    if (m_Decompress != nullptr)
        jpeg_destroy_decompress(m_Decompress);
    std::free(m_Decompress);
    std::free(m_Error);
    m_Decompress = nullptr;
    m_Error = nullptr;
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
    {
        Fail();
        return;
    }
    m_Decompress = static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
    m_Error = static_cast<JpegErrorBlock*>(std::calloc(1, sizeof(JpegErrorBlock)));
    if (m_Decompress == nullptr || m_Error == nullptr)
    {
        Release();
        Fail();
        return;
    }
    m_Decompress->err = jpeg_std_error(&m_Error->manager);
    m_Error->manager.error_exit = &JpegErrorExit;
    if (setjmp(m_Error->returnPoint) != 0)
    {
        Release();
        Fail();
        return;
    }
    jpeg_CreateDecompress(m_Decompress, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    SetJpegCallbackSource(m_Decompress, this);
    const int result = jpeg_read_header(m_Decompress, TRUE);
    if (result != JPEG_HEADER_OK || m_Decompress->image_height == 0)
    {
        Release();
        Fail();
        return;
    }
    m_Width = m_Decompress->image_width;
    m_Height = m_Decompress->image_height;
}

void JpegDecoder::Decode(uint8_t* destination, int32_t rowBytes, bool flip, uint32_t format)
{
    if (m_Failed)
        return;
    if (setjmp(m_Error->returnPoint) != 0)
    {
        Release();
        Fail();
        return;
    }
    // Set between jpeg_read_header, which picks a default, and jpeg_start_decompress, which acts
    // on it. The JCS_EXT layouts with alpha fill it as opaque.
    switch (format)
    {
        case 3: m_Decompress->out_color_space = JCS_RGB; break;
        case 4: m_Decompress->out_color_space = JCS_EXT_RGBA; break;
        case 5: m_Decompress->out_color_space = JCS_EXT_ARGB; break;
        case 8: m_Decompress->out_color_space = JCS_EXT_BGR; break;
        case 14: m_Decompress->out_color_space = JCS_EXT_BGRA; break;
        default:
            Release();
            Fail();
            return;
    }
    // The scanlines must fit the rows given, and be as many as the header said.
    if (!jpeg_start_decompress(m_Decompress) || rowBytes < 0 || int64_t(m_Decompress->output_width) * m_Decompress->output_components > rowBytes ||
        m_Decompress->output_height != m_Height)
    {
        Release();
        Fail();
        return;
    }
    while (m_Decompress->output_scanline < m_Decompress->output_height)
    {
        // jpeg_read_scanlines advances output_scanline, so the index is taken before the call.
        // With flip and 4 rows, scanline 0 lands in row 3.
        const uint32_t k = m_Decompress->output_scanline;
        JSAMPROW row = destination + int64_t(rowBytes) * (flip ? m_Height - 1 - k : k);
        if (jpeg_read_scanlines(m_Decompress, &row, 1) != 1)
        {
            Release();
            Fail();
            return;
        }
    }
    jpeg_finish_decompress(m_Decompress);
    // The libjpeg blocks are gone after this, so another Decode needs a new ReadHeader first; the
    // size fields keep their values.
    Release();
}

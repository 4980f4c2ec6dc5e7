/*
 * Converts between times and frame indices, forwards the shorter open calls to the range form, and
 * creates clip media through an installed constructor. The time functions read the attributes on
 * each call, so they follow a frame rate or count that changes later. UpdateAverage allows
 * concurrent callers, while the constructor pointer is a plain static.
 */
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include <cmath>
#include <limits>
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Clocks.h"

namespace
{
VideoClipMediaConstructor s_WebMConstructor = nullptr;
constexpr int32_t kVideoMediaKindWebM = 4;
}

double VideoMedia::GetDuration()
{
    const SimpleMediaAttributes* attributes = GetAttributes();
    const double rate = attributes->GetFrameRate();
    // The negated comparison also sends a NaN rate to 0. Otherwise 300 frames at 30 per second
    // give 10 seconds.
    if (!(rate > 0.0))
        return 0.0;
    return double(attributes->GetFrameCount()) / rate;
}

int64_t VideoMedia::TimeToFrame(double time)
{
    // Round half up to a frame index. A time or rate that is not a number (a seek on media with
    // no frame rate) gives frame 0; one past the index range gives its nearest end.
    const double frame = time * double(GetAttributes()->GetFrameRate()) + 0.5;
    if (std::isnan(frame))
        return 0;
    // 2^63 is exact as a double but one too large for int64_t, hence >= here; -2^63 still fits,
    // hence < below.
    if (frame >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (frame < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(frame);
}

double VideoMedia::FrameToTime(int64_t frame)
{
    return double(frame) / double(GetAttributes()->GetFrameRate());
}

bool VideoClipMedia::Open(const core::string& path, char mode, SimpleMediaAttributes& attributes)
{
    return Open(path, 0, 0, mode, attributes);
}

// Both other forms end here by default, so a class that overrides this one alone serves all three.
bool VideoClipMedia::Open(const core::string&, uint64_t, uint64_t, char, SimpleMediaAttributes&)
{
    return false;
}

bool VideoClipMedia::Open(const core::string& path, const core::string&, uint64_t offset, uint64_t size, char mode, SimpleMediaAttributes& attributes)
{
    return Open(path, offset, size, mode, attributes);
}

VideoClipMedia* CreateVideoClipMedia(int32_t kind)
{
    if (kind != kVideoMediaKindWebM || s_WebMConstructor == nullptr)
        return nullptr;
    return s_WebMConstructor();
}

void DestroyVideoClipMedia(VideoClipMedia* media)
{
    if (media != nullptr)
        VZ_DELETE(media, kMemVideo);
}

void SetWebMVideoClipMediaConstructor(VideoClipMediaConstructor constructor)
{
    s_WebMConstructor = constructor;
}

VideoClipMediaConstructor GetWebMVideoClipMediaConstructor()
{
    return s_WebMConstructor;
}

void UpdateAverage(VideoRunningAverage& average, uint64_t ticks)
{
    const float sample = float(double(ticks) * GetTimebaseRatio() / 1e9);
    float value = average.value.load();
    for (;;)
    {
        // A value of 0 stands for no sample yet. With weight 0.9, an average of 0.010 and a sample
        // of 0.020 give 0.019.
        const float start = value == 0.0f ? sample : value;
        const float next = (1.0f - average.weight) * start + average.weight * sample;
        // On failure the exchange reloads value, so the next round builds on the other thread's
        // update instead of overwriting it.
        if (average.value.compare_exchange_weak(value, next))
            return;
    }
}

void ReduceFraction(int32_t& numerator, int32_t& denominator)
{
    if (denominator <= 1)
        return;
    int32_t a = numerator < 0 ? -numerator : numerator;
    int32_t b = denominator;
    // Euclid's algorithm: 50/20 runs through (50, 20), (20, 10), (10, 0) and becomes 5/2; 0/8
    // becomes 0/1.
    while (b != 0)
    {
        const int32_t t = a % b;
        a = b;
        b = t;
    }
    if (a == 0)
        return;
    numerator /= a;
    denominator /= a;
}

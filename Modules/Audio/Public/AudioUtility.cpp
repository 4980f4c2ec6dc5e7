/*
 * Finds an object's rigid body, reports failed kit calls, and does the cutoff and fast exponent
 * arithmetic for audio code. The arithmetic is stateless: ExponentialApproach feeds FastLog2 into
 * FastPow2, and both work directly on the bits of a 32-bit float. SetLowpassCutoff sends its kit
 * call through CheckAudioKitResult, so a failure is logged and execution continues.
 */
#include "Modules/Audio/Public/AudioUtility.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The persistent class number of the rigid body, which the physics module registers.
constexpr ClassID kRigidbodyClassID = 54;
}

Vuzad::Component* FindRigidbody(const GameObject& gameObject)
{
    // The class number must match exactly, and the first match in component order wins.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentAtIndex(i).GetClassType()->classID == kRigidbodyClassID)
            return &gameObject.GetComponentAtIndex(i);
    return nullptr;
}

bool CheckAudioKitResult(FMOD_RESULT result, const char* unit, int32_t line, const char* call)
{
    if (result == FMOD_OK)
        return true;
    ReportFormatted(unit, line, kModeError, 0, "%s(%d) : Error executing %s (%s)", unit, line, call, FMOD_ErrorString(result));
    return false;
}

float LowpassCutoffFromLevel(float level)
{
    if (level < 0.0f)
        return 10.0f;
    return std::min(level, 1.0f) * 21990.0f + 10.0f;
}

void SetLowpassCutoff(FMOD::DSP* lowpass, float cutoff)
{
    if (lowpass == nullptr)
        return;
    VZ_AUDIO_CHECK(lowpass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, cutoff));
}

float FastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const float exponent = float(int32_t((bits >> 23) & 0xFF) - 127);
    // Exponent bits of 127 put the mantissa in [1, 2), so m lies in [0, 1). For 8 the exponent is
    // 3 and m is 0, giving 3; an input of 0 gives -127.
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float m = mantissa - 1.0f;
    return exponent + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

float FastPow2(float x)
{
    // The upper limit keeps the exponent bits at 254, because 255 would encode infinity.
    const float y = std::clamp(x, -127.0f, 127.0f);
    const float whole = std::floor(y);
    const float f = y - whole;
    // 2^whole with whole + 127 as the exponent bits: 0 at the bottom of the range.
    const uint32_t exponentBits = uint32_t(int32_t(whole) + 127) << 23;
    float power;
    std::memcpy(&power, &exponentBits, sizeof(power));
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

float FastPow10(float x)
{
    return FastPow2(3.322996f * x);
}

float ExponentialApproach(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    // With a = 0.75 and b = 2, log2(0.25) = -2 is halved to -1, and the result is 1 - 0.5 = 0.5.
    const float exponent = std::max(FastLog2(1.0f - a) * (1.0f / b), -127.0f);
    return 1.0f - FastPow2(exponent);
}

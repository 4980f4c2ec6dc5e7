#pragma once
// Small helpers the audio components share: the checked kit call, the low-pass cutoff of a
// normalised level and its kit parameter, and the fast exponential approach of the mixer runtime.
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Logging/LogAssert.h"

// Logs a failed kit call as the error "<unit>(<line>) : Error executing <call> (<kit text>)" and
// answers whether it succeeded; the caller goes on either way.
bool CheckAudioKitResult(FMOD_RESULT result, const char* unit, int32_t line, const char* call);
// A kit call checked at the caller's unit and line, its text as written.
#define VZ_AUDIO_CHECK(call) CheckAudioKitResult((call), VZ_REPORT_UNIT, __LINE__, #call)

class GameObject;
namespace Vuzad
{
class Component;
}
// The game object's rigid body component (the physics module's class number), or null.
Vuzad::Component* FindRigidbody(const GameObject& gameObject);

// The low-pass cutoff in Hz of a normalised level: 10 for a negative level, else
// min(level, 1) x 21990 + 10.
float LowpassCutoffFromLevel(float level);
// Sets the low-pass unit's parameter 0 to the cutoff through the kit; nothing without a unit.
void SetLowpassCutoff(FMOD::DSP* lowpass, float cutoff);
// log2 from the float's exponent and a cubic in its mantissa.
float FastLog2(float x);
// 2^x for x clamped to [-127, 127]: a quadratic in the fraction times 2^floor(x) built in the
// float's exponent bits (so exactly 0 at -127).
float FastPow2(float x);
// 10^x as FastPow2(3.322996 x).
float FastPow10(float x);
// 1 - (1 - a)^(1 / b) with a fast base-2 logarithm and power; 1 when b <= 0.
float ExponentialApproach(float a, float b);

// The high and low 32-bit words of a 64-bit DSP clock value.
inline uint32_t Vuzad_HiWord(uint64_t value)
{
    return uint32_t(value >> 32);
}
inline uint32_t Vuzad_LoWord(uint64_t value)
{
    return uint32_t(value & 0xFFFFFFFFu);
}

#include "Runtime/Export/Math/MathBindings.h"

#include <cmath>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Random/rand.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Where the zero-forward report of LookRotation is attributed.
const char* const kMathScriptingSource = "./Runtime/Math/MathScripting.h";
constexpr int32_t kLookRotationZeroLine = 85;
}

namespace MathBindings
{
float ClampInterpolant(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    const Quaternionf blend(a.x + (target.x - a.x) * t, a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t, a.w + (target.w - a.w) * t);
    const float length = Magnitude(blend);
    return Quaternionf(blend.x / length, blend.y / length, blend.z / length, blend.w / length);
}

Vector3f QuaternionToEulerRad(const Quaternionf& q)
{
    const float length = Magnitude(q);
    const Quaternionf unit = length < 0.00001f ? kQuaternionIdentity : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    return QuaternionToEuler(unit, kOrderZXY);
}

Quaternionf AngleAxis(float angleDegrees, const Vector3f& axis)
{
    const float length = Magnitude(axis);
    if (!(length > 0.000001f))
        return kQuaternionIdentity;
    const float half = angleDegrees / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(axis.x / length * s, axis.y / length * s, axis.z / length * s, std::cos(half));
}

Quaternionf LookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf result = kQuaternionIdentity;
    if (LookRotationToQuaternion(forward, up, result))
        return result;
    const float length = Magnitude(forward);
    if (length > 0.00001f)
    {
        Matrix3x3f m;
        FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length, m);
        MatrixToQuaternion(m, result);
        return result;
    }
    DebugStringToFile("Look rotation viewing vector is zero", kMathScriptingSource, kLookRotationZeroLine, kModeLog);
    return kQuaternionIdentity;
}

}

void Vector3_Slerp_Injected(Vector3f* a, Vector3f* b, float t, Vector3f* ret)
{
    *ret = SlerpVector3(*a, *b, MathBindings::ClampInterpolant(t));
}

// The conjugate: a non-unit quaternion is not inverted.
void Quaternion_Inverse_Injected(Quaternionf* rotation, Quaternionf* ret)
{
    *ret = Conjugate(*rotation);
}

void Quaternion_Slerp_Injected(Quaternionf* a, Quaternionf* b, float t, Quaternionf* ret)
{
    *ret = QuaternionSlerp(*a, *b, MathBindings::ClampInterpolant(t));
}

void Quaternion_Lerp_Injected(Quaternionf* a, Quaternionf* b, float t, Quaternionf* ret)
{
    *ret = MathBindings::QuaternionLerp(*a, *b, MathBindings::ClampInterpolant(t));
}

void Quaternion_Internal_FromEulerRad_Injected(Vector3f* euler, Quaternionf* ret)
{
    *ret = EulerToQuaternion(*euler, kOrderZXY);
}

void Quaternion_Internal_ToEulerRad_Injected(Quaternionf* rotation, Vector3f* ret)
{
    *ret = MathBindings::QuaternionToEulerRad(*rotation);
}

void Quaternion_AngleAxis_Injected(float angle, Vector3f* axis, Quaternionf* ret)
{
    *ret = MathBindings::AngleAxis(angle, *axis);
}

void Quaternion_LookRotation_Injected(Vector3f* forward, Vector3f* upwards, Quaternionf* ret)
{
    *ret = MathBindings::LookRotation(*forward, *upwards);
}

float Mathf_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_PerlinNoise(float x, float y)
{
    return PerlinNoise::NoiseNormalized(x, y);
}

// The global generator lives from the static-initialisation pass to the clean-up pass; outside it
// the calls answer their lower bound without drawing.
float Random_Range(float minInclusive, float maxInclusive)
{
    RandomGenerator* generator = GetGlobalRandomGenerator();
    return generator != nullptr ? generator->RangeFloat(minInclusive, maxInclusive) : minInclusive;
}

int32_t Random_RandomRangeInt(int32_t minInclusive, int32_t maxExclusive)
{
    RandomGenerator* generator = GetGlobalRandomGenerator();
    return generator != nullptr ? generator->RangeInt(minInclusive, maxExclusive) : minInclusive;
}

float Random_get_value()
{
    RandomGenerator* generator = GetGlobalRandomGenerator();
    return generator != nullptr ? generator->NextFloat() : 0.0f;
}

// A list's backing array is its first field.
ScriptingArrayPtr NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    return *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + kScriptingObjectHeaderSize);
}

#pragma once
// The wind of one tree or local wind: a direction and strength that move towards their targets
// over the responses' time scales, random gusts on top, and the fifteen shader vectors
// ("_ST_Wind...") sampled from the tree's parameter curves at the resulting strength. Main thread.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct TreeWind
{
    // The parameter block: 10-sample curves and scalars; curve k is the samples P[k] to P[k + 9].
    static constexpr int32_t kParameterCount = 333;
    static constexpr int32_t kCurveSamples = 10;
    static constexpr int32_t kPhaseCount = 10;
    static constexpr int32_t kSpeed = 316;
    static constexpr int32_t kGustFrequency = 322;
    static constexpr int32_t kGustStrengthA = 323;
    static constexpr int32_t kGustStrengthB = 324;
    static constexpr int32_t kGustDurationA = 325;
    static constexpr int32_t kGustDurationB = 326;
    static constexpr int32_t kGustRiseScalar = 327;
    static constexpr int32_t kGustFallScalar = 328;
    static constexpr int32_t kAnchorOffset = 329;
    static constexpr int32_t kAnchorScale = 332;

    // The outputs, in the order of their property names.
    enum Output : int32_t
    {
        kWindVector,
        kWindGlobal,
        kWindBranch,
        kWindBranchTwitch,
        kWindBranchWhip,
        kWindBranchAnchor,
        kWindBranchAdherences,
        kWindTurbulences,
        kWindLeaf1Ripple,
        kWindLeaf1Tumble,
        kWindLeaf1Twitch,
        kWindLeaf2Ripple,
        kWindLeaf2Tumble,
        kWindLeaf2Twitch,
        kWindFrondRipple,
        kOutputCount
    };

    float strengthResponse = 0.0f;
    float directionResponse = 0.0f;
    float anchorHeight = 0.0f;
    float anchorDistance = 0.0f;
    float parameters[kParameterCount] = {};
    // Scale the second and third adherence channels by the anchor scale.
    bool options[2] = {};

    float currentStrength = 0.0f;
    Vector3f currentDirection = kVector3Zero;
    double lastTime = -1.0;
    bool gustingEnabled = false;
    float gustStrength = 0.0f;

    double gustTarget = 0.0;
    double gustRiseEnd = 0.0;
    double gustEnd = 0.0;
    double gustStartTime = 0.0;
    double gustStartStrength = 0.0;
    double gustFallStart = 0.0;

    float targetStrength = 0.0f;
    double strengthChangeStart = 0.0;
    double strengthChangeEnd = 0.0;
    float strengthAtChangeStart = 0.0f;

    Vector3f targetDirection = kVector3Zero;
    Vector3f middleDirection = kVector3Zero;
    double directionChangeStart = 0.0;
    double directionChangeEnd = 0.0;
    Vector3f directionAtChangeStart = kVector3Zero;

    float driftX = 0.0f;
    float driftY = 0.0f;
    float phaseDeltas[kPhaseCount] = {};
    float phases[kPhaseCount] = {};
    Vector4f outputs[kOutputCount] = {};

    // Starts the moves towards a new direction and strength at the last time.
    void SetDirectionAndStrength(const Vector3f& direction, float strength);
    // Steps the simulation to time; without enabled, writes the rest outputs only.
    void Advance(bool enabled, double time);
    // Records the time without stepping.
    void SetTime(double time) { lastTime = time; }

    // Curve c sampled at strength s (the blend of its two samples around 9 s).
    float SampleCurve(int32_t curve, float strength) const;

private:
    void StepGust(double now, double dt);
    // The ripple, tumble and twitch vectors of leaf set 0 or 1 at the strength.
    void WriteLeafOutputs(int32_t leaf, float strength);
    void WriteRestOutputs();
};

// The process's gust generator: xorshift128 seeded 0 (x 0, y 1, z 1812433254, w 1900727103) on
// first use; each number is the low 23 bits of w after a step, times 2^-23 (in [0, 1)).
float NextTreeWindRandom();
// Seeds the generator anew, as on first use.
void ResetTreeWindRandom();

#pragma once
// Continuous collision: the first fraction of a step at which two moving shape children come
// within a small target distance of each other, by conservative advancement (GJK distance, then
// a separating axis and a one-dimensional root finder). A pure function; nothing is allocated.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2Distance.h"

// A body's motion over one step: its centre of mass and angle at the start fraction and at the
// end of the step.
struct b2MotionSweep
{
    b2Vector m_LocalCentre;
    b2Vector m_StartCentre;
    b2Vector m_Centre;
    float m_StartAngle;
    float m_Angle;
    float m_StartFraction;

    // The pose at β (0 the start values, 1 the end values).
    b2Pose PoseAtFraction(float beta) const;
    // Moves the start values forward to fraction alpha of the step.
    void AdvanceTo(float alpha);
    // Takes whole turns off both angles.
    void NormaliseAngles();
};

struct b2ImpactQuery
{
    b2GjkProxy m_ProxyA;
    b2GjkProxy m_ProxyB;
    b2MotionSweep m_SweepA;
    b2MotionSweep m_SweepB;
    float m_MaxFraction;
};

struct b2ImpactResult
{
    enum State : int32_t
    {
        kUnknown = 0,
        kFailed = 1,
        kOverlapped = 2,
        kTouching = 3,
        kSeparated = 4
    };
    int32_t m_State;
    float m_Fraction;
};

inline constexpr float b2_linearSlop = 0.005f;
inline constexpr int32_t b2_maxImpactSteps = 20;

// The distance the search aims for: max(linear slop, rA + rB − 3 linear slops).
float b2ImpactTarget(float radiusA, float radiusB);
void b2SweepImpactTime(b2ImpactResult& result, const b2ImpactQuery& query);

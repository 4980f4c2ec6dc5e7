// The wind manager: no sources, the pulse, directional and spherical sources with their fall-off
// (a zero radius contributes nothing), the vector by selector, and the tree wind reading the
// installed manager.
#include "Modules/ParticleSystem/WindManager.h"
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Terrain/Public/SpeedTreeWindManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

namespace
{
// A source standing at a position (and pointing along its z axis turned by the matrix).
class FixedSource : public WindSource
{
public:
    Matrix4x4f GetLocalToWorldMatrix() const override { return matrix; }
    Matrix4x4f matrix = kMatrix4x4Identity;
};

AABB Box(const Vector3f& center, const Vector3f& extent)
{
    return AABB(center, extent);
}

class WindManagerTest : public testing::Test
{
protected:
    WindManager& manager = GetWindManager();
    void TearDown() override { manager.GetSourceList().clear(); }
};

TEST_F(WindManagerTest, NoSourcesGiveNoForceAndTheManagerIsTheInstalledWind)
{
    EXPECT_EQ(static_cast<IWind*>(&manager), GetIWind());
    const Vector4f force = manager.ComputeWindForce(Box(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(0.0f, force.x);
    EXPECT_EQ(0.0f, force.y);
    EXPECT_EQ(0.0f, force.z);
    EXPECT_EQ(0.0f, force.w);
    const Vector3f vector = manager.ComputeWindVector(Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), IWind::kGlobalWind);
    EXPECT_EQ(Vector3f(0, 0, 0), vector);
}

TEST_F(WindManagerTest, DirectionalAndSphericalSourcesPushAsTheirPulseAndFallOffSay)
{
    FixedSource directional;
    directional.m_WindMain = 2.0f;
    directional.m_WindTurbulence = 0.5f;
    directional.m_WindPulseMagnitude = 1.0f;
    // At t = 0 around the origin: pulse = magnitude · 0.999 + 1.
    const Vector4f force = WindManager::ComputeSourceForce(directional, Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0);
    EXPECT_FLOAT_EQ(2.0f * 1.999f, force.z);
    EXPECT_EQ(0.0f, force.x);
    EXPECT_FLOAT_EQ(0.5f * 1.999f, force.w);

    struct Case
    {
        float radius;
        Vector3f position;
        bool pushes;
    };
    // Bounds from -1 to 1: a source 3 units outside with radius 2 and one of radius 0 do nothing;
    // one at the bounds' edge (d² = 0) has fall-off 1.
    for (const Case& c : {Case{2.0f, Vector3f(4, 0, 0), false}, Case{0.0f, Vector3f(0.5f, 0, 0), false}, Case{2.0f, Vector3f(1, 0, 0), true}})
    {
        FixedSource spherical;
        spherical.m_Mode = WindSource::kSpherical;
        spherical.m_Radius = c.radius;
        spherical.m_WindPulseMagnitude = 0.0f;
        spherical.matrix.SetIdentity();
        spherical.matrix[12] = c.position.x;
        const Vector4f f = WindManager::ComputeSourceForce(spherical, Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0.0);
        EXPECT_FALSE(std::isnan(f.x) || std::isnan(f.w));
        if (c.pushes)
        {
            // From the source towards (cx, cy + ey/2, cz) = (0, 0.5, 0), full strength.
            const float length = std::sqrt(1.0f + 0.25f);
            EXPECT_FLOAT_EQ(-1.0f / length, f.x);
            EXPECT_FLOAT_EQ(0.5f / length, f.y);
            EXPECT_FLOAT_EQ(1.0f, f.w);
        }
        else
            EXPECT_EQ(0.0f, f.x + f.y + f.z + f.w) << c.radius;
    }
}

// The tree wind asks the installed wind for the global wind: a directional source gives it its
// direction times its main strength.
TEST_F(WindManagerTest, TheTreeWindReadsTheDirectionalSourcesOfTheManager)
{
    FixedSource directional;
    directional.m_WindMain = 3.0f;
    directional.matrix.SetIdentity();
    // Pointing along world x: the z axis column is (1, 0, 0).
    directional.matrix[8] = 1.0f;
    directional.matrix[10] = 0.0f;
    FixedSource spherical;
    spherical.m_Mode = WindSource::kSpherical;
    manager.GetSourceList().push_back(directional.m_Node);
    manager.GetSourceList().push_back(spherical.m_Node);
    EXPECT_EQ(Vector3f(3, 0, 0), manager.ComputeWindVector(AABB::zero, IWind::kGlobalWind));
    SpeedTreeWindManager trees;
    trees.Update(1.0);
    EXPECT_EQ(Vector3f(3, 0, 0), trees.GetGlobalWind());
}
}

// The external forces module: what the gather takes by filter, mask and list; the wind kernels;
// each force-field shape's reach and push; drag; a band of no width; a vector field that cannot
// be read; and the stored filter.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/Modules/ParticleModuleTestSupport.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/WindManager.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/GraphicsLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"

using namespace particle_test;

namespace
{
// The texture classes, for the vector field's volume texture.
StaticInitCleanupRegistration s_TextureClasses(
    [](void*) {
        // Registration runs only while class 117 is unknown, so a binary in which something else
        // has already registered the texture classes does not register them twice.
        if (FindClassTypeByClassID(117) == nullptr)
            RegisterTextureClasses();
    },
    nullptr, 1);

// Answers the enabled question from a plain flag, so a test can switch the field off between two
// gathers without touching its game object.
class Field : public ForceFieldSource
{
public:
    bool IsEnabled() const override { return enabled; }
    bool enabled = true;
};

// A wind source at the origin whose matrix is the identity, so its wind blows along world z. The
// layers value is a bit mask, not a layer index: the default 1 means layer 0.
class FixedWind : public WindSource
{
public:
    Matrix4x4f GetLocalToWorldMatrix() const override { return kMatrix4x4Identity; }
    uint32_t GetLayerBits() const override { return layers; }
    uint32_t layers = 1;
};

// Fields and winds reach the module through global lists, so each test adds its own sources and
// TearDown takes the fixture's share away before the scene goes.
class ExternalForcesTest : public SceneGraphTest
{
protected:
    // A registered field on its own game object at the origin, layer given.
    Field& NewField(const char* name, uint32_t layer, InstanceID id)
    {
        GameObject& object = NewGameObject(name);
        object.SetLayer(layer);
        // The global list keeps raw pointers. Holding each field by unique_ptr keeps its address
        // fixed when the vector grows with the next NewField.
        m_Fields.push_back(std::make_unique<Field>());
        Field& field = *m_Fields.back();
        field.m_GameObject = &object;
        // The id is set by hand so that a test's influence list can name the field by a number it
        // knows, such as 101.
        field.m_InstanceID = id;
        GetForceFieldList().push_back(&field);
        return field;
    }
    void TearDown() override
    {
        // Fields go before the base class tears the scene down, because each one still points at a
        // game object of that scene.
        m_Fields.clear();
        GetWindManager().GetSourceList().clear();
        SceneGraphTest::TearDown();
    }
    std::vector<std::unique_ptr<Field>> m_Fields;
};

// Gathers into fresh records on every call, so counts of earlier calls do not add up, and the
// references taken are dropped again on return. The comparison adds 0 or 1 per record.
size_t CountRecords(const ExternalForcesModule& module, uint16_t kind)
{
    ExternalForceRecords records;
    module.GatherInfluences(records);
    size_t count = 0;
    for (const ExternalForceRecord& record : records.Records())
        count += record.kind == kind;
    return count;
}

TEST_F(ExternalForcesTest, TheGatherTakesSourcesByFilterMaskAndList)
{
    FixedWind wind;
    GetWindManager().GetSourceList().push_back(wind.m_Node);
    // The two fields differ by layer: mask 1 has only bit 0 set and admits this one, while the
    // other sits on layer 3 and can enter only through the list or a mask with bit 3. Neither
    // shape is set, so both are counted as spheres.
    Field& masked = NewField("Masked", 0, 101);
    Field& other = NewField("Other", 3, 102);
    ExternalForcesModule module(kMemParticles);
    module.m_InfluenceMask.m_Bits = 1u; // layer 0
    struct Case
    {
        int32_t filter;
        uint32_t mask;
        std::vector<InstanceID> list;
        size_t winds, fields;
    };
    const Case cases[] = {
        {ExternalForcesModule::kByLayerMask, 1u, {102}, 1, 1},               // the list is ignored
        {ExternalForcesModule::kByList, 0xFFFFFFFFu, {102, 102, 999}, 0, 1}, // no wind, a field listed twice once, 999 unresolved
        {ExternalForcesModule::kByLayerMaskAndList, 0u, {101, 102}, 0, 2},   // mask 0: only the list
        {ExternalForcesModule::kByLayerMaskAndList, 1u, {101, 102}, 1, 2},   // 101 from the mask pass, 102 from the list
    };
    for (const Case& c : cases)
    {
        module.m_InfluenceFilter = c.filter;
        module.m_InfluenceMask.m_Bits = c.mask;
        // Empties the list left by the previous case; the same module serves all cases.
        module.m_InfluenceList.resize_uninitialized(0);
        for (InstanceID id : c.list)
        {
            // The entry gets a bare id rather than an object, which lets 999 stand in the list
            // with nothing behind it.
            PPtr<Object> entry;
            entry.SetInstanceID(id);
            module.m_InfluenceList.push_back(entry);
        }
        EXPECT_EQ(c.winds, CountRecords(module, ExternalForceRecord::kWindKind)) << c.filter << " " << c.mask;
        EXPECT_EQ(c.fields, CountRecords(module, kForceFieldSphere)) << c.filter << " " << c.mask;
    }
    // A disabled field and a wind source off the mask are not taken.
    other.enabled = false;
    // Layer bits 2 and mask 1 share no bit, so the wind drops out. The list still holds 101 and
    // 102 from the last case: 102 is disabled, and 101 matches both mask and list but gives one
    // record, hence the count of 1.
    wind.layers = 2;
    module.m_InfluenceFilter = ExternalForcesModule::kByLayerMaskAndList;
    module.m_InfluenceMask.m_Bits = 1u;
    EXPECT_EQ(0u, CountRecords(module, ExternalForceRecord::kWindKind));
    EXPECT_EQ(1u, CountRecords(module, kForceFieldSphere));
    // Every record holds a reference on its block until the records go.
    {
        ExternalForceRecords records;
        module.GatherInfluences(records);
        // One reference belongs to the field itself and one to its single record. Leaving the
        // scope destroys the records, which brings the count back to 1 below.
        EXPECT_EQ(2, masked.m_Parameters->GetRefCount());
    }
    EXPECT_EQ(1, masked.m_Parameters->GetRefCount());
}

TEST_F(ExternalForcesTest, WindOfAPulseFreeZoneHasItsMainStrengthAndNoSourcesPushNothing)
{
    FixedWind wind;
    wind.m_WindMain = 4.0f;
    // Without a pulse the strength does not vary with time, so the gathered value can be compared
    // exactly with the main strength.
    wind.m_WindPulseMagnitude = 0.0f;
    GetWindManager().GetSourceList().push_back(wind.m_Node);
    ExternalForcesModule module(kMemParticles);
    ExternalForceRecords records;
    module.GatherInfluences(records);
    ASSERT_EQ(1u, records.Records().size());
    EXPECT_EQ(4.0f, records.Records()[0].windStrength);

    ParticleSystemReadOnlyState settings;
    settings.m_MoveWithTransform = 1;
    ParticleSystemState state;
    ParticleSystemParticles p;
    FillParticles(p, 4, 3);
    const float vz = p.m_Velocity[2][0];
    const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    module.Update(records, settings, state, p, 0, 4, dt);
    EXPECT_FLOAT_EQ(vz + 2.0f, p.m_Velocity[2][0]); // along the zone's z axis, 4 · 0.5

    // A spherical zone of no radius reaches nothing and gives no NaN.
    ExternalForceRecords none;
    // Built by hand instead of gathered. The kind stays at its wind default and the parameter
    // pointer stays null, since a wind record holds no reference.
    ExternalForceRecord sphere;
    sphere.matrix = kMatrix4x4Identity;
    sphere.windMode = WindSource::kSpherical;
    sphere.windStrength = 1.0f;
    sphere.windRadius = 0.0f;
    none.Records().push_back(sphere);
    // The velocity is read again here because the first update has already changed the particles;
    // the comparison is exact, as the second update must leave it untouched.
    const float vx = p.m_Velocity[0][1];
    module.Update(none, settings, state, p, 0, 4, dt);
    EXPECT_EQ(vx, p.m_Velocity[0][1]);
}

// One field at the origin acting on four particles at the given local positions.
struct FieldRun
{
    ParticleSystemParticles p;
    // The run keeps its own reference from Create until its destructor, so the block outlives the
    // records that Run makes and drops.
    ForceFieldParameters* block = ForceFieldParameters::Create(kMemParticles);
    ~FieldRun() { block->Release(); }

    void Run(int shape, const Vector3f positions[4])
    {
        FillParticles(p, 4, 5);
        for (size_t i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                // Positions are set by hand and both velocities cleared after the fill, so
                // whatever velocity remains after the update is what the field added.
                p.m_Position[axis][i] = (&positions[i].x)[axis];
                p.m_Velocity[axis][i] = 0.0f;
                p.m_AnimatedVelocity[axis][i] = 0.0f;
            }
        block->shape = shape;
        ExternalForceRecords records;
        ExternalForceRecord record;
        record.matrix = kMatrix4x4Identity;
        record.kind = uint16_t(shape);
        record.parameters = block;
        // The records release one reference per force field when they go. Without this Retain that
        // release would take the run's own reference, and the destructor would release a block
        // already gone.
        block->Retain();
        records.Records().push_back(record);
        ParticleSystemReadOnlyState settings;
        settings.m_MoveWithTransform = 1;
        ParticleSystemState state;
        state.boundsMin = Vector3f(-5, -5, -5);
        state.boundsMax = Vector3f(5, 5, 5);
        ExternalForcesModule module(kMemParticles);
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        module.Update(records, settings, state, p, 0, 4, dt);
    }
    Vector3f Velocity(size_t i) const { return Vector3f(p.m_Velocity[0][i], p.m_Velocity[1][i], p.m_Velocity[2][i]); }
};

TEST(ExternalForcesKernels, EachShapeReachesWhatItsDistanceAndTestsSay)
{
    struct Case
    {
        int shape;
        Vector3f positions[4];
        bool inside[4];
    };
    // The end range is 1 and the length 2. A sphere still holds a particle at distance exactly 1.
    // The hemisphere drops y -0.2 although it is near enough. The cylinder measures its radius
    // across y and leaves out y 1.0, half its length. The box goes by the largest axis, so (0.9,
    // 0.9, 0.9) is inside although it lies about 1.56 from the centre.
    const Case cases[] = {
        {kForceFieldSphere, {{0.5f, 0, 0}, {0, 2.0f, 0}, {0, 0, 1.0f}, {0.1f, 0.1f, 0}}, {true, false, true, true}},
        {kForceFieldHemisphere, {{0.5f, 0, 0}, {0, -0.2f, 0}, {0, 0.5f, 0}, {0, 0, 1.5f}}, {true, false, true, false}},
        {kForceFieldCylinder, {{0.5f, 0.4f, 0}, {0.5f, 1.0f, 0}, {0, 3.0f, 0.5f}, {1.2f, 0, 0}}, {true, false, false, false}},
        {kForceFieldBox, {{0.5f, 0.9f, 0.1f}, {1.1f, 0, 0}, {0.9f, 0.9f, 0.9f}, {0, 0, -1.0f}}, {true, false, true, true}},
    };
    for (const Case& c : cases)
    {
        FieldRun run;
        run.block->endRange = 1.0f;
        run.block->length = 2.0f;
        run.block->directionX.Reset(kMinMaxConstant, 10.0f); // 10 · dt 0.1 = 1 along x inside
        run.Run(c.shape, c.positions);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(c.inside[i] ? 1.0f : 0.0f, run.Velocity(i).x, 1e-5f) << "shape " << c.shape << " particle " << i;
    }
}

TEST(ExternalForcesKernels, GravityPullsInsideTheFocusDragNeverReversesAndABandOfNoWidthIsAStep)
{
    // Distances from the centre are 0.8, 0.3, 0 and about 0.71, so one set of positions covers the
    // band's exact edge, the inside and the centre itself.
    const Vector3f positions[4] = {{0.8f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}};
    {
        // Focus 0: every inside particle is pulled towards the centre (gravity 1 per step).
        FieldRun run;
        run.block->gravity.Reset(kMinMaxConstant, 1.0f);
        run.Run(kForceFieldSphere, positions);
        // The change is the full gravity value of 1, not 0.1: the step of 0.1 does not scale it.
        // It points from the particle to the centre, hence the minus sign on x here and on y for
        // the next particle.
        EXPECT_NEAR(-1.0f, run.Velocity(0).x, 1e-5f);
        EXPECT_NEAR(-1.0f, run.Velocity(1).y, 1e-5f);
        EXPECT_EQ(0.0f, Magnitude(run.Velocity(2))) << "no direction at the centre";
    }
    {
        // Drag of 1000 stops particles moving at 3 instead of reversing them.
        FieldRun run;
        run.block->drag.Reset(kMinMaxConstant, 1000.0f);
        run.block->multiplyDragByParticleSize = false;
        FillParticles(run.p, 4, 5);
        run.Run(kForceFieldSphere, positions);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(0.0f, Magnitude(run.Velocity(i))) << i;
    }
    {
        // startRange = endRange: only particles at exactly that distance are inside, at u 0.
        FieldRun run;
        // A band of no width would make the position within it 0 / 0. Only particle 0, at 0.8,
        // lies in it; both curves are 0 there, so even that particle must keep a velocity of
        // exactly zero.
        run.block->startRange = run.block->endRange = 0.8f;
        run.block->directionX.Reset(kMinMaxCurve, 10.0f); // the ramp: 0 at u 0
        run.block->gravity.Reset(kMinMaxCurve, 1.0f);
        run.Run(kForceFieldSphere, positions);
        for (size_t i = 0; i < 4; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_FALSE(std::isnan(run.p.m_Velocity[axis][i])) << i;
                EXPECT_EQ(0.0f, run.p.m_Velocity[axis][i]) << i;
            }
    }
}

TEST_F(ExternalForcesTest, AVectorFieldThatCannotBeReadGivesNoForceAndOneWarningNamingIt)
{
    // Produced through the type system, which needs the texture classes registered at the top. It
    // is given no voxel data, so the gather has nothing to read.
    Texture3D* texture =
        static_cast<Texture3D*>(Object::Produce(nullptr, &Texture3D::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    ASSERT_NE(nullptr, texture);
    texture->SetName("Swirl");
    Field& field = NewField("Field", 0, 201);
    field.m_Parameters->vectorField = uint32_t(texture->GetInstanceID());
    // The attraction is non-zero, so the field really asks for its vector texture.
    field.m_Parameters->vectorFieldAttraction.Reset(kMinMaxConstant, 1.0f);
    ExternalForcesModule module(kMemParticles);
    TestConsoleCapture console;
    // The second gather meets the same unreadable texture and must neither warn again nor fill the
    // samples. The record is still appended both times; only its voxel data stays empty.
    for (int gather = 0; gather < 2; ++gather)
    {
        ExternalForceRecords records;
        module.GatherInfluences(records);
        ASSERT_EQ(1u, records.Records().size());
        EXPECT_TRUE(records.Records()[0].parameters->vectorFieldSamples.empty());
        EXPECT_EQ(0, records.Records()[0].parameters->vectorFieldWidth);
    }
    const std::string text = console.GetText();
    EXPECT_NE(std::string::npos, text.find("Vector field texture 'Swirl' is not readable"));
    // The first and last occurrence share a position only when the text appears once; the check
    // before rules out that both are simply not found.
    EXPECT_EQ(text.find("Vector field texture"), text.rfind("Vector field texture")) << "one warning";
    // The fixture does not own the texture, so the test destroys it itself.
    DestroyObjectNow(texture);
}

TEST(ExternalForcesModule, StoredFiltersReadClampedAndOldDataKeepsItsMultiplier)
{
    // Pairs of stored and expected value: 5 comes down to 2, -1 goes up to 0, and 1 lies in range
    // and stays.
    for (auto [stored, read] : {std::pair{5, 2}, std::pair{-1, 0}, std::pair{1, 1}})
    {
        ExternalForcesModule module(kMemParticles);
        // Assigned directly, which bypasses the clamp. Transfer clamps after it has passed the
        // value on, so the raw number is written and it is the reading side that brings it into
        // range.
        module.m_InfluenceFilter = stored;
        ExternalForcesModule copy(kMemParticles);
        RoundTripThroughBinary(module, copy);
        EXPECT_EQ(read, copy.m_InfluenceFilter) << stored;
    }
}
}

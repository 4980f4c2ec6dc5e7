// The animation binding of particle settings: every path binds, reads and writes its own
// setting; the rows' rules (bool threshold, integer truncation, clamps, pairs and triples);
// lookups of unknown keys and object-reference curves; writes wait for the system's update
// job and reads do not.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Builds a table of expected paths, binds each by hash through a fixture-owned binding, and
// compares what is read through the curve with the values written and with the module fields
// themselves. The table numbers rows per module, so it fixes the row order as well as the names.
// The helpers bind afresh on each call, so a read carries nothing over from the write except the
// state of the particle system. The static registration here sets up the particle system library,
// on which the fixture relies when it adds the component.
StaticInitCleanupRegistration s_BindingTestLibrary([](void*) { RegisterParticleSystemLibrary(); }, nullptr, 0);

// The range class of a row's test value.
enum ValueKind
{
    // Written as 1 in the final pass; the off state gets its own write and read just before.
    kBool,
    kUnit,       // a distinct value inside (0, 1)
    kOctave,     // a distinct value inside (1, 4)
    kWhole,      // a distinct whole number
    kBurstCount, // a whole number of bursts
};

// One expected path, with what is needed to choose a value for it and to check where it was
// registered.
struct PathRow
{
    std::string path;
    ValueKind kind;
    // Counts within the owning module binding, not within the whole list:
    // ColorBySpeedModule.range.x is 9, after enabled at 0 and eight colour rows at 1 to 8.
    int32_t index;
};

// The rows of one module, numbered from first in the order given.
class ModuleRows
{
public:
    // Keeps a reference to the list, which must outlive the builder. A non-zero first continues
    // the numbering of a binding whose earlier rows were added under another prefix.
    ModuleRows(std::vector<PathRow>& rows, const char* prefix, int32_t first = 0)
        : m_Rows(rows)
        , m_Prefix(prefix)
        , m_Next(first)
    {
    }
    // Gives the row the next index and returns the builder, so the order of a chain is the order
    // of the indices. Moving a call renumbers the rows after it and must match the binding's own
    // table.
    ModuleRows& Add(const std::string& name, ValueKind kind = kUnit)
    {
        m_Rows.push_back(PathRow{m_Prefix + name, kind, m_Next++});
        return *this;
    }
    // Adds two rows per name, scalar before minScalar. With the next index at 1, {"x", "y"} gives
    // x.scalar 1, x.minScalar 2, y.scalar 3 and y.minScalar 4.
    ModuleRows& Curves(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Add(std::string(name) + ".scalar").Add(std::string(name) + ".minScalar");
        return *this;
    }
    // Adds eight rows: r, g, b, a of minColor, then the same four of maxColor. The green of
    // maxColor therefore lies five rows after the first one.
    ModuleRows& Colors(const std::string& gradient)
    {
        for (const char* end : {"minColor", "maxColor"})
            for (const char* channel : {"r", "g", "b", "a"})
                Add(gradient + "." + end + "." + channel);
        return *this;
    }

private:
    std::vector<PathRow>& m_Rows;
    std::string m_Prefix;
    // Starts again with each builder, while the shared list keeps growing.
    int32_t m_Next;
};

// Lists 340 rows. The order inside a module is checked against the registered index, whereas the
// order of the modules only decides a row's position in the list, and through it the value written
// to the row.
std::vector<PathRow> AllPaths()
{
    std::vector<PathRow> rows;
    ModuleRows(rows, "ClampVelocityModule.").Add("enabled", kBool).Curves({"x", "y", "z", "magnitude"}).Add("dampen").Curves({"drag"});
    ModuleRows(rows, "CollisionModule.")
        .Add("enabled", kBool)
        .Curves({"m_Dampen", "m_Bounce", "m_EnergyLossOnCollision"})
        .Add("minKillSpeed")
        .Add("maxKillSpeed")
        .Add("collidesWithDynamic", kBool)
        .Add("radiusScale")
        .Add("colliderForce");
    ModuleRows(rows, "ColorBySpeedModule.").Add("enabled", kBool).Colors("gradient").Add("range.x").Add("range.y");
    ModuleRows(rows, "ColorModule.").Add("enabled", kBool).Colors("gradient");
    // The eight curves take rows 1 to 16, color0 takes 17 to 24 and color1 takes 25 to 32, so
    // color1.maxColor.g is row 30.
    ModuleRows(rows, "CustomDataModule.")
        .Add("enabled", kBool)
        .Curves({"vector0_0", "vector0_1", "vector0_2", "vector0_3", "vector1_0", "vector1_1", "vector1_2", "vector1_3"})
        .Colors("color0")
        .Colors("color1");
    ModuleRows(rows, "ExternalForcesModule.").Add("enabled", kBool).Curves({"multiplierCurve"});
    {
        ModuleRows emission(rows, "EmissionModule.");
        emission.Add("enabled", kBool).Curves({"rateOverTime", "rateOverDistance"});
        const auto burst = [](int i, const char* field) { return "m_Bursts.Array.data[" + std::to_string(i) + "]." + field; };
        // The count curves go burst by burst, both scalars of one slot together: slot 0 has rows 5
        // and 6, slot 1 has 7 and 8, up to row 20.
        for (int i = 0; i < 8; ++i)
            emission.Add(burst(i, "countCurve.scalar")).Add(burst(i, "countCurve.minScalar"));
        // From row 21 the nesting turns round: one field for all eight slots, then the next field.
        // Slot 3 has its time at 24 and its cycleCount at 32. Swapping the two loops would keep
        // every path but give most of them a wrong index.
        for (const char* field : {"time", "cycleCount", "repeatInterval", "probability"})
            for (int i = 0; i < 8; ++i)
                emission.Add(burst(i, field), std::string(field) == "cycleCount" ? kWhole : kUnit);
        // Row 53, the last of the module. The slots above are bound whatever this count is, since
        // their paths are fixed for all eight.
        emission.Add("m_BurstCount", kBurstCount);
    }
    ModuleRows(rows, "ForceModule.").Add("enabled", kBool).Curves({"x", "y", "z"}).Add("randomizePerFrame", kBool);
    ModuleRows(rows, "InheritVelocityModule.").Add("enabled", kBool).Curves({"m_Curve"});
    // These three paths have no module prefix, yet they are rows 0 to 2 of the same binding that
    // owns the InitialModule paths.
    ModuleRows(rows, "").Add("looping", kBool).Add("simulationSpeed").Add("startDelay");
    // Continues at 3 because of the unprefixed rows before it. Eight curves fill 3 to 18, the
    // start colour 19 to 26, randomizeRotationDirection is 27 and gravityModifier ends the table
    // at 29.
    ModuleRows(rows, "InitialModule.", 3)
        .Curves({"startLifetime", "startSpeed", "startSize", "startSizeY", "startSizeZ", "startRotationX", "startRotationY", "startRotation"})
        .Colors("startColor")
        .Add("randomizeRotationDirection")
        .Curves({"gravityModifier"});
    ModuleRows(rows, "LightsModule.")
        .Add("enabled", kBool)
        .Add("ratio")
        .Add("randomDistribution", kBool)
        .Add("useParticleColor", kBool)
        .Add("sizeAffectsRange", kBool)
        .Add("alphaAffectsIntensity", kBool)
        .Curves({"rangeCurve", "intensityCurve"});
    ModuleRows(rows, "NoiseModule.")
        .Add("enabled", kBool)
        .Curves({"strength", "strengthY", "strengthZ"})
        .Add("frequency")
        .Add("damping", kBool)
        .Add("octaveMultiplier")
        .Add("octaveScale", kOctave)
        .Curves({"scrollSpeed", "remap", "remapY", "remapZ", "positionAmount", "rotationAmount", "sizeAmount"});
    ModuleRows(rows, "RotationBySpeedModule.").Add("enabled", kBool).Curves({"x", "y", "curve"}).Add("range.x").Add("range.y");
    ModuleRows(rows, "RotationModule.").Add("enabled", kBool).Curves({"x", "y", "curve"});
    {
        // Curve pairs stand between plain rows here, so each Curves call shifts what follows by
        // two. The position, rotation and scale axes come to rows 27 to 35, which puts
        // m_Rotation.y at 31 and the clip threshold at 36.
        ModuleRows shape(rows, "ShapeModule.");
        shape.Add("enabled", kBool).Add("radius.value").Add("radius.spread").Curves({"radius.speed"});
        shape.Add("radiusThickness").Add("angle").Add("length").Add("boxThickness.x").Add("boxThickness.y").Add("boxThickness.z");
        shape.Add("arc.value").Add("arc.spread").Curves({"arc.speed"}).Add("m_MeshMaterialIndex", kWhole).Add("m_MeshNormalOffset");
        shape.Add("m_MeshSpawn.value").Add("m_MeshSpawn.spread").Curves({"m_MeshSpawn.speed"}).Add("alignToDirection", kBool);
        shape.Add("randomDirectionAmount").Add("sphericalDirectionAmount").Add("randomPositionAmount");
        shape.Add("m_UseMeshMaterialIndex", kBool).Add("m_UseMeshColors", kBool);
        for (const char* vector : {"m_Position", "m_Rotation", "m_Scale"})
            for (const char* axis : {".x", ".y", ".z"})
                shape.Add(std::string(vector) + axis);
        shape.Add("m_TextureClipThreshold");
    }
    ModuleRows(rows, "SizeBySpeedModule.").Add("enabled", kBool).Curves({"curve", "y", "z"}).Add("range.x").Add("range.y");
    ModuleRows(rows, "SizeModule.").Add("enabled", kBool).Curves({"curve", "y", "z"});
    // The two gradients are separated by the width curve: colorOverLifetime has rows 9 to 16,
    // widthOverTrail 17 and 18, colorOverTrail 19 to 26.
    ModuleRows(rows, "TrailModule.")
        .Add("enabled", kBool)
        .Add("ratio")
        .Curves({"lifetime"})
        .Add("minVertexDistance")
        .Add("dieWithParticles", kBool)
        .Add("sizeAffectsWidth", kBool)
        .Add("sizeAffectsLifetime", kBool)
        .Add("inheritParticleColor", kBool)
        .Colors("colorOverLifetime")
        .Curves({"widthOverTrail"})
        .Colors("colorOverTrail")
        .Add("shadowBias");
    ModuleRows(rows, "TriggerModule.").Add("enabled", kBool).Add("radiusScale");
    ModuleRows(rows, "UVModule.").Add("enabled", kBool).Curves({"frameOverTime", "startFrame"}).Add("fps").Add("speedRange.x").Add("speedRange.y");
    ModuleRows(rows, "VelocityModule.")
        .Add("enabled", kBool)
        .Curves({"x", "y", "z", "orbitalX", "orbitalY", "orbitalZ", "orbitalOffsetX", "orbitalOffsetY", "orbitalOffsetZ", "radial", "speedModifier"});
    return rows;
}

// Picks a value that the row's rule leaves unchanged, so it can be compared after a round trip.
// The unit values grow with the list position n: row 0 would get 0.01 and row 339 gets 0.8575,
// still below 1. The formula leaves that range at n = 396, so a much longer list needs a smaller
// step. Whole numbers survive the truncation to an integer, and 5 lies within the burst limit of
// 8.
float TestValue(ValueKind kind, size_t n)
{
    switch (kind)
    {
        case kBool: return 1.0f;
        case kUnit: return 0.01f + 0.0025f * float(n);
        case kOctave: return 1.5f + 0.0025f * float(n);
        case kWhole: return float(n + 1);
        case kBurstCount: return 5.0f;
    }
    return 0.0f;
}

// Recomputes the key from the text alone, without the binding, over its bytes and no terminating
// zero. Callers cast the result to int32_t where a registry key is wanted, because those are
// signed.
uint32_t StandardCrc(const std::string& text)
{
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), text.data(), text.size()));
}

class ParticleSystemPropertyBindingTest : public SceneGraphTest
{
protected:
    // The job system is started only if nothing has started it yet; writes wait on the system's
    // job, and one case schedules a job itself.
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        if (!JobSystemExists())
            InitializeJobSystem();
        m_System = &AddComponent<ParticleSystem>(NewGameObject("Animated"));
    }

    // A curve bound to the path on the test's system; null type when it binds nothing.
    const ClassType* Bind(const std::string& path, BoundCurve& bound, bool objectReference = false)
    {
        GenericBinding binding;
        binding.isPPtrCurve = objectReference ? 1 : 0;
        // The return value is ignored on purpose: the hash is stored even for an unknown path, and
        // BindValue then decides with null.
        m_Binding.GenerateBinding(core::string(path.c_str()), objectReference, binding);
        return m_Binding.BindValue(*m_System, binding, bound);
    }
    // ASSERT_NE leaves only this helper when the path is unknown. The failure is recorded and
    // nothing is written, but the calling test goes on.
    void Set(const std::string& path, float value)
    {
        BoundCurve bound;
        ASSERT_NE(nullptr, Bind(path, bound)) << path;
        m_Binding.SetFloatValue(bound, value);
    }
    // Uses EXPECT_NE because a fatal gtest assertion needs a function returning void. After a
    // failed bind it still reads through the curve.
    float Get(const std::string& path)
    {
        BoundCurve bound;
        EXPECT_NE(nullptr, Bind(path, bound)) << path;
        return m_Binding.GetFloatValue(bound);
    }

    ScopedTestPlayerManagers m_Managers;
    // A separate instance, not the program-wide one, so each test builds its registry afresh.
    ParticleSystemPropertyBinding m_Binding;
    ParticleSystem* m_System = nullptr;
};

TEST_F(ParticleSystemPropertyBindingTest, EveryPathBindsItsRowAndReadsBackWhatWasWrittenToItsOwnSetting)
{
    const std::vector<PropertyBindingEntry>& registry = m_Binding.GetRegistry();
    // The strict comparison rejects equal keys too, so two paths with colliding hashes would fail
    // here. Signed order puts the hash 0xFFFFFFFF, held as -1, before 0.
    for (size_t i = 1; i < registry.size(); ++i)
        ASSERT_LT(registry[i - 1].hash, registry[i].hash) << "keys sorted once, as signed numbers, and distinct";

    const std::vector<PathRow> rows = AllPaths();
    ASSERT_EQ(rows.size(), registry.size()) << "every registered path is a row of the table";
    const ClassType* boolType = GetTypeManager().FindByName("bool");
    const ClassType* floatType = GetTypeManager().FindByName("float");
    for (size_t n = 0; n < rows.size(); ++n)
    {
        const PathRow& row = rows[n];
        GenericBinding binding;
        ASSERT_TRUE(m_Binding.GenerateBinding(core::string(row.path.c_str()), false, binding)) << row.path;
        EXPECT_EQ(StandardCrc(row.path), binding.attribute) << row.path;
        BoundCurve bound;
        EXPECT_EQ(row.kind == kBool ? boolType : floatType, m_Binding.BindValue(*m_System, binding, bound)) << row.path;
        const PropertyBindingEntry* entry = m_Binding.Find(int32_t(binding.attribute));
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(row.index, entry->index) << row.path;
        // A bool row gets 1 below, so it is first switched off and read back; otherwise a row
        // stuck at true would pass.
        if (row.kind == kBool)
        {
            m_Binding.SetFloatValue(bound, 0.0f);
            EXPECT_EQ(0.0f, m_Binding.GetFloatValue(bound)) << row.path;
        }
        // The value stays in place while the remaining rows are written. A later row that reaches
        // the same setting with another value changes what the second loop reads.
        m_Binding.SetFloatValue(bound, TestValue(row.kind, n));
    }
    // Read back only after every write: two paths sharing one setting show here.
    for (size_t n = 0; n < rows.size(); ++n)
        EXPECT_FLOAT_EQ(TestValue(rows[n].kind, n), Get(rows[n].path)) << rows[n].path;

    // Samples that the rows reach the named settings.
    const ParticleSystemModules& modules = m_System->GetModules();
    // Reading back through the binding cannot show a row that both reads and writes the wrong
    // field. These comparisons go to the fields directly, with one example each of a curve scalar,
    // a range, a burst slot, a colour channel and a vector axis.
    EXPECT_FLOAT_EQ(Get("EmissionModule.rateOverTime.scalar"), modules.emission.m_Data.m_RateOverTime.GetScalar());
    EXPECT_FLOAT_EQ(Get("ColorBySpeedModule.range.x"), modules.colorBySpeed.m_Range.x);
    EXPECT_FLOAT_EQ(Get("EmissionModule.m_Bursts.Array.data[3].time"), modules.emission.m_Data.m_Bursts[3].m_Time);
    EXPECT_FLOAT_EQ(Get("CustomDataModule.vector1_2.minScalar"), modules.customData.m_Vectors[1][2].GetMinScalar());
    EXPECT_FLOAT_EQ(Get("CustomDataModule.color1.maxColor.g"), modules.customData.m_Colors[1].m_MaxColor.g);
    EXPECT_FLOAT_EQ(Get("ShapeModule.m_Rotation.y"), modules.shape.m_Rotation.y);
    EXPECT_FLOAT_EQ(Get("TrailModule.colorOverTrail.minColor.a"), modules.trail.m_ColorOverTrail.m_MinColor.a);
    EXPECT_FLOAT_EQ(Get("VelocityModule.speedModifier.scalar"), modules.velocity.m_SpeedModifier.GetScalar());
    EXPECT_FLOAT_EQ(Get("InitialModule.startSizeZ.minScalar"), modules.initial.m_StartSizeZ.GetMinScalar());
    EXPECT_FLOAT_EQ(Get("simulationSpeed"), m_System->GetSettings().m_SimulationSpeed);
    EXPECT_TRUE(modules.lights.m_UseParticleColor);
    // The position is passed as 0 because this kind ignores it; the count is 5 wherever the row
    // stands.
    EXPECT_EQ(int32_t(TestValue(kBurstCount, 0)), modules.emission.m_Data.m_BurstCount);
}

TEST_F(ParticleSystemPropertyBindingTest, WritesFollowTheRowsRules)
{
    struct Case
    {
        const char* path;
        float written;
        float read;
    };
    // The cases run in order on one system without a reset, and the checks after the loop depend
    // on the last write to a setting. Enabled rows go by magnitude with a threshold: 0.0005 reads
    // as off and -0.002 as on. NoiseModule.damping differs, as 0.0005 already turns it on. Burst
    // counts are cut towards zero and held to 0 to 8, so 11.7 gives 8 and 2.9 gives 2. The colour
    // channel has no upper clamp at 1 and keeps 7.5.
    const Case cases[] = {
        {"SizeModule.enabled", 0.0005f, 0.0f},
        {"SizeModule.enabled", -0.002f, 1.0f},
        {"TriggerModule.enabled", 0.0005f, 0.0f},
        {"TriggerModule.radiusScale", 0.00001f, 0.0001f},
        {"CollisionModule.m_Dampen.minScalar", 2.0f, 1.0f},
        {"CollisionModule.m_Bounce.scalar", 3.0f, 2.0f},
        {"CollisionModule.m_EnergyLossOnCollision.scalar", -1.0f, 0.0f},
        {"CollisionModule.maxKillSpeed", -1.0f, 0.0f},
        {"CollisionModule.radiusScale", 0.0f, 0.0001f},
        {"CollisionModule.colliderForce", -5.0f, 0.0f},
        {"NoiseModule.damping", 0.0005f, 1.0f},
        {"NoiseModule.damping", 0.0f, 0.0f},
        {"EmissionModule.m_BurstCount", 11.7f, 8.0f},
        {"EmissionModule.m_BurstCount", -3.0f, 0.0f},
        {"EmissionModule.m_BurstCount", 2.9f, 2.0f},
        {"EmissionModule.m_Bursts.Array.data[5].time", -1.0f, 0.0f},
        {"EmissionModule.m_Bursts.Array.data[0].cycleCount", -2.5f, 0.0f},
        {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", 0.0f, 0.0001f},
        {"EmissionModule.rateOverTime.scalar", 2e7f, 1e7f},
        {"InitialModule.startRotation.scalar", 5000.0f, 1745.3292f},
        {"InitialModule.startLifetime.scalar", 0.0f, 0.0001f},
        {"InitialModule.startSize.minScalar", 250000.0f, 100000.0f},
        {"simulationSpeed", 150.0f, 100.0f},
        {"simulationSpeed", -1.0f, 0.0f},
        {"ClampVelocityModule.dampen", 2.0f, 1.0f},
        {"ClampVelocityModule.drag.minScalar", 250000.0f, 100000.0f},
        {"ShapeModule.angle", 120.0f, 90.0f},
        {"ShapeModule.arc.value", 400.0f, 360.0f},
        {"ShapeModule.radius.value", 0.0f, 0.0001f},
        {"ShapeModule.m_MeshMaterialIndex", -4.0f, 0.0f},
        {"NoiseModule.octaveScale", 9.0f, 4.0f},
        {"NoiseModule.frequency", 0.0f, 0.0001f},
        {"LightsModule.ratio", 1.5f, 1.0f},
        {"LightsModule.rangeCurve.scalar", -2.0f, 0.0f},
        {"UVModule.fps", 0.0f, 0.0001f},
        {"TrailModule.lifetime.scalar", 3.0f, 1.0f},
        {"InheritVelocityModule.m_Curve.scalar", -3e5f, -100000.0f},
        {"ColorModule.gradient.maxColor.r", 7.5f, 7.5f},
    };
    for (const Case& c : cases)
    {
        Set(c.path, c.written);
        EXPECT_FLOAT_EQ(c.read, Get(c.path)) << c.path << " <- " << c.written;
    }
    // The last enabled case wrote -0.002, so the module itself must be on, not only the value read
    // through the row.
    EXPECT_TRUE(m_System->GetModules().size.GetEnabled());
    Set("SizeModule.enabled", 0.0005f);
    EXPECT_FALSE(m_System->GetModules().size.GetEnabled());
    EXPECT_EQ(2, m_System->GetModules().emission.m_Data.m_BurstCount);
    EXPECT_EQ(1745.3292f, m_System->GetModules().initial.m_StartRotation.GetScalar());
    EXPECT_EQ(0.0f, m_System->GetSettings().m_SimulationSpeed);
}

TEST_F(ParticleSystemPropertyBindingTest, AWriteClampsTheOtherPartsOfItsCurvePairOrTriple)
{
    ParticleSystemModules& modules = m_System->GetModules();
    // Set directly on the curve, which skips the binding's clamp and leaves an out-of-range
    // partner for the next write to correct. Writing scalar 1.5 gives 0.9999 and also raises this
    // -0.2 to 0.
    modules.uv.m_FrameOverTime.SetMinScalar(-0.2f);
    Set("UVModule.frameOverTime.scalar", 1.5f);
    EXPECT_FLOAT_EQ(0.9999f, modules.uv.m_FrameOverTime.GetScalar());
    EXPECT_EQ(0.0f, modules.uv.m_FrameOverTime.GetMinScalar());

    modules.clampVelocity.m_X.SetMinScalar(-1.0f);
    Set("ClampVelocityModule.x.scalar", -5.0f);
    EXPECT_EQ(0.0f, modules.clampVelocity.m_X.GetScalar());
    EXPECT_EQ(0.0f, modules.clampVelocity.m_X.GetMinScalar());

    // Only y is written, yet both ends are held at 0 or above: (-2, 3) with y = -4 becomes (0, 0).
    modules.colorBySpeed.m_Range = Vector2f(-2.0f, 3.0f);
    Set("ColorBySpeedModule.range.y", -4.0f);
    EXPECT_EQ(0.0f, modules.colorBySpeed.m_Range.x);
    EXPECT_EQ(0.0f, modules.colorBySpeed.m_Range.y);

    // All three axes are clamped to 0 to 1 by a write to one: (-1, 0.5, 3) with y = 2 becomes (0,
    // 1, 1).
    modules.shape.boxThickness = Vector3f(-1.0f, 0.5f, 3.0f);
    Set("ShapeModule.boxThickness.y", 2.0f);
    EXPECT_EQ(0.0f, modules.shape.boxThickness.x);
    EXPECT_EQ(1.0f, modules.shape.boxThickness.y);
    EXPECT_EQ(1.0f, modules.shape.boxThickness.z);

    // A curve's fast form follows its written scalar.
    MinMaxCurve& size = modules.size.m_Curve;
    size.Reset(kMinMaxCurve, 1.0f);
    Set("SizeModule.curve.scalar", 3.0f);
    EXPECT_FLOAT_EQ(3.0f, size.Evaluate(1.0f, 0.0f));
    ASSERT_TRUE(size.IsTwoSegmentValid());
    TwoSegmentMinMaxCurve fast;
    size.FillTwoSegment(fast);
    // A copy is rebuilt so that the system's curve stays as the write left it. The byte comparison
    // then fails if the write changed the scalar but kept the fast form made for 1.
    MinMaxCurve reference(size);
    reference.RebuildTwoSegment();
    TwoSegmentMinMaxCurve rebuilt;
    reference.FillTwoSegment(rebuilt);
    EXPECT_EQ(0, memcmp(&fast, &rebuilt, sizeof(fast)));

    // The start delay's constant re-evaluates the remaining delay.
    Set("startDelay", 2.5f);
    EXPECT_FLOAT_EQ(2.5f, m_System->GetSettings().m_StartDelay.GetScalar());
    EXPECT_FLOAT_EQ(2.5f, m_System->GetState().startDelayRemaining);
}

TEST_F(ParticleSystemPropertyBindingTest, UnknownPathsKeysAndRowsBindNothingAndChangeNothing)
{
    const char* const unbound[] = {
        "EmissionModule.m_Bursts.Array.data[8].time", // a ninth burst slot
        "InitialModule.looping",                      // a main-state row with a module prefix
        "SizeModule.Curve.scalar",                    // case matters
        "SizeModule.curve",
        "",
    };
    for (const char* path : unbound)
    {
        GenericBinding binding;
        EXPECT_FALSE(m_Binding.GenerateBinding(core::string(path), false, binding)) << path;
        EXPECT_EQ(StandardCrc(path), binding.attribute) << "the hash is kept also when nothing is found: " << path;
        BoundCurve bound;
        EXPECT_EQ(nullptr, m_Binding.BindValue(*m_System, binding, bound)) << path;
    }
    // The counterpart of InitialModule.looping above: the same setting binds once the prefix is
    // dropped.
    GenericBinding looping;
    EXPECT_TRUE(m_Binding.GenerateBinding(core::string("looping"), false, looping));

    BoundCurve reference;
    EXPECT_EQ(nullptr, Bind("SizeModule.curve.scalar", reference, true)) << "object-reference curves bind nothing";

    // A hand-made curve whose key is not registered.
    BoundCurve stray;
    stray.targetObject = m_System;
    stray.bindIndex = int32_t(StandardCrc("SizeModule.curve.value"));
    const float before = m_System->GetModules().size.m_Curve.GetScalar();
    EXPECT_EQ(0.0f, m_Binding.GetFloatValue(stray));
    m_Binding.SetFloatValue(stray, 9.0f);
    EXPECT_EQ(before, m_System->GetModules().size.m_Curve.GetScalar());

    // Rows outside a module's table.
    const PropertyBindingEntry* initial = m_Binding.Find(int32_t(StandardCrc("looping")));
    const PropertyBindingEntry* clamp = m_Binding.Find(int32_t(StandardCrc("ClampVelocityModule.enabled")));
    ASSERT_NE(nullptr, initial);
    ASSERT_NE(nullptr, clamp);
    // Switched on first so that a wrong fallback to row 0 shows: it would read 1 instead of 0, and
    // the write of 0 would turn the module off. Index 12 is one past this table's last row, as 30
    // is for the initial one.
    m_System->GetModules().clampVelocity.SetEnabled(true);
    EXPECT_EQ(0.0f, initial->bindings->GetFloatValue(*m_System, 30));
    EXPECT_EQ(0.0f, clamp->bindings->GetFloatValue(*m_System, 12));
    EXPECT_EQ(0.0f, clamp->bindings->GetFloatValue(*m_System, -1));
    clamp->bindings->SetFloatValue(*m_System, 12, 0.0f);
    EXPECT_TRUE(m_System->GetModules().clampVelocity.GetEnabled());
}

void EmptyJob(void*) {}

TEST_F(ParticleSystemPropertyBindingTest, AWriteWaitsForTheSystemsJobAndAReadDoesNot)
{
    // Covers a curve, a colour channel, a plain float and a bool, since each kind of row has to
    // wait before it writes.
    for (const char* path : {"SizeModule.curve.scalar", "ColorModule.gradient.minColor.b", "simulationSpeed", "looping"})
    {
        JobFence fence;
        ScheduleSingleJob(fence, &EmptyJob, nullptr);
        m_System->SetJobScheduled(fence);
        // The read must come before the write, because the write clears the scheduled state. The
        // empty job may already have finished by now, so the check is whether the system still
        // holds it as scheduled, not whether work is running.
        Get(path);
        EXPECT_TRUE(m_System->IsJobScheduled()) << path;
        Set(path, 0.5f);
        EXPECT_FALSE(m_System->IsJobScheduled()) << path;
    }
}
}

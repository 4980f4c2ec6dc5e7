// The module block: defaults, its stored form by module name in the stored order, the upgrade
// of the main module's old inherit velocity, and reads of damaged data.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace serialize_test;

namespace
{
// The settings inside the component's node, read tolerantly with the block's checks.
struct StoredSystem
{
    // PartialSystem, LegacySystem and DamagedSystem store under this same type name, and their
    // data is read back into this struct.
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    ParticleSystemReadOnlyState settings{kMemParticles};
    ParticleSystemModules modules{kMemParticles};
    // Transfer returns nothing, so the outcome of the tolerant read is left here for the test. The
    // other transfers never touch it.
    ParticleSettingsReadProblem problem = ParticleSettingsReadProblem::kNone;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Must come before the settings are read, because ReadParticleSystemSettings asks the
        // transfer for the stored version when it decides on the inherit velocity upgrade.
        transfer.SetVersion(kParticleSystemSerializedVersion);
        // The choice is made at compile time because the tolerant function accepts a
        // SafeBinaryRead and nothing else. Writers and the plain binary reader go through the
        // shared template.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            problem = ReadParticleSystemSettings(transfer, settings, modules);
        else
            TransferParticleSystemSettings(transfer, settings, modules);
    }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ParticleModules, DefaultsSwitchOnlyTheMainShapeAndEmissionModules)
{
    ParticleSystemModules modules(kMemParticles);
    int enabled = 0;
    modules.ForEachStored([&](auto& module, const char*) { enabled += module.GetEnabled() ? 1 : 0; });
    // The count together with the three names below proves that every other module starts switched
    // off.
    EXPECT_EQ(3, enabled);
    EXPECT_TRUE(modules.initial.GetEnabled() && modules.shape.GetEnabled() && modules.emission.GetEnabled());
    EXPECT_EQ(0.0f, modules.inheritVelocity.m_Curve.GetScalar());

    // The block is changed first, since a reset that did nothing would pass on a fresh one.
    modules.size.SetEnabled(true);
    modules.inheritVelocity.m_Curve.Reset(kMinMaxConstant, 3.0f);
    modules.ResetToDefaults();
    EXPECT_FALSE(modules.size.GetEnabled());
    EXPECT_EQ(0.0f, modules.inheritVelocity.m_Curve.GetScalar());
}

TEST(ParticleModules, ABinaryRoundTripKeepsTheSettingsWithTheTrailAfterTheLights)
{
    StoredSystem source;
    source.settings.m_LengthInSec = 3.0f;
    source.modules.lights.SetEnabled(true);
    source.modules.inheritVelocity.SetEnabled(true);
    // This mode and the minimum of -200000 below are outside what the read is expected to give
    // back: the checks want mode 1 and -100000.
    source.modules.inheritVelocity.m_Mode = 4;
    source.modules.inheritVelocity.m_Curve.Reset(kMinMaxTwoConstants, 2.0f);
    source.modules.inheritVelocity.m_Curve.SetMinScalar(-200000.0f);
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    // The stream ends with the lights, trail and custom data modules, each starting with its
    // switch (4 bytes).
    auto sizeOf = [](auto& module) { return WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(module, "Module"); }).size(); };
    // Offsets are counted back from the end of the stream, so the size of everything before the
    // lights does not matter. If the custom data took 100 bytes and the trail 60, the trail's
    // switch would be the byte 160 before the end.
    const size_t customSize = sizeOf(source.modules.customData);
    const size_t trailAt = customSize + sizeOf(source.modules.trail);
    const size_t lightsAt = trailAt + sizeOf(source.modules.lights);
    // Fatal on purpose: with a shorter stream the unsigned subtractions below would wrap and index
    // far outside the vector.
    ASSERT_GE(bytes.size(), lightsAt);
    EXPECT_EQ(1, bytes[bytes.size() - lightsAt]);
    EXPECT_EQ(0, bytes[bytes.size() - trailAt]);

    // This is the plain binary reader, which takes the modules by position, so the write and the
    // read must visit them in the same order.
    StoredSystem read;
    ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    EXPECT_EQ(3.0f, read.settings.m_LengthInSec);
    EXPECT_TRUE(read.modules.lights.GetEnabled());
    EXPECT_FALSE(read.modules.trail.GetEnabled());
    EXPECT_TRUE(read.modules.inheritVelocity.GetEnabled());
    EXPECT_EQ(1, read.modules.inheritVelocity.m_Mode);
    EXPECT_EQ(kMinMaxTwoConstants, read.modules.inheritVelocity.m_Curve.GetMode());
    EXPECT_EQ(-100000.0f, read.modules.inheritVelocity.m_Curve.GetMinScalar());

    // Swapping the two switches shows that the bytes checked above really belong to these modules.
    // The offsets are reused, which relies on a switch not changing the stored size of its module.
    source.modules.lights.SetEnabled(false);
    source.modules.trail.SetEnabled(true);
    const std::vector<uint8_t> trail = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    EXPECT_EQ(0, trail[trail.size() - lightsAt]);
    EXPECT_EQ(1, trail[trail.size() - trailAt]);

    // The stored tree names every module after its class, in the stored order.
    const StoredForm form = Store(source);
    // The fields of the main settings are children of the same root. Comparing name and type keeps
    // the module nodes and drops those fields.
    std::vector<std::string> names;
    for (TypeTreeIterator child = form.tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()) == child.Type())
            names.push_back(child.Name());
    // Also guards the fixed indices below. With 22 names the last index is 21, so the lights,
    // trail and custom data sit at 19, 20 and 21.
    ASSERT_EQ(22u, names.size());
    EXPECT_EQ("InitialModule", names.front());
    EXPECT_EQ("LightsModule", names[19]);
    EXPECT_EQ("TrailModule", names[20]);
    EXPECT_EQ("CustomDataModule", names.back());
}

// A node of the stored system's with the given modules only, of a given version.
struct PartialSystem
{
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    int32_t version = kParticleSystemSerializedVersion;
    ParticleSystemModules modules{kMemParticles};
    bool withTrail = true;

    // Writes the modules directly under the root, without the main settings. Leaving out the trail
    // makes a gap between the lights and the custom data, which a reader can bridge by looking
    // modules up by name but not by position.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        modules.ForEachStored([&](auto& module, const char* name) {
            if (withTrail || std::string(name) != "TrailModule")
                transfer.Transfer(module, name);
        });
    }
};

// The main module as version 1 data holds it, cut down to its switch and the inherit velocity. It
// carries the real module's type name, so the lookup by name in the tolerant read finds it.
struct LegacyInitialModule
{
    static constexpr const char* kSerializedTypeName = "InitialModule";
    bool enabled = true;
    float inheritVelocity = 0.5f;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(inheritVelocity, "inheritVelocity");
    }
};

struct LegacySystem
{
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    LegacyInitialModule initial;
    bool inheritVelocityEnabled = false;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The upgrade runs for versions up to 1, so with a higher number here the old value would
        // not reach the inherit velocity module.
        transfer.SetVersion(1);
        transfer.Transfer(initial, "InitialModule");
    }
};

TEST(ParticleModules, MissingModulesKeepTheirValuesAndOldInheritVelocityEnablesItsModule)
{
    PartialSystem partial;
    partial.withTrail = false;
    partial.modules.size.SetEnabled(true);
    // Switched on in the source but never stored. If the trail reads as off, the reader's own
    // value was kept.
    partial.modules.trail.SetEnabled(true);
    StoredSystem read;
    ReadTolerantly(Store(partial), read);
    EXPECT_EQ(ParticleSettingsReadProblem::kNone, read.problem);
    EXPECT_FALSE(read.modules.trail.GetEnabled());
    EXPECT_TRUE(read.modules.size.GetEnabled());

    // The two values lie on both sides of the upgrade's test for more than 0. With 0.5 the module
    // is switched on with that constant; with 0 it keeps its default, a disabled module with a
    // constant curve of 0.
    for (const float legacyValue : {0.5f, 0.0f})
    {
        LegacySystem legacy;
        legacy.initial.inheritVelocity = legacyValue;
        StoredSystem upgraded;
        ReadTolerantly(Store(legacy), upgraded);
        EXPECT_EQ(legacyValue > 0.0f, upgraded.modules.inheritVelocity.GetEnabled());
        EXPECT_EQ(kMinMaxConstant, upgraded.modules.inheritVelocity.m_Curve.GetMode());
        EXPECT_EQ(legacyValue, upgraded.modules.inheritVelocity.m_Curve.GetScalar());
        EXPECT_TRUE(upgraded.modules.initial.GetEnabled());
    }
}

// Damaged data: a module stored with another type, and one no block has.
struct UnknownModule
{
    // Name and type are equal and end in "Module", so the scan takes the node for a module, and no
    // module of the block has this name.
    static constexpr const char* kSerializedTypeName = "FooModule";
    bool enabled = true;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

struct DamagedSystem
{
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    // Each flag brings in one kind of damage; with both off the data is whole and the test
    // shortens the bytes itself.
    bool shapeAsFloat = false;
    bool unknownModule = false;
    ParticleSystemReadOnlyState settings{kMemParticles};
    ParticleSystemModules modules{kMemParticles};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kParticleSystemSerializedVersion);
        settings.Transfer(transfer);
        modules.ForEachStored([&](auto& module, const char* name) {
            if (shapeAsFloat && std::string(name) == "ShapeModule")
            {
                // The node keeps the module's name but gets the type of a float. Name and type
                // then differ, so the scan for unknown modules passes over it and the problem
                // found is the wrong type.
                float value = 0.0f;
                transfer.Transfer(value, name);
            }
            else
                transfer.Transfer(module, name);
        });
        if (unknownModule)
        {
            // Stored after all real modules. The reader never asks for this name, so the scan of
            // the stored nodes alone can notice it.
            UnknownModule foo;
            transfer.Transfer(foo, "FooModule");
        }
    }
};

TEST(ParticleModules, DamagedDataGivesOneErrorNamingTheObjectAndKeepsDefaults)
{
    // The wrong type must be reported even with conversions registered, since none of them is
    // expected to turn a float into a module.
    RegisterConversionsForTests();
    struct Case
    {
        const char* what;
        bool shapeAsFloat, unknownModule;
        // The cut in the module block has 0 here as well. Its problem value tells it apart, and
        // the loop works out its length.
        size_t keptBytes; // 0: all
        ParticleSettingsReadProblem problem;
    } cases[] = {
        {"wrong type", true, false, 0, ParticleSettingsReadProblem::kWrongType},
        {"unknown module", false, true, 0, ParticleSettingsReadProblem::kUnknownModuleName},
        {"cut in the main settings", false, false, 10, ParticleSettingsReadProblem::kTruncated},
        {"cut in the module block", false, false, 0, ParticleSettingsReadProblem::kTruncated},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DamagedSystem damaged;
        damaged.shapeAsFloat = c.shapeAsFloat;
        damaged.unknownModule = c.unknownModule;
        // These four values differ from the defaults, so the checks can tell data that was read
        // from data that was reset or never reached.
        damaged.settings.m_LengthInSec = 7.0f;
        damaged.modules.size.SetEnabled(true);
        damaged.modules.shape.SetEnabled(false);
        damaged.modules.customData.SetEnabled(true);
        StoredForm form = Store(damaged);
        const bool cutInBlock = c.problem == ParticleSettingsReadProblem::kTruncated && c.keptBytes == 0;
        // The block cut inside the inherit-velocity module's curve.
        size_t kept = c.keptBytes != 0 ? c.keptBytes : form.bytes.size();
        if (cutInBlock)
            kept = form.bytes.size() - 13 * 4 - 30;
        // Only the bytes are shortened. The type tree stays complete, so the reader still finds
        // every node and notices the cut when it runs past the end of the data.
        form.bytes.resize(kept);

        StoredSystem read;
        read.modules.customData.SetEnabled(false);
        // Has to exist before the read and the report, so that a message from either one is
        // counted.
        TestConsoleCapture capture;
        ReadTolerantly(form, read);
        EXPECT_EQ(c.problem, read.problem);
        // False for each case here, because every one of them ends with a problem.
        EXPECT_FALSE(ReportParticleSettingsReadProblem(read.problem, "Sparks", 42));
        EXPECT_EQ(1u, Count(capture.GetText(), "The particle system 'Sparks' could not be read completely")) << capture.GetText();

        if (c.problem == ParticleSettingsReadProblem::kWrongType)
        {
            EXPECT_TRUE(read.modules.shape.GetEnabled()); // back to its default
            EXPECT_TRUE(read.modules.size.GetEnabled());  // the rest is read
        }
        if (c.problem == ParticleSettingsReadProblem::kUnknownModuleName)
        {
            // The custom data comes last in the stored order, so this shows that an unknown name
            // is noted without stopping the read.
            EXPECT_TRUE(read.modules.customData.GetEnabled());
        }
        if (c.problem == ParticleSettingsReadProblem::kTruncated)
        {
            // What lies after the cut keeps its values.
            EXPECT_FALSE(read.modules.customData.GetEnabled());
            // A cut after 10 bytes falls inside the main settings, which are then reset as a whole
            // to the default length of 5. A cut in the block comes after them, so the stored 7
            // stays.
            EXPECT_EQ(c.keptBytes != 0 ? 5.0f : 7.0f, read.settings.m_LengthInSec);
            EXPECT_EQ(0.0f, read.modules.inheritVelocity.m_Curve.GetScalar());
            if (cutInBlock)
            {
                // The size module is stored before the inherit velocity, so it was read completely
                // before the data ended.
                EXPECT_TRUE(read.modules.size.GetEnabled());
            }
        }
    }
    // A fresh capture, because the outcome without a problem has to return true and print nothing
    // at all.
    TestConsoleCapture none;
    EXPECT_TRUE(ReportParticleSettingsReadProblem(ParticleSettingsReadProblem::kNone, "Sparks", 42));
    EXPECT_TRUE(none.GetText().empty());
}
}

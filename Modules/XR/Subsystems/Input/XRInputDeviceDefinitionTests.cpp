// Device definitions as plug-ins fill them through the function table: the name, role and size
// limits with their warnings, features and usages, and the engine's queries over a device's state.
#include <gtest/gtest.h>
#include <string>
#include "Modules/XR/Subsystems/Input/XRInputDeviceDefinition.h"
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Modules/XR/Subsystems/Input/XRInputTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// The tests reach the setters through this table, so a setter wired to the wrong entry fails here
// too.
const XRInputDeviceDefinitionFunctions& Functions()
{
    return GetXRInputDeviceDefinitionFunctions();
}

// The messages logged by one call, each with its mode.
struct Logged
{
    // The two lists run in parallel: modes[i] belongs to messages[i].
    std::vector<std::string> messages;
    std::vector<int32_t> modes;
};

// The capture lasts only for this call, so messages from earlier or later steps don't count. The
// entries are copied out before the capture ends, and the result can be compared whole with an
// expected list.
template<typename Call>
Logged LogOf(Call call)
{
    ScopedLogCapture log;
    call();
    Logged logged;
    for (const CapturedLogEntry& entry : log.GetEntries())
    {
        logged.messages.push_back(entry.message);
        logged.modes.push_back(entry.mode);
    }
    return logged;
}

// One row per setter. The member pointer names the field the setter has to write, so one loop can
// check all three, and a setter that fills another field fails.
struct StringSetter
{
    const char* what;
    int32_t (*set)(VuzadXRInputDeviceDefinition*, const char*);
    core::string VuzadXRInputDeviceDefinition::*field;
    const char* message;
};
}

// Names hold their NUL within 128 bytes: 127 characters pass, 128 are refused with the setter's
// own warning (no stack trace) and status 2, and the refused call changes nothing.
TEST(XRInputDeviceDefinition, StringSettersTakeNamesShorterThan128Characters)
{
    const StringSetter setters[] = {
        {"name",
         Functions().SetName,
         &VuzadXRInputDeviceDefinition::name,
         "XRInput Plugin SDK: XRInputDeviceDefinition::SetName Failed. deviceName was invalid."},
        {"manufacturer",
         Functions().SetManufacturer,
         &VuzadXRInputDeviceDefinition::manufacturer,
         "XRInput Plugin SDK: XRInputDeviceDefinition::SetManufacturer Failed. manufacturer was invalid."},
        {"serial",
         Functions().SetSerialNumber,
         &VuzadXRInputDeviceDefinition::serialNumber,
         "XRInput Plugin SDK: XRInputDeviceDefinition::SetSerialNumber Failed. serialNumber was invalid."},
    };
    // The two names use different letters, so a refused call that wrote anyway would show when the
    // field is compared with the 'a' name again.
    const std::string accepted(127, 'a');
    const std::string refused(128, 'b');
    for (const StringSetter& setter : setters)
    {
        SCOPED_TRACE(setter.what);
        VuzadXRInputDeviceDefinition definition;
        EXPECT_EQ(0, setter.set(&definition, accepted.c_str()));
        EXPECT_EQ(accepted, (definition.*setter.field).c_str());
        // Starts at a value that is neither 0 nor 2, so the check below can pass only if the
        // setter really returned its status.
        int32_t status = -1;
        const Logged logged = LogOf([&] { status = setter.set(&definition, refused.c_str()); });
        EXPECT_EQ(2, status);
        // Comparing whole lists also fixes the count: a second warning would fail just as a
        // missing one would.
        EXPECT_EQ(std::vector<std::string>{setter.message}, logged.messages);
        EXPECT_EQ(std::vector<int32_t>{kModeWarningNoStack}, logged.modes);
        EXPECT_EQ(accepted, (definition.*setter.field).c_str());
        // Null gets the same status as a name that is too long. This call runs outside a capture,
        // so only its status is checked.
        EXPECT_EQ(2, setter.set(&definition, nullptr));
    }
}

// Tests the upper edge: 7 is stored, 8 is refused with status 2 and one warning, and the role
// still reads 7 afterwards.
TEST(XRInputDeviceDefinition, RolesRunFrom0To7)
{
    VuzadXRInputDeviceDefinition definition;
    EXPECT_EQ(0, Functions().SetRole(&definition, 7));
    EXPECT_EQ(7, definition.role);
    const Logged logged = LogOf([&] { EXPECT_EQ(2, Functions().SetRole(&definition, 8)); });
    EXPECT_EQ(std::vector<std::string>{"XRInput Plugin SDK: XRInputDeviceDefinition::SetRole Failed. deviceRole was out of range. See "
                                       "VuzadXRInputDeviceRole."},
              logged.messages);
    EXPECT_EQ(7, definition.role);
}

// Feature additions: each refusal's message and the invalid index, in the order the checks run;
// type 2 is kept although the engine reads no such value.
TEST(XRInputDeviceDefinition, FeatureAdditionsAndTheirRefusals)
{
    const std::string longName(128, 'n');
    // Each row is a plain function pointer plus the warning it must log, so AddFeature and
    // AddCustomFeature share one loop although their last arguments mean different things (a type
    // and a byte size).
    struct Case
    {
        const char* what;
        uint32_t (*add)(VuzadXRInputDeviceDefinition*);
        const char* message; // null: accepted
    };
    // Static because the lambdas below must convert to function pointers, which only lambdas
    // without captures do. They can name a static, while a local string would have to be captured.
    static std::string s_LongName;
    s_LongName = longName;
    // The two "before the name" rows break two rules at once, and the message shows which check
    // ran first. Type 0 with a null name gets the custom type warning, and size 129 with a null
    // name gets the size warning, so the name is checked last in both functions.
    const Case cases[] = {
        {"custom type",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddFeature(d, "Grip", 0); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was custom, please use AddCustomFeature."},
        {"invalid type",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddFeature(d, "Grip", 0xFFFFFFFFu); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was out of range. See VuzadXRInputFeatureType."},
        {"custom type before the name",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddFeature(d, nullptr, 0); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was custom, please use AddCustomFeature."},
        {"long name",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddFeature(d, s_LongName.c_str(), 3); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed. The name was invalid."},
        {"type 2", [](VuzadXRInputDeviceDefinition* d) { return Functions().AddFeature(d, "Hat", 2); }, nullptr},
        {"custom 128", [](VuzadXRInputDeviceDefinition* d) { return Functions().AddCustomFeature(d, "Blob", 128); }, nullptr},
        {"custom 129",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddCustomFeature(d, "Blob", 129); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed.  Size was too big, max size is 128 bytes."},
        {"custom size before the name",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddCustomFeature(d, nullptr, 129); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed.  Size was too big, max size is 128 bytes."},
        {"custom long name",
         [](VuzadXRInputDeviceDefinition* d) { return Functions().AddCustomFeature(d, s_LongName.c_str(), 4); },
         "XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed. The name was invalid."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh definition per row: an accepted feature then gets index 0, and a refused one
        // must leave the list empty.
        VuzadXRInputDeviceDefinition definition;
        uint32_t index = 0;
        const Logged logged = LogOf([&] { index = c.add(&definition); });
        if (c.message == nullptr)
        {
            EXPECT_EQ(0u, index);
            // The index starts at 0, which is also what an accepted add returns, so it is the
            // feature count that shows the add took place.
            ASSERT_EQ(1u, definition.features.size());
            EXPECT_TRUE(logged.messages.empty());
        }
        else
        {
            EXPECT_EQ(kInvalidFeatureIndex, index);
            EXPECT_TRUE(definition.features.empty());
            EXPECT_EQ(std::vector<std::string>{c.message}, logged.messages);
            EXPECT_EQ(std::vector<int32_t>{kModeWarningNoStack}, logged.modes);
        }
    }
    // The table checks only acceptance; this part checks what is stored. A plain feature keeps its
    // type and has 0xFFFFFFFF as its custom size, while a custom feature gets type 0 and its own
    // byte count, here 16.
    VuzadXRInputDeviceDefinition definition;
    Functions().AddFeature(&definition, "Hat", 2);
    Functions().AddCustomFeature(&definition, "Blob", 16);
    EXPECT_EQ(2u, definition.features[0].type);
    EXPECT_EQ(0xFFFFFFFFu, definition.features[0].customSize);
    EXPECT_EQ(0u, definition.features[1].type);
    EXPECT_EQ(16u, definition.features[1].customSize);
}

// The usage goes only to a feature that was added; a bad index or usage is refused silently.
TEST(XRInputDeviceDefinition, UsagesGoOnlyToAddedFeatures)
{
    VuzadXRInputDeviceDefinition definition;
    // Type 0 is refused by the feature check, so there is no feature for the usage to go to. The
    // single message shows that the usage step adds no warning of its own.
    const Logged refused = LogOf([&] { EXPECT_EQ(kInvalidFeatureIndex, Functions().AddFeatureWithUsage(&definition, "Grip", 0, "Grip")); });
    EXPECT_EQ(1u, refused.messages.size());
    EXPECT_TRUE(definition.features.empty());
    // Index 0 again, because the refused call above left no entry behind.
    EXPECT_EQ(0u, Functions().AddFeatureWithUsage(&definition, "Trigger", 3, "Trigger"));
    ASSERT_EQ(1u, definition.features[0].usages.size());
    EXPECT_STREQ("Trigger", definition.features[0].usages[0].name.c_str());
    EXPECT_EQ(XRInputUsageHash("Trigger"), definition.features[0].usages[0].hash);
    // Each call breaks one rule: index 1 is one past the only feature, and the null usage goes to
    // index 0, which exists.
    const Logged silent = LogOf([&] {
        EXPECT_EQ(2, Functions().AddUsageAtIndex(&definition, 1, "Grip"));
        EXPECT_EQ(2, Functions().AddUsageAtIndex(&definition, 0, nullptr));
    });
    EXPECT_TRUE(silent.messages.empty());
    EXPECT_EQ(1u, definition.features[0].usages.size());
}

// Usages match by hash alone and the earlier feature wins; copies keep names and hashes; a
// snapshot clears the state-at-time flag.
TEST(XRInputDeviceDefinition, FeaturesAreFoundByUsageHash)
{
    XRInputDevice device;
    VuzadXRInputDeviceDefinition& definition = device.definition;
    // Both features carry the same usage, so finding index 0 shows that the search takes the first
    // match.
    Functions().AddFeatureWithUsage(&definition, "First", 1, "PrimaryButton");
    Functions().AddFeatureWithUsage(&definition, "Second", 1, "PrimaryButton");
    Functions().SetCanQueryForDeviceStateAtTime(&definition, true);
    // Needs more than 32 bits: the high half is 1 and the low half is 2. A copy that cut the id to
    // 32 bits would give 2 and fail below.
    definition.deviceId = 0x100000002ull;
    EXPECT_EQ(0u, FindFeatureByUsage(device, InputFeatureUsage("PrimaryButton")));
    EXPECT_EQ(kInvalidFeatureIndex, FindFeatureByUsage(device, InputFeatureUsage("SecondaryButton")));
    // Name and hash disagree on purpose. The lookup still returns feature 0, so the name takes no
    // part in the match.
    InputFeatureUsage sameHash("NotTheSameName");
    sameHash.hash = XRInputUsageHash("PrimaryButton");
    EXPECT_EQ(0u, FindFeatureByUsage(device, sameHash));

    // The flag was set to true above, so reading false here shows that the snapshot cleared it.
    // The second feature's name and usage hash show that the nested lists were copied as well, in
    // order.
    const VuzadXRInputDeviceDefinition snapshot = SnapshotDefinition(device);
    EXPECT_FALSE(snapshot.canQueryForDeviceStateAtTime);
    EXPECT_EQ(0x100000002ull, snapshot.deviceId);
    ASSERT_EQ(2u, snapshot.features.size());
    EXPECT_STREQ("Second", snapshot.features[1].name.c_str());
    EXPECT_EQ(XRInputUsageHash("PrimaryButton"), snapshot.features[1].usages[0].hash);
}

// A value is read only from a feature of exactly the query's type that has an offset, from a
// device that has a state (an offset past the state's end reads nothing); a failed read leaves
// the output alone.
TEST(XRInputDeviceDefinition, FeatureReadsNeedTheTypeAnOffsetAndAState)
{
    XRInputDeviceRegistry registry;
    xr_test::TestInputSubsystem subsystem(registry);
    // The features take indices 0 to 3 with types 1, 3, 4 and 2, so index 4 is the first that
    // doesn't exist.
    XRInputDevice& device = subsystem.AddDevice("Pad", 2, {{"Button", 1, {}}, {"Trigger", 3, {}}, {"Stick", 4, {}}, {"Hat", 2, {}}});
    // The byte is 2 and not 1: the binary read reports true for it, so pressed doesn't depend on
    // the exact value 1.
    xr_test::TestInputSubsystem::SetValue<uint8_t>(device, 0, 2);
    xr_test::TestInputSubsystem::SetValue<float>(device, 1, 0.75f);
    xr_test::TestInputSubsystem::SetAxis2D(device, 2, 0.5f, -0.25f);
    bool pressed = false;
    // No feature holds 9, so an output that was never written is easy to tell. The values that are
    // stored (0.75, 0.5, -0.25) are exact as floats, which allows comparing with EXPECT_EQ.
    float value = 9.0f, x = 9.0f, y = 9.0f;
    EXPECT_EQ(1, TryGetFeatureBinary(device, 0, pressed));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(1, TryGetFeatureAxis1D(device, 1, value));
    EXPECT_EQ(0.75f, value);
    EXPECT_EQ(1, TryGetFeatureAxis2D(device, 2, x, y));
    EXPECT_EQ(0.5f, x);
    EXPECT_EQ(-0.25f, y);
    EXPECT_EQ(2u, GetFeatureType(device, 3));
    EXPECT_EQ(0xFFFFFFFFu, GetFeatureType(device, 4));

    // Set back to 9 so that the check after the three refused reads can show that none of them
    // wrote to it.
    value = 9.0f;
    EXPECT_EQ(0, TryGetFeatureAxis1D(device, 0, value)) << "a binary feature is no axis";
    EXPECT_EQ(0, TryGetFeatureAxis1D(device, 3, value)) << "type 2 is read by no query";
    EXPECT_EQ(0, TryGetFeatureAxis1D(device, 4, value)) << "no such feature";
    EXPECT_EQ(9.0f, value);
    // Keeps the offsets of features 0 and 1 only. Feature 2 is still in the definition with the
    // right type, so the missing offset alone makes the read fail.
    device.featureOffsets.resize_uninitialized(2);
    EXPECT_EQ(0, TryGetFeatureAxis2D(device, 2, x, y)) << "no offset";
    // Gives feature 2 an offset again, with just 4 bytes left before the end. A 2D axis is two
    // floats, 8 bytes, so x would fit but y would end 4 bytes past the state.
    device.featureOffsets.push_back(static_cast<uint32_t>(device.state.size()) - 4);
    EXPECT_EQ(0, TryGetFeatureAxis2D(device, 2, x, y)) << "the value would end past the state";
    // Done last because it affects all features. Feature 0 still has its type and its offset, so
    // only the empty state can refuse the read.
    device.state.clear();
    EXPECT_EQ(0, TryGetFeatureBinary(device, 0, pressed)) << "no state";
    // Still the value from the successful read, so neither failed 2D read wrote x.
    EXPECT_EQ(0.5f, x);
}

// XR devices as legacy joysticks: the mappings from usages and roles, the shared trigger axis, the
// joystick and any-joystick button keys, and the joystick list they join.
#include <gtest/gtest.h>
#include "Modules/XR/Subsystems/Input/XRInputManager.h"
#include "Modules/XR/Subsystems/Input/XRInputTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using xr_test::TestInputSubsystem;

namespace
{
// The XR tests run on the object model's test environment; the player's classes (the input
// manager, the player and build settings) bind in the static initialisation pass before it.
void BindPlayerLibrary(void*)
{
    RegisterPlayerLibrary();
}
StaticInitCleanupRegistration s_PlayerLibraryBinding(&BindPlayerLibrary, nullptr, 0);

class XRJoysticks : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
    void SetUp() override
    {
        m_Input = static_cast<InputManager*>(Object::Produce(nullptr, &InputManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Input);
        m_Input->Reset();
        m_Previous = GetManagerFromTable(kInputManagerSlot);
        SetManagerPtrInTable(kInputManagerSlot, m_Input);
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kInputManagerSlot, m_Previous);
        DestroySingleObject(m_Input);
    }

    // The joystick number of a device's name.
    static int32_t Joystick(const XRInputDevice& device) { return RegisterJoystickName(device.definition.name.c_str()) + 1; }
    float Axis(const XRInputDevice& device, int32_t axis) const { return m_Input->GetJoystickAxis(Joystick(device), axis); }
    // One frame: the input manager's end of the last frame, then the XR update.
    void Frame()
    {
        m_Input->EndFrame();
        m_Registry.UpdateInput(0);
    }

    InputManager* m_Input = nullptr;
    Object* m_Previous = nullptr;
    XRInputDeviceRegistry m_Registry;
    TestInputSubsystem m_Subsystem{m_Registry};
    XRInputManager m_Manager{&m_Registry};
};
}

// A left trigger at 0.5 and a right one at 0.25 make axis 2 of both joysticks -0.25; both at 1.0
// cancel; a single left trigger at 1.0 gives -1. Each trigger keeps its own axis (8 and 9).
TEST_F(XRJoysticks, TriggersCombineIntoAxisTwo)
{
    XRInputDevice& left = m_Subsystem.AddDevice("XR Left Trigger", 2, {{"Trigger", 3, {"Trigger"}}});
    XRInputDevice& right = m_Subsystem.AddDevice("XR Right Trigger", 3, {{"Trigger", 3, {"Trigger"}}});
    m_Subsystem.Connect(left);
    m_Subsystem.Connect(right);
    struct Case
    {
        float left, right, axis;
    };
    for (const Case c : {Case{0.5f, 0.25f, -0.25f}, Case{1.0f, 1.0f, 0.0f}})
    {
        TestInputSubsystem::SetValue(left, 0, c.left);
        TestInputSubsystem::SetValue(right, 0, c.right);
        Frame();
        EXPECT_FLOAT_EQ(c.axis, Axis(left, 2));
        EXPECT_FLOAT_EQ(c.axis, Axis(right, 2));
        EXPECT_FLOAT_EQ(c.left, Axis(left, 8));
        EXPECT_FLOAT_EQ(c.right, Axis(right, 9));
    }
    m_Subsystem.Disconnect(right);
    TestInputSubsystem::SetValue(left, 0, 1.0f);
    Frame();
    EXPECT_FLOAT_EQ(-1.0f, Axis(left, 2));
}

// The left hand's "Primary2DAxis" goes to axes 0 and 1 with y inverted; a feature carrying
// "ButtonId3" and "PrimaryButton" on a right hand drives its buttons 3 and 0.
TEST_F(XRJoysticks, TwoDimensionalAxesAndButtonsByUsage)
{
    XRInputDevice& left = m_Subsystem.AddDevice("XR Left Stick", 2, {{"Stick", 4, {"Primary2DAxis"}}});
    XRInputDevice& right = m_Subsystem.AddDevice("XR Right Buttons", 3, {{"A", 1, {"ButtonId3", "PrimaryButton"}}});
    m_Subsystem.Connect(left);
    m_Subsystem.Connect(right);
    TestInputSubsystem::SetAxis2D(left, 0, 0.3f, 0.6f);
    TestInputSubsystem::SetValue<uint8_t>(right, 0, 1);
    Frame();
    EXPECT_FLOAT_EQ(0.3f, Axis(left, 0));
    EXPECT_FLOAT_EQ(-0.6f, Axis(left, 1));
    const int32_t joystick = Joystick(right);
    EXPECT_TRUE(m_Input->GetKey(JoystickButtonToKey(joystick, 3)));
    EXPECT_TRUE(m_Input->GetKey(JoystickButtonToKey(joystick, 0)));
    EXPECT_FALSE(m_Input->GetKey(JoystickButtonToKey(joystick, 1)));
}

// Button 4 down on one of two devices presses the any-joystick key for button 4; released the
// next frame, the key goes up; a frame in which nobody reports it (255) releases it too.
TEST_F(XRJoysticks, TheAnyJoystickKeyFollowsEveryDevicesButton)
{
    XRInputDevice& first = m_Subsystem.AddDevice("XR First Pad", 0, {{"Grip", 1, {"ButtonId4"}}});
    XRInputDevice& second = m_Subsystem.AddDevice("XR Second Pad", 0, {{"Grip", 1, {"ButtonId4"}}});
    m_Subsystem.Connect(first);
    m_Subsystem.Connect(second);
    const KeyCode any = JoystickButtonToKey(0, 4);
    TestInputSubsystem::SetValue<uint8_t>(second, 0, 1);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyDown(any));
    TestInputSubsystem::SetValue<uint8_t>(second, 0, 0);
    Frame();
    EXPECT_TRUE(m_Input->GetKeyUp(any));
    TestInputSubsystem::SetValue<uint8_t>(second, 0, 1);
    Frame();
    EXPECT_TRUE(m_Input->GetKey(any));
    first.state.clear();
    second.state.clear();
    Frame();
    EXPECT_FALSE(m_Input->GetKey(any)) << "no report is no press";
}

// "AxisId28" maps to axis 27 only, one- or two-dimensional; a lone type-3 "ButtonId0" maps nothing
// and makes no joystick; a mapped device's joystick is in the list, marked connected until it
// disconnects.
TEST_F(XRJoysticks, GenericUsagesAndTheJoystickList)
{
    XRInputDevice& axis1D = m_Subsystem.AddDevice("XR Axis 28 1D", 0, {{"Last", 3, {"AxisId28"}}});
    XRInputDevice& axis2D = m_Subsystem.AddDevice("XR Axis 28 2D", 0, {{"Last", 4, {"AxisId28"}}});
    XRInputDevice& wrong = m_Subsystem.AddDevice("XR Wrong Button", 0, {{"Button", 3, {"ButtonId0"}}});
    const int32_t namesBefore = GetJoystickNameCount();
    m_Subsystem.Connect(wrong);
    EXPECT_TRUE(m_Manager.GetMappedDevices().empty());
    EXPECT_EQ(namesBefore, GetJoystickNameCount());
    m_Subsystem.Connect(axis1D);
    m_Subsystem.Connect(axis2D);
    ASSERT_EQ(2u, m_Manager.GetMappedDevices().size());
    for (const XRInputManager::MappedDevice& mapped : m_Manager.GetMappedDevices())
    {
        ASSERT_EQ(1u, mapped.mappings.size());
        EXPECT_EQ(27, mapped.mappings[0].target);
        EXPECT_EQ(-1, mapped.mappings[0].secondAxis);
    }
    const int32_t index = RegisterJoystickName("XR Axis 28 2D");
    EXPECT_STREQ("XR Axis 28 2D", GetJoystickName(index));
    EXPECT_TRUE(IsJoystickNameConnected(index));
    m_Subsystem.Disconnect(axis2D);
    EXPECT_FALSE(IsJoystickNameConnected(index));
    EXPECT_EQ(1u, m_Manager.GetMappedDevices().size());
}

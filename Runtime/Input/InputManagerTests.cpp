/*
 * Checks the input manager and the free functions around it by feeding key, mouse and joystick
 * state into a manager object and reading back axes, buttons and flags. The fixture puts a fresh
 * manager into the manager table for each test, so that the player-loop steps, which find it
 * there, act on the same object as the direct calls. Most tests follow one path: set raw state,
 * evaluate it with a fixed time step, clear the per-frame part, then compare. Others cover key
 * names, storing and reading the axes, joystick names and the step table. Tests that change
 * process-wide state such as a manager slot, the playing flag or the callbacks put it back.
 */
#include "Runtime/Input/InputManager.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
InputManager* NewInputManager()
{
    // The caller owns the object and must hand it to DestroySingleObject. It comes without the
    // Reset that the fixture's SetUp adds.
    return static_cast<InputManager*>(Object::Produce(nullptr, &InputManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

// The key names come from the class's initialisation, which the engine's start runs.
class InputKeyNamesTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
};

// Owns one manager per test and lends it to the table. SetUp remembers what the slot held before,
// and TearDown puts that back.
class InputManagerTest : public InputKeyNamesTest
{
protected:
    void SetUp() override
    {
        m_Input = NewInputManager();
        ASSERT_NE(nullptr, m_Input);
        m_Input->Reset();
        m_Previous = GetManagerFromTable(kInputManagerSlot);
        SetManagerPtrInTable(kInputManagerSlot, m_Input);
    }
    void TearDown() override
    {
        // The slot is restored before the object is destroyed, so the table never points at a dead
        // manager.
        SetManagerPtrInTable(kInputManagerSlot, m_Previous);
        DestroySingleObject(m_Input);
    }

    // An unknown name turns into key code 0 instead of failing, so a misspelt name here shows up
    // only as a key that has no effect on the axis.
    void Press(const char* key) { m_Input->SetKeyState(StringToKey(core::string(key)), true); }
    void Release(const char* key) { m_Input->SetKeyState(StringToKey(core::string(key)), false); }
    // One frame of dt seconds: evaluation, then the end-of-frame clearing.
    void Frame(float dt = 0.1f)
    {
        // Held keys and axis values outlive EndFrame, so tests can read them after Frame. Down and
        // up transitions, mouse deltas and the input string do not: tests of those call
        // ProcessInput or EndFrame themselves.
        m_Input->ProcessInput(dt);
        m_Input->EndFrame();
    }
    // The reference points into the axis list, so do not keep it across a call that adds or
    // removes axes.
    InputAxis& Axis(size_t index) { return m_Input->GetAxes()[index]; }
    float Horizontal() const { return m_Input->GetAxis(core::string("Horizontal")); }
    // A custom axis named "Probe" of the type, driven by the key "space".
    void AddProbe(int32_t type)
    {
        InputAxis probe("Probe");
        probe.type = type;
        probe.positiveButton = StringToKey(core::string("space"));
        m_Input->GetAxes().push_back(probe);
    }

    InputManager* m_Input = nullptr;
    // Not owned: whatever the slot held before the test, possibly null.
    Object* m_Previous = nullptr;
};

// A stored axis that lacks every field but its name and "positiveButton".
struct ShortAxis
{
    // Carries the real axis's type name, so that the stored data passes for an InputAxis with most
    // of its fields absent.
    static constexpr const char* kSerializedTypeName = "InputAxis";
    core::string m_Name = "Short";
    // Deliberately not a key name: reading it has to give code 0.
    core::string positiveButton = "no such key";
    template<typename T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(positiveButton, "positiveButton");
    }
};

// Positions in the default axis list, whose order TheDefaultAxesInOrder pins down. "Horizontal"
// and "Vertical" each occur twice, once for keys and once for the joystick, so a test that means
// one of them has to go by index rather than by name.
constexpr size_t kKeyHorizontal = 0;
constexpr size_t kJoystickHorizontal = 9;
constexpr size_t kJoystickVertical = 10;
}

TEST_F(InputKeyNamesTest, EveryNameRuleAndTheCodesWithoutNames)
{
    // Takes mainly the ends of each run of codes plus single named keys. Numbered names count from
    // the start of their run: 255 is "world 95" because 255 - 160 = 95, and 375 is "joystick 2
    // button 5" because joystick 1 starts at 350 and each joystick takes 20 codes, so 350 + 20 +
    // 5.
    const struct
    {
        KeyCode code;
        const char* name;
    } cases[] = {
        {8, "backspace"},
        {9, "tab"},
        {12, "clear"},
        {13, "return"},
        {19, "pause"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {48, "0"},
        {64, "@"},
        {91, "["},
        {97, "a"},
        {126, "~"},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {265, "[9]"},
        {266, "[.]"},
        {270, "[+]"},
        {271, "enter"},
        {272, "equals"},
        {273, "up"},
        {276, "left"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {300, "numlock"},
        {304, "left shift"},
        {313, "alt gr"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {375, "joystick 2 button 5"},
        {669, "joystick 16 button 19"},
    };
    // Checked in both directions, so two codes sharing one name would fail on the way back.
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.name, KeyToString(c.code).c_str()) << c.code;
        EXPECT_EQ(c.code, StringToKey(core::string(c.name))) << c.name;
    }
    // Codes in the gaps between runs, such as 297 and 299 between "f15" and "numlock", the capital
    // letters' 65 and 90, and codes off either end, such as 670 just past the last joystick
    // button. They give an empty string.
    for (KeyCode unnamed : {0, 7, 10, 11, 14, 18, 20, 26, 28, 31, 65, 90, 128, 159, 297, 299, 670, 700, -1})
        EXPECT_STREQ("", KeyToString(unnamed).c_str()) << unnamed;
    // The lookup is case-sensitive, so "A" and "Space" fail although "a" and "space" are keys.
    // "joystick 17 button 0" and "f16" lie one past the last of their kind. Each of these reads as
    // 0, no key.
    for (const char* unknown : {"", "A", "Space", "joystick 17 button 0", "f16"})
        EXPECT_EQ(0, StringToKey(core::string(unknown))) << unknown;
}

TEST_F(InputKeyNamesTest, JoystickButtonsMapOntoKeysWithinTheirRanges)
{
    // The key is 330 + 20 * joystick + button, where joystick 0 gives the plain "joystick button"
    // keys: 2 and 5 make 330 + 40 + 5 = 375, 16 and 19 make 669. Joysticks outside 0 to 16 and
    // buttons outside 0 to 19 give 0 instead of running into a neighbour's codes.
    const struct
    {
        int32_t joystick, button;
        KeyCode key;
    } cases[] = {{2, 5, 375}, {0, 0, 330}, {0, 19, 349}, {16, 19, 669}, {17, 0, 0}, {0, 20, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.key, JoystickButtonToKey(c.joystick, c.button)) << c.joystick << ", " << c.button;
}

TEST_F(InputManagerTest, TheDefaultAxesInOrder)
{
    const char* const names[] = {"Horizontal",
                                 "Vertical",
                                 "Fire1",
                                 "Fire2",
                                 "Fire3",
                                 "Jump",
                                 "Mouse X",
                                 "Mouse Y",
                                 "Mouse ScrollWheel",
                                 "Horizontal",
                                 "Vertical",
                                 "Fire1",
                                 "Fire2",
                                 "Fire3",
                                 "Jump",
                                 "Submit",
                                 "Submit",
                                 "Cancel"};
    // Type 0 is a key or button axis, 1 mouse movement, 2 a joystick axis. Queries by name combine
    // entries with the same name, which is how keys and joystick both drive "Horizontal".
    const int32_t types[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(18u, m_Input->GetAxes().size());
    for (size_t i = 0; i < 18; ++i)
    {
        EXPECT_STREQ(names[i], Axis(i).GetName().c_str()) << i;
        EXPECT_EQ(types[i], Axis(i).type) << i;
        // The hash has to follow the name for each axis.
        EXPECT_EQ(HashFNV1a32(names[i]), Axis(i).GetNameHash()) << i;
        // Joystick number 0 stands for all joysticks merged, so the default axes answer to
        // whichever one moves.
        EXPECT_EQ(0, Axis(i).joyNum) << i;
    }
    const InputAxis& horizontal = Axis(kKeyHorizontal);
    EXPECT_EQ(StringToKey(core::string("right")), horizontal.positiveButton);
    EXPECT_EQ(StringToKey(core::string("left")), horizontal.negativeButton);
    EXPECT_EQ(StringToKey(core::string("d")), horizontal.altPositiveButton);
    EXPECT_EQ(StringToKey(core::string("a")), horizontal.altNegativeButton);
    EXPECT_EQ(3.0f, horizontal.gravity);
    EXPECT_EQ(3.0f, horizontal.sensitivity);
    EXPECT_TRUE(horizontal.snap);
    EXPECT_EQ(StringToKey(core::string("mouse 0")), Axis(2).altPositiveButton);
    // An unused key field holds 0.
    EXPECT_EQ(0, Axis(5).negativeButton);
    EXPECT_EQ(2, Axis(8).axis);
    EXPECT_EQ(0.19f, Axis(kJoystickVertical).dead);
    EXPECT_TRUE(Axis(kJoystickVertical).invert);
    // Code 333 is "joystick button 3", and 331 below is "joystick button 1", counting from 330.
    EXPECT_EQ(333, Axis(14).positiveButton);
    EXPECT_EQ(StringToKey(core::string("enter")), Axis(16).positiveButton);
    EXPECT_EQ(StringToKey(core::string("space")), Axis(16).altPositiveButton);
    EXPECT_EQ(331, Axis(17).altPositiveButton);
    EXPECT_EQ(1000.0f, Axis(17).gravity);

    // The list is emptied first to show that the reset fills it from nothing. The same call must
    // also drop the pending composition string.
    m_Input->GetAxes().clear();
    m_Input->SetCompositionString(core::string("ime"));
    m_Input->ResetToDefaultAxes();
    EXPECT_EQ(18u, m_Input->GetAxes().size());
    EXPECT_TRUE(m_Input->GetCompositionString().empty());
}

TEST_F(InputManagerTest, KeyAxesRiseByTheSensitivityAndFallByTheGravity)
{
    // With a sensitivity of 3 and frames of 0.1 s, each frame adds 0.3: 0.3, 0.6, 0.9, then 1.2 is
    // cut to 1. The raw value jumps to 1 in the first frame and does not ramp.
    Press("right");
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f};
    for (float expected : rising)
    {
        Frame();
        EXPECT_FLOAT_EQ(expected, Horizontal());
        EXPECT_EQ(1.0f, Axis(kKeyHorizontal).rawValue);
    }
    // Gravity 3 takes 0.3 a frame once the key is up: 1 falls to 0.7, then 0.4 and 0.1, and the
    // next step would give -0.2 but stops at 0.
    Release("right");
    Frame();
    EXPECT_FLOAT_EQ(0.7f, Horizontal());
    EXPECT_EQ(0.0f, Axis(kKeyHorizontal).rawValue);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(0.0f, Horizontal()); // gravity stops at 0
}

TEST_F(InputManagerTest, TheOppositeKeySnapsToZeroFirstAndBothKeysHoldTheValue)
{
    // With snap on, a key against the current value costs a whole frame: 0.5 goes to exactly 0,
    // and movement towards -0.3 starts only in the next frame. The raw value is already -1 in the
    // first.
    Axis(kKeyHorizontal).value = 0.5f;
    Press("left");
    Frame();
    EXPECT_EQ(0.0f, Horizontal());
    EXPECT_EQ(-1.0f, Axis(kKeyHorizontal).rawValue);
    EXPECT_EQ(-1.0f, m_Input->GetAxisRaw(core::string("Horizontal")));
    Frame();
    EXPECT_FLOAT_EQ(-0.3f, Horizontal());

    // "d" is the alternative positive key and "left" is still held, so the two cancel to a raw
    // value of 0. The axis then stays at -0.3: gravity does not pull it back while both directions
    // are pressed.
    Press("d");
    Frame();
    EXPECT_FLOAT_EQ(-0.3f, Horizontal());
    EXPECT_EQ(0.0f, Axis(kKeyHorizontal).rawValue);
}

TEST_F(InputManagerTest, WithoutSnapAKeyAgainstTheValueAddsTheSensitivityThenTheGravityWhileOnTheOtherSide)
{
    InputAxis& axis = Axis(kKeyHorizontal);
    axis.snap = false;
    axis.sensitivity = 2.0f; // 0.2 a frame
    axis.gravity = 5.0f;     // 0.5 a frame
    const struct
    {
        const char* key; // held this frame; null: none
        // Each row starts from the previous row's result, so the rows cannot be reordered or
        // removed on their own.
        float expected;
    } frames[] = {
        {"right", 0.2f}, // -0.5 + 0.2 is still below 0: the gravity's 0.5 joins
        {"right", 0.4f}, // above 0: the sensitivity alone
        {"left", -0.3f}, // 0.4 - 0.2 is still above 0: the gravity joins
        {nullptr, 0.0f}, // the gravity alone stops at 0
        {"left", -0.2f}, // from 0: the sensitivity alone
        {nullptr, 0.0f},
    };
    // Traced through the first rows: -0.5 + 0.2 + 0.5 = 0.2, then 0.2 + 0.2 = 0.4, then 0.4 - 0.2
    // - 0.5 = -0.3. With no key, -0.3 + 0.5 would overshoot to 0.2 and is held at 0.
    axis.value = -0.5f;
    for (const auto& frame : frames)
    {
        if (frame.key != nullptr)
            Press(frame.key);
        Frame();
        // Released only after the frame was evaluated, so the key counts for its own row and the
        // next row starts with no key held.
        if (frame.key != nullptr)
            Release(frame.key);
        EXPECT_FLOAT_EQ(frame.expected, Horizontal()) << (frame.key != nullptr ? frame.key : "none");
    }
}

TEST_F(InputManagerTest, JoystickAxesApplyTheDeadZoneClampAndInversion)
{
    // The default dead zone is 0.19 and the rest of the range is stretched to reach 1: (0.595 -
    // 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5. A raw value exactly on the edge, 0.19, still gives
    // 0, and input beyond 1 in either direction is held at 1 or -1.
    const struct
    {
        float raw, horizontal, vertical;
    } cases[] = {
        {0.1f, 0.0f, 0.0f},
        {0.19f, 0.0f, 0.0f},
        {0.595f, 0.5f, -0.5f},
        {-0.595f, -0.5f, 0.5f},
        {1.5f, 1.0f, -1.0f},
        {-1.5f, -1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Index 0 feeds the horizontal axis and index 1 the vertical one, so one raw number runs
        // through both the plain and the inverted axis.
        m_Input->SetJoystickAxis(1, 0, c.raw);
        m_Input->SetJoystickAxis(1, 1, c.raw);
        Frame();
        EXPECT_NEAR(c.horizontal, Axis(kJoystickHorizontal).value, 1e-6f) << c.raw;
        // The raw value skips the dead zone and the clamp, so 1.5 stays 1.5, but inversion does
        // reach it, as the vertical check shows.
        EXPECT_EQ(c.raw, Axis(kJoystickHorizontal).rawValue);
        EXPECT_NEAR(c.vertical, Axis(kJoystickVertical).value, 1e-6f) << c.raw;
        EXPECT_EQ(-c.raw, Axis(kJoystickVertical).rawValue);
    }
}

TEST_F(InputManagerTest, ADeadZoneOfOneOrMoreGivesZeroNotNaN)
{
    for (float dead : {1.0f, 2.0f})
    {
        // With a dead zone of 1 the stretch divides by 1 - 1 = 0, and a raw 1 would come out as 0
        // / 0. With 2 the divisor is negative. Input from -1 to 1 must give plain 0 in both cases.
        Axis(kJoystickHorizontal).dead = dead;
        for (float raw : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f})
        {
            m_Input->SetJoystickAxis(1, 0, raw);
            Frame();
            EXPECT_EQ(0.0f, Axis(kJoystickHorizontal).value) << dead << " " << raw;
        }
        // Input beyond 1 gives full deflection even with a dead zone of 2, so that limit takes
        // precedence over the dead zone.
        m_Input->SetJoystickAxis(1, 0, 1.5f);
        Frame();
        EXPECT_EQ(1.0f, Axis(kJoystickHorizontal).value);
    }
}

TEST_F(InputManagerTest, JoystickZeroHoldsTheLargestMagnitudePerIndex)
{
    // Per axis index, joystick 0 takes the value furthest from zero with its sign: of 0.3 and -0.6
    // it takes -0.6. On index 1, 0.4 and -0.4 tie and the lower joystick number wins.
    m_Input->SetJoystickAxis(1, 0, 0.3f);
    m_Input->SetJoystickAxis(2, 0, -0.6f);
    m_Input->SetJoystickAxis(1, 1, 0.4f);
    m_Input->SetJoystickAxis(3, 1, -0.4f);
    m_Input->SetJoystickAxis(0, 2, 0.9f); // rebuilt each frame
    m_Input->ProcessInput(0.1f);
    EXPECT_EQ(-0.6f, m_Input->GetJoystickAxis(0, 0));
    EXPECT_EQ(0.4f, m_Input->GetJoystickAxis(0, 1));
    // The 0.9 written straight to joystick 0 is gone after the evaluation, since no real joystick
    // moved that index.
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxis(0, 2));

    // Out of range stores nothing and reads 0.
    m_Input->SetJoystickAxis(17, 0, 1.0f);
    m_Input->SetJoystickAxis(-1, 0, 1.0f);
    m_Input->SetJoystickAxis(1, 28, 1.0f);
    m_Input->SetJoystickAxis(1, -1, 1.0f);
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxis(17, 0));
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxis(1, 28));
    // The refused writes left the neighbouring valid entry as it was.
    EXPECT_EQ(0.3f, m_Input->GetJoystickAxis(1, 0));

    // A joystick index outside the arrays reads raw 0.
    Axis(kJoystickHorizontal).joyNum = 40;
    m_Input->ProcessInput(0.1f);
    EXPECT_EQ(0.0f, Axis(kJoystickHorizontal).rawValue);
}

TEST_F(InputManagerTest, QueriesByNameTakeTheLargestMagnitudeOfTheirAxes)
{
    m_Input->SetJoystickAxis(1, 0, 0.595f);
    Frame();
    // For a joystick axis GetAxisRaw returns the processed 0.5, not the device's 0.595. For key
    // axes it returns the unsmoothed -1, 0 or 1, as the next query shows.
    EXPECT_NEAR(0.5f, m_Input->GetAxisRaw(core::string("Horizontal")), 1e-6f);
    EXPECT_NEAR(0.5f, Horizontal(), 1e-6f);

    Press("left");
    Frame();
    EXPECT_EQ(-1.0f, m_Input->GetAxisRaw(core::string("Horizontal")));
    // The key axis is at -0.3, the joystick axis larger.
    EXPECT_NEAR(0.5f, Horizontal(), 1e-6f);

    // Equal magnitudes keep the earlier axis's value.
    InputAxis first("Tie"), second("Tie");
    first.value = 0.5f;
    second.value = -0.5f;
    m_Input->GetAxes().push_back(first);
    m_Input->GetAxes().push_back(second);
    EXPECT_EQ(0.5f, m_Input->GetAxis(core::string("Tie")));

    // Unknown and empty names answer 0 or false without logging anything.
    ScopedLogCapture log;
    EXPECT_EQ(0.0f, m_Input->GetAxis(core::string("Nothing")));
    EXPECT_EQ(0.0f, m_Input->GetAxisRaw(core::string("")));
    EXPECT_FALSE(m_Input->GetButton(core::string("Nothing")));
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_F(InputManagerTest, QueriesTellApartNamesOfEveryLengthThatShareTheirEnds)
{
    // Names alike in length and in their first and last bytes, differing in one byte.
    const char* const names[] = {"x",
                                 "xy",
                                 "xyx",
                                 "xzx",
                                 "abcd",
                                 "abce",
                                 "Fire1",
                                 "Fire2",
                                 "12345678",
                                 "12345679",
                                 "1234567812345678",
                                 "1234567X12345678",
                                 "Mouse ScrollWheel",
                                 "Mouse ScxollWheel",
                                 "Joystick axis 10 values",
                                 "Joystick axis 20 values"};
    // Each name gets its own value, (i + 1) / 32, so a lookup that lands on the wrong axis shows
    // by its number. Thirty-seconds are exact in a float, which allows comparing with EXPECT_EQ.
    m_Input->GetAxes().clear();
    for (size_t i = 0; i < std::size(names); ++i)
    {
        m_Input->GetAxes().push_back(InputAxis(names[i]));
        m_Input->GetAxes().back().value = float(i + 1) / 32.0f;
    }
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(float(i + 1) / 32.0f, m_Input->GetAxis(core::string(names[i]))) << names[i];
    // Near misses of the stored names: a prefix, a changed byte in the middle, a trailing space,
    // the empty name. None of them may match.
    const char* const absent[] = {
        "", "y", "xx", "xyy", "abcf", "Fire3", "1234567", "123456781234567", "Mouse ScyollWheel", "Mouse ScrollWheel ", "Joystick axis 30 values"};
    for (const char* name : absent)
        EXPECT_EQ(0.0f, m_Input->GetAxis(core::string(name))) << name;
}

TEST_F(InputManagerTest, QueriesFollowEveryChangeOfTheAxesAfterALookup)
{
    // Each case rebuilds the same three axes, looks one up, changes the list through the reference
    // and queries again. A result remembered from the first lookup must not survive the change.
    const struct
    {
        const char* change;
        void (*apply)(InputManager::Axes& axes);
        float alpha, beta, gamma;
    } cases[] = {
        {"nothing", [](InputManager::Axes&) {}, 0.25f, 0.5f, 0.0f},
        {"rename", [](InputManager::Axes& axes) { axes[0].SetName("Gamma"); }, 0.0f, 0.5f, 0.25f},
        {"swap", [](InputManager::Axes& axes) { std::swap(axes[1], axes[2]); }, 0.25f, -0.5f, 0.0f},
        {"copy", [](InputManager::Axes& axes) { axes[0] = axes[2]; }, 0.0f, -0.5f, 0.0f},
        {"append",
         [](InputManager::Axes& axes) {
             // The list gains a second "Alpha", whose magnitude of 1 beats the 0.25 of the first.
             axes.push_back(InputAxis("Alpha"));
             axes.back().value = -1.0f;
         },
         -1.0f,
         0.5f,
         0.0f},
        {"erase", [](InputManager::Axes& axes) { axes.erase(axes.begin() + 1); }, 0.25f, -0.5f, 0.0f},
        {"refill",
         [](InputManager::Axes& axes) {
             axes.clear();
             // The refill ends with three axes again, so the length alone does not reveal the
             // change. The values become 0.125, 0.25 and 0.375, which moves "Alpha" to another
             // position with an unchanged value.
             const char* const names[] = {"Gamma", "Alpha", "Beta"};
             for (size_t i = 0; i < 3; ++i)
             {
                 axes.push_back(InputAxis(names[i]));
                 axes.back().value = float(i + 1) / 8.0f;
             }
         },
         0.25f,
         0.375f,
         0.125f},
    };
    for (const auto& c : cases)
    {
        InputManager::Axes& axes = m_Input->GetAxes();
        axes.clear();
        const struct
        {
            const char* name;
            float value;
        } records[] = {{"Alpha", 0.25f}, {"Beta", 0.5f}, {"Beta", -0.5f}};
        for (const auto& record : records)
        {
            axes.push_back(InputAxis(record.name));
            axes.back().value = record.value;
        }
        // This lookup has to come before the change: without it there would be no earlier result
        // that could go stale.
        EXPECT_EQ(0.25f, m_Input->GetAxis(core::string("Alpha"))) << c.change;
        c.apply(axes);
        EXPECT_EQ(c.alpha, m_Input->GetAxis(core::string("Alpha"))) << c.change;
        EXPECT_EQ(c.beta, m_Input->GetAxis(core::string("Beta"))) << c.change;
        EXPECT_EQ(c.gamma, m_Input->GetAxis(core::string("Gamma"))) << c.change;
    }
}

TEST_F(InputManagerTest, MouseAxesFollowTheFrameMovement)
{
    AddProbe(InputAxis::kMouseMovement);
    // For mouse axes, index 0 is the horizontal movement, 1 the vertical, 2 the vertical scroll
    // and 3 the horizontal scroll. The default axes use the first three, so the probe covers the
    // last.
    m_Input->GetAxes().back().axis = 3;
    m_Input->SetMouseDelta(Vector2f(2.0f, 3.0f));
    m_Input->SetMouseScrollDelta(Vector2f(0.5f, -1.0f));
    m_Input->ProcessInput(0.1f);
    EXPECT_FLOAT_EQ(0.2f, m_Input->GetAxis(core::string("Mouse X")));
    EXPECT_FLOAT_EQ(0.2f, m_Input->GetAxisRaw(core::string("Mouse X"))); // the value for non-key axes
    // The raw value keeps the movement itself, 2, while the axis value is a tenth of it.
    EXPECT_EQ(2.0f, Axis(6).rawValue);
    EXPECT_FLOAT_EQ(0.3f, m_Input->GetAxis(core::string("Mouse Y")));
    EXPECT_FLOAT_EQ(-0.1f, m_Input->GetAxis(core::string("Mouse ScrollWheel")));
    EXPECT_FLOAT_EQ(0.05f, m_Input->GetAxis(core::string("Probe")));
    EXPECT_EQ(0.5f, m_Input->GetAxes().back().rawValue);
}

TEST_F(InputManagerTest, ButtonDownAndUpCountOnlyKeyAxes)
{
    const struct
    {
        int32_t type;
        bool transitions;
    } cases[] = {{InputAxis::kKeyOrButton, true}, {InputAxis::kMouseMovement, false}, {InputAxis::kJoystickAxis, false}};
    // GetButton looks at the axis's keys whatever its type, but GetButtonDown and GetButtonUp
    // answer only for key axes. No evaluation runs here: button queries read the key state
    // directly.
    for (const auto& c : cases)
    {
        m_Input->GetAxes().clear();
        AddProbe(c.type);
        Press("space");
        EXPECT_TRUE(m_Input->GetButton(core::string("Probe"))) << c.type;
        EXPECT_EQ(c.transitions, m_Input->GetButtonDown(core::string("Probe"))) << c.type;
        // Clears the down transition but not the held state, so the button still reads as pressed
        // afterwards.
        m_Input->EndFrame();
        EXPECT_TRUE(m_Input->GetButton(core::string("Probe"))) << c.type;
        Release("space");
        EXPECT_EQ(c.transitions, m_Input->GetButtonUp(core::string("Probe"))) << c.type;
        EXPECT_FALSE(m_Input->GetButton(core::string("Probe"))) << c.type;
        m_Input->EndFrame();
    }
}

TEST_F(InputManagerTest, KeyTransitionsWithinOneFrame)
{
    const KeyCode key = StringToKey(core::string("x"));
    m_Input->SetKeyState(key, true);
    // A repeated down while the key is held, as key repeat sends it, is harmless.
    m_Input->SetKeyState(key, true);
    EXPECT_TRUE(m_Input->GetKeyDown(key));
    m_Input->EndFrame();
    m_Input->SetKeyState(key, true); // still held: no new transition
    EXPECT_FALSE(m_Input->GetKeyDown(key));
    EXPECT_TRUE(m_Input->GetKey(key));
    m_Input->SetKeyState(key, false);
    // Clears the up transition just made, so that the next block starts without leftover bits.
    m_Input->EndFrame();

    // Down and up in one frame: both frame bits, not held; the key still counts as pressed.
    m_Input->SetKeyState(key, true);
    m_Input->SetKeyState(key, false);
    EXPECT_TRUE(m_Input->GetKeyDown(key));
    EXPECT_TRUE(m_Input->GetKeyUp(key));
    EXPECT_FALSE(m_Input->IsKeyHeld(key));
    EXPECT_TRUE(m_Input->GetKey(key));
    m_Input->EndFrame();
    EXPECT_FALSE(m_Input->GetKeyDown(key));
    EXPECT_FALSE(m_Input->GetKeyUp(key));
    EXPECT_FALSE(m_Input->GetKey(key));

    // An up without a down makes no transition; codes out of range are ignored.
    m_Input->SetKeyState(key, false);
    EXPECT_FALSE(m_Input->GetKeyUp(key));
    m_Input->SetKeyState(700, true);
    m_Input->SetKeyState(-3, true);
    EXPECT_FALSE(m_Input->GetKey(700));

    // Mouse buttons are ordinary keys counted from kKeyMouse0. The names end at "mouse 6", and
    // asking for button 7 answers false.
    m_Input->SetKeyState(kKeyMouse0 + 1, true);
    EXPECT_TRUE(m_Input->GetMouseButton(1));
    EXPECT_TRUE(m_Input->GetMouseButtonDown(1));
    EXPECT_FALSE(m_Input->GetMouseButton(0));
    EXPECT_FALSE(m_Input->GetMouseButton(7));
}

TEST_F(InputManagerTest, EndFrameAndResetInputStateClearWhatTheySay)
{
    Press("right");
    m_Input->SetMouseDelta(Vector2f(1.0f, 1.0f));
    m_Input->SetMouseScrollDelta(Vector2f(1.0f, 1.0f));
    m_Input->SetMousePosition(Vector2f(5.0f, 6.0f));
    m_Input->AppendInputString("ab");
    m_Input->SetJoystickAxis(1, 0, 0.8f);
    m_Input->ProcessInput(0.1f);
    m_Input->EndFrame();
    // EndFrame drops what belongs to one frame, namely deltas, scroll and typed text. Held keys,
    // the mouse position and axis values carry over into the next.
    EXPECT_TRUE(m_Input->IsKeyHeld(StringToKey(core::string("right"))));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), m_Input->GetMouseDelta());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), m_Input->GetMouseScrollDelta());
    EXPECT_EQ(Vector2f(5.0f, 6.0f), m_Input->GetMousePosition());
    EXPECT_TRUE(m_Input->GetInputString().empty());
    EXPECT_NE(0.0f, Horizontal());

    // The full reset also lets go of held keys and joystick positions and zeroes each axis, but
    // the list of axes stays.
    m_Input->ResetInputState();
    EXPECT_FALSE(m_Input->IsKeyHeld(StringToKey(core::string("right"))));
    EXPECT_EQ(0.0f, m_Input->GetJoystickAxis(1, 0));
    for (const InputAxis& axis : m_Input->GetAxes())
    {
        EXPECT_EQ(0.0f, axis.value);
        EXPECT_EQ(0.0f, axis.rawValue);
    }
}

TEST_F(InputManagerTest, KeysTravelAsNamesAndEveryKindKeepsTheAxes)
{
    Axis(0).descriptiveName = "go right";
    const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Input);
    // The stored bytes must contain readable key names, so stored settings do not depend on the
    // numeric codes.
    const std::string bytes(form.bytes.begin(), form.bytes.end());
    EXPECT_NE(std::string::npos, bytes.find("joystick button 3"));
    EXPECT_NE(std::string::npos, bytes.find("left shift"));
    const TypeTreeIterator positive = serialize_test::Find(form.tree, {"m_Axes", "Array", "data", "positiveButton"});
    ASSERT_FALSE(positive.IsNull());
    EXPECT_STREQ("string", positive.Type());
    // The axis and the manager are versioned separately.
    // SettingsOfVersionOneGetSubmitAndCancelAppended relies on the manager's number.
    EXPECT_EQ(3, serialize_test::Find(form.tree, {"m_Axes", "Array", "data"}).GetNode().m_Version);
    EXPECT_EQ(2, form.tree.GetNode(0).m_Version);

    // One copy is read as plain bytes in field order, the other through the type tree, matching
    // fields by name. Both readers must end with the same axes.
    InputManager* binary = NewInputManager();
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { binary->VirtualRedirectTransfer(t); });
    InputManager* tolerant = NewInputManager();
    serialize_test::ReadObjectTolerantly(form, *tolerant);
    for (InputManager* copy : {binary, tolerant})
    {
        ASSERT_EQ(18u, copy->GetAxes().size());
        for (size_t i = 0; i < 18; ++i)
        {
            const InputAxis& a = Axis(i);
            const InputAxis& b = copy->GetAxes()[i];
            EXPECT_EQ(a.GetName(), b.GetName());
            EXPECT_EQ(a.GetNameHash(), b.GetNameHash());
            EXPECT_EQ(a.positiveButton, b.positiveButton);
            EXPECT_EQ(a.altPositiveButton, b.altPositiveButton);
            EXPECT_EQ(a.negativeButton, b.negativeButton);
            EXPECT_EQ(a.altNegativeButton, b.altNegativeButton);
            EXPECT_EQ(a.dead, b.dead);
            EXPECT_EQ(a.invert, b.invert);
            EXPECT_EQ(a.axis, b.axis);
            EXPECT_EQ(a.type, b.type);
        }
        EXPECT_STREQ("go right", copy->GetAxes()[0].descriptiveName.c_str());
        // Storing the copy again has to give identical bytes, which also covers stored fields that
        // the loop above does not compare.
        EXPECT_EQ(form.bytes, serialize_test::StoreObject(*copy).bytes);
        DestroySingleObject(copy);
    }
}

TEST_F(InputManagerTest, SettingsOfVersionOneGetSubmitAndCancelAppended)
{
    m_Input->GetAxes().clear();
    // A single axis, so appended ones are easy to count: 1 + 3 = 4.
    m_Input->GetAxes().push_back(InputAxis("Only"));
    serialize_test::StoredForm form = serialize_test::StoreObject(*m_Input);
    const struct
    {
        int16_t version;
        size_t axes;
    } cases[] = {{1, 4}, {0, 4}, {2, 1}};
    for (const auto& c : cases)
    {
        // Only the version number in the tree changes while the stored data stays the same, so any
        // difference in the result comes from the version. Versions 0 and 1 get the three extra
        // axes; version 2 is current and is left alone.
        form.tree.GetNode(0).m_Version = c.version;
        InputManager* copy = NewInputManager();
        serialize_test::ReadObjectTolerantly(form, *copy);
        ASSERT_EQ(c.axes, copy->GetAxes().size()) << c.version;
        EXPECT_STREQ("Only", copy->GetAxes()[0].GetName().c_str());
        if (c.axes == 4)
        {
            EXPECT_STREQ("Submit", copy->GetAxes()[1].GetName().c_str());
            EXPECT_STREQ("Submit", copy->GetAxes()[2].GetName().c_str());
            EXPECT_STREQ("Cancel", copy->GetAxes()[3].GetName().c_str());
        }
        DestroySingleObject(copy);
    }
}

TEST_F(InputManagerTest, AbsentFieldsKeepTheirDefaultsAndUnknownKeyNamesReadAsNoKey)
{
    ShortAxis stored;
    InputAxis axis("before");
    // Starts from a key that is set, to show that an unknown name overwrites it with 0 and does
    // not leave the 5 behind.
    axis.positiveButton = 5;
    serialize_test::ReadTolerantly(serialize_test::Store(stored), axis);
    EXPECT_STREQ("Short", axis.GetName().c_str());
    // The stored data holds no hash, so reading has to recompute it from the new name.
    EXPECT_EQ(HashFNV1a32("Short"), axis.GetNameHash());
    EXPECT_EQ(0, axis.positiveButton);
    EXPECT_EQ(0.001f, axis.dead);
    EXPECT_EQ(0.1f, axis.sensitivity);
}

TEST_F(InputManagerTest, TheQuitCallSetsBothFlagsAndTheExitCode)
{
    // Static so that the lambda can write to it without a capture.
    static const void* s_Quit = nullptr;
    RegisterInternalCalls([](const char* name, const void* function) {
        if (std::string(name) == "VuzadEngine.Application::Quit")
            s_Quit = function;
    });
    ASSERT_NE(nullptr, s_Quit);
    // The stored pointer has lost its type, so the cast must repeat the exact signature of the
    // registered function, one int32_t and no result. The const has to go in a separate
    // const_cast, because reinterpret_cast cannot remove it.
    reinterpret_cast<void (*)(int32_t)>(const_cast<void*>(s_Quit))(3);
    EXPECT_TRUE(m_Input->IsStopRequested());
    EXPECT_TRUE(m_Input->IsQuitRequested());
    EXPECT_EQ(3, m_Input->GetExitCode());
    // Cancelling returns the exit code to 0 as well, not just the two flags.
    m_Input->CancelQuit();
    EXPECT_FALSE(m_Input->IsStopRequested());
    EXPECT_FALSE(m_Input->IsQuitRequested());
    EXPECT_EQ(0, m_Input->GetExitCode());
}

TEST_F(InputManagerTest, TheStepsEvaluateWhilePlayingAndResetAfterATextFieldTookTheKeys)
{
    const bool wasPlaying = IsWorldPlaying();
    m_Input->SetJoystickAxis(1, 0, 0.595f);
    SetIsWorldPlaying(false);
    // Not playing: the joystick value is stored but the axis is not evaluated, so it stays 0.
    InputUpdateStep();
    EXPECT_EQ(0.0f, Axis(kJoystickHorizontal).value);
    SetIsWorldPlaying(true);
    InputUpdateStep();
    EXPECT_NEAR(0.5f, Axis(kJoystickHorizontal).value, 1e-6f);
    SetIsWorldPlaying(wasPlaying);

    // A text field that was already active at the update keeps the input.
    Press("right");
    m_Input->SetTextFieldInput(true);
    // The check step notes whether a text field is active, and the later reset step compares that
    // with the state at its own time. It resets only if the field became active in between, so the
    // two must run in this order.
    InputCheckTextFieldStep();
    InputResetAxesAfterTextStep();
    EXPECT_TRUE(m_Input->IsKeyHeld(StringToKey(core::string("right"))));
    InputEndFrameStep();
    EXPECT_FALSE(m_Input->GetKeyDown(StringToKey(core::string("right"))));

    // One that became active during the frame resets it.
    m_Input->SetTextFieldInput(false);
    // "right" is still held from the block above, which is what lets the reset below show.
    InputCheckTextFieldStep();
    m_Input->SetTextFieldInput(true);
    InputResetAxesAfterTextStep();
    EXPECT_FALSE(m_Input->IsKeyHeld(StringToKey(core::string("right"))));
    EXPECT_EQ(0.0f, Axis(kJoystickHorizontal).value);

    // Without a manager every step does nothing.
    SetManagerPtrInTable(kInputManagerSlot, nullptr);
    InputUpdateStep();
    InputCheckTextFieldStep();
    InputEndFrameStep();
    InputResetAxesAfterTextStep();
}

TEST(InputJoystickNames, NamesAreAddedOnceAndTheirFlagsSetByName)
{
    // Names stay for the process: each run takes names of its own.
    static int s_Run = 0;
    const std::string nameA = "test pad A" + std::to_string(s_Run), nameB = "test pad B" + std::to_string(s_Run);
    ++s_Run;
    const int32_t first = RegisterJoystickName(nameA.c_str());
    // Registering a known name again returns its existing index. A new name gets the next index,
    // and null gets -1.
    EXPECT_EQ(first, RegisterJoystickName(nameA.c_str()));
    const int32_t second = RegisterJoystickName(nameB.c_str());
    EXPECT_EQ(first + 1, second);
    EXPECT_EQ(-1, RegisterJoystickName(nullptr));
    EXPECT_EQ(second + 1, GetJoystickNameCount());
    EXPECT_STREQ(nameB.c_str(), GetJoystickName(second));
    // A name counts as connected from its registration until it is switched off.
    EXPECT_TRUE(IsJoystickNameConnected(first));
    SetJoystickNameConnected(nameA.c_str(), false);
    EXPECT_FALSE(IsJoystickNameConnected(first));
    EXPECT_TRUE(IsJoystickNameConnected(second));
    // A null name is ignored. Below, an index outside the list gives a null name and reads as not
    // connected.
    SetJoystickNameConnected(nullptr, false);
    EXPECT_EQ(nullptr, GetJoystickName(-1));
    EXPECT_EQ(nullptr, GetJoystickName(GetJoystickNameCount()));
    EXPECT_FALSE(IsJoystickNameConnected(GetJoystickNameCount()));
}

TEST(InputPlayerLoopSteps, TheInputStepsFillTheirSlots)
{
    // A copy, whereas the callbacks below are a reference to the live table. The last line copies
    // it back, since the table is shared by the whole process.
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    InstallPlayerLoopCallbacks();
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    const struct
    {
        const char* step;
        PlayerLoopStepFunction function;
    } cases[] = {
        {"EarlyUpdate/UpdateInputManager", &InputUpdateStep},
        {"PreUpdate/CheckTexFieldInput", &InputCheckTextFieldStep},
        {"PostLateUpdate/InputEndFrame", &InputEndFrameStep},
        {"PostLateUpdate/GUIClearEvents", &GUIClearEventsStep},
        {"PostLateUpdate/ResetInputAxis", &InputResetAxesAfterTextStep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.function, callbacks.stepFunctions[FindPlayerLoopStep(c.step)]) << c.step;
    GetPlayerLoopCallbacks() = saved;
}

TEST_F(InputManagerTest, TheFrameEvaluationTakesTheTimeManagersDelta)
{
    Object* previous = GetManagerFromTable(kTimeManagerSlot);
    SetManagerPtrInTable(kTimeManagerSlot, nullptr);
    Press("right");
    // Without an argument the time step comes from the time manager in the table. An empty slot
    // counts as 0 seconds, so a held key moves nothing.
    m_Input->ProcessInput();
    EXPECT_EQ(0.0f, Horizontal()); // no time manager: no time passed

    TimeManager* time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    time->ResetTime(true);
    SetManagerPtrInTable(kTimeManagerSlot, time);
    m_Input->ProcessInput();
    EXPECT_FLOAT_EQ(time->GetDeltaTime() * 3.0f, Horizontal());
    // Guards the check above, which would also pass if the delta were 0.
    EXPECT_NE(0.0f, Horizontal());
    // Restored before the time manager is destroyed, for the same reason as in TearDown.
    SetManagerPtrInTable(kTimeManagerSlot, previous);
    DestroySingleObject(time);
}

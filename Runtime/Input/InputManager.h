#pragma once
// The legacy input manager (manager slot 1): the project's named virtual axes, the state of every
// key, mouse button and joystick button by key code, joystick axis values, the mouse of this
// frame, typed text and IME state, and the application's quit request. Platform input feeds key
// transitions and joystick values; once per frame every axis is evaluated; scripts query axes,
// buttons and keys by name. Main thread; allocates nothing per frame.
#include <atomic>
#include <boost/dynamic_bitset.hpp>
#include <cstdint>
#include <type_traits>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

// A key number 0 to 669; 0 is no key. Mouse button b is key kKeyMouse0 + b; joystick n's button
// m is key kKeyJoystickButton0 + n * 20 + m (joystick 0 = any joystick).
typedef int32_t KeyCode;
constexpr KeyCode kKeyNone = 0;
constexpr KeyCode kKeyMouse0 = 323;
constexpr KeyCode kKeyJoystickButton0 = 330;
constexpr int32_t kKeyCodeCount = 670;
constexpr int32_t kJoystickCount = 16;       // joysticks 1-16
constexpr int32_t kJoystickButtonCount = 20; // buttons per joystick
constexpr int32_t kJoystickAxisCount = 28;   // axes per joystick

// The key's name, "" for codes without one and for codes of 670 or more.
core::string KeyToString(KeyCode key);
// The key whose name this is; 0 for "" and for names not in the table (upper-case letters too).
KeyCode StringToKey(const core::string& name);
// The button's key for joystick 0-16 and button 0-19, else 0.
KeyCode JoystickButtonToKey(int32_t joystick, int32_t button);

class InputManager;

// The stored hash of an axis name. Creating, copying or assigning one, and every change of a name,
// advances a process-wide count of name changes, by which an input manager knows that its index of
// axis names is out of date.
class InputAxisNameHash
{
public:
    InputAxisNameHash() { CountChange(); }
    InputAxisNameHash(const InputAxisNameHash& other)
        : m_Value(other.m_Value)
    {
        CountChange();
    }
    InputAxisNameHash& operator=(const InputAxisNameHash& other)
    {
        m_Value = other.m_Value;
        CountChange();
        return *this;
    }

    uint32_t Get() const { return m_Value; }
    void Set(uint32_t value)
    {
        m_Value = value;
        CountChange();
    }

    static uint64_t GetChangeCount() { return s_Changes.load(std::memory_order_relaxed); }

private:
    static void CountChange() { s_Changes.fetch_add(1, std::memory_order_relaxed); }

    inline static std::atomic<uint64_t> s_Changes{0};
    uint32_t m_Value = 0;
};

// One virtual axis: keys, mouse movement or a joystick axis turned into a value in -1..1.
struct InputAxis
{
    static constexpr const char* kSerializedTypeName = "InputAxis";

    enum Type : int32_t
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis();
    explicit InputAxis(const char* name);

    // The name and its FNV-1a hash change together.
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash.Get(); }

    // The frame's evaluation from the input state, dt seconds after the previous one.
    void Update(float dt, const InputManager& input);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    core::string m_Name;
    InputAxisNameHash m_NameHash;

public:
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    KeyCode positiveButton;
    KeyCode negativeButton;
    KeyCode altPositiveButton;
    KeyCode altNegativeButton;
    int32_t joyNum; // 0 all joysticks, 1-16 one joystick
    int32_t type;
    float value;
    float rawValue;
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;

private:
    friend class InputManager;
    void UpdateNameHash();
    void UpdateFromKeys(float dt, const InputManager& input);
    void ApplyGravity(float dt);
};

class InputManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    typedef boost::dynamic_bitset<uint32_t> KeyBits;
    typedef dynamic_array<InputAxis> Axes;

    explicit InputManager(MemLabelId label);

    // The default axes.
    void Reset() override;

    // Empties the axes and the composition string, then adds the default axes.
    void ResetToDefaultAxes();
    // The fifteen default axes, then the Submit and Cancel axes.
    void AddDefaultAxes();
    // "Submit" (return / joystick button 0), "Submit" (enter / space), "Cancel" (escape / joystick
    // button 1).
    void AddSubmitCancelAxes();

    // A key went down or up; a key already down (or up) makes no second transition.
    void SetKeyState(KeyCode key, bool down);
    // Stores the value when the joystick array and the axis exist.
    void SetJoystickAxis(int32_t joystick, int32_t axis, float value);
    // The frame's evaluation: joystick 0 from joysticks 1-16, then every axis with the frame's delta
    // time (the time manager's; 0 without one) or with dt.
    void ProcessInput();
    void ProcessInput(float dt);
    // Clears the frame bits, the mouse and scroll deltas and the typed text.
    void EndFrame();
    // Zeroes every axis value, every key bit, every joystick value and the mouse and scroll deltas.
    void ResetInputState();

    // Queries by axis name; a name no axis has gives 0 or false.
    float GetAxis(const core::string& name) const;
    float GetAxisRaw(const core::string& name) const;
    bool GetButton(const core::string& name) const;
    bool GetButtonDown(const core::string& name) const;
    bool GetButtonUp(const core::string& name) const;

    bool GetKey(KeyCode key) const { return TestKey(m_KeysHeld, key) || TestKey(m_KeysDownThisFrame, key); }
    bool GetKeyDown(KeyCode key) const { return TestKey(m_KeysDownThisFrame, key); }
    bool GetKeyUp(KeyCode key) const { return TestKey(m_KeysUpThisFrame, key); }
    bool GetMouseButton(int32_t button) const { return IsMouseButton(button) && GetKey(kKeyMouse0 + button); }
    bool GetMouseButtonDown(int32_t button) const { return IsMouseButton(button) && GetKeyDown(kKeyMouse0 + button); }
    bool GetMouseButtonUp(int32_t button) const { return IsMouseButton(button) && GetKeyUp(kKeyMouse0 + button); }
    // Whether the key is held now (not counting this frame's down transitions).
    bool IsKeyHeld(KeyCode key) const { return TestKey(m_KeysHeld, key); }

    float GetJoystickAxis(int32_t joystick, int32_t axis) const;

    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { m_MouseScrollDelta = delta; }

    const core::string& GetInputString() const { return m_InputString; }
    void AppendInputString(const char* text) { m_InputString += text; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const core::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    static bool GetTouchSupported() { return true; }

    // The quit request: every writer sets (or clears) both flags together.
    void RequestQuit(int32_t exitCode);
    void CancelQuit();
    bool IsStopRequested() const { return m_StopRequested; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    int32_t GetExitCode() const { return m_ExitCode; }

    // Set while a GUI text field takes keyboard input; the GUI's per-display render clears it.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool active) { m_TextFieldInput = active; }

    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }
    // Turns this frame's first touches into mouse buttons 0-2, the mouse position and movement,
    // and queues the matching mouse events for the display.
    void SimulateMouseFromTouches(int32_t display);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

private:
    static bool TestKey(const KeyBits& bits, KeyCode key) { return key > 0 && key < kKeyCodeCount && bits.test(size_t(key)); }
    static bool IsMouseButton(int32_t button) { return button >= 0 && button < 7; }
    void RecomputeNameHashes();

    // Name lookups go through an index of the axes by name: the first and last axis of each name,
    // and for every axis the next one of its name, in the order of the axes. The index is rebuilt
    // on the first lookup after the axes' storage, their count or any axis name changed (the main
    // thread's lookups only, like the rest of the manager).
    // A name's key holds its length and its first and last eight bytes (overlapping, or the first
    // and last four, or single bytes, for shorter names): for names of up to 16 bytes the whole
    // name, so that only longer ones compare their text.
    struct AxisNameKey
    {
        uint64_t head;
        uint64_t tail;
        const char* data; // the axis's own name in the index
        size_t size;
    };
    struct AxisNameHasher
    {
        uint32_t operator()(const AxisNameKey& key) const;
    };
    struct AxisNameEqual
    {
        bool operator()(const AxisNameKey& a, const AxisNameKey& b) const;
    };
    struct AxisChain
    {
        uint32_t first;
        uint32_t last;
    };
    static AxisNameKey MakeAxisNameKey(const core::string& name);
    template<typename Visit>
    void ForEachAxisNamed(const core::string& name, Visit visit) const;
    void IndexAxisNames() const;

    Axes m_Axes;
    mutable hash_map<AxisNameKey, AxisChain, AxisNameHasher, AxisNameEqual> m_AxisIndex;
    mutable dynamic_array<uint32_t> m_NextAxisOfName;
    mutable const InputAxis* m_IndexedAxes;
    mutable size_t m_IndexedAxisCount;
    mutable uint64_t m_IndexedNameChanges;
    KeyBits m_KeysHeld;
    KeyBits m_KeysDownThisFrame;
    KeyBits m_KeysUpThisFrame;
    Vector2f m_MouseDelta;
    Vector2f m_MouseScrollDelta;
    Vector2f m_MousePosition;
    dynamic_array<dynamic_array<float>> m_JoystickAxes; // [0] is rebuilt each frame from 1-16
    core::string m_InputString;
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    int32_t m_IMECompositionMode;
    bool m_StopRequested;
    bool m_QuitRequested;
    int32_t m_ExitCode;
    bool m_SimulateMouseWithTouches;
    bool m_TextFieldInput;
};

// Key fields travel as key names.
template<typename TransferFunction>
void TransferKeyName(TransferFunction& transfer, KeyCode& key, const char* name)
{
    core::string text = KeyToString(key);
    transfer.Transfer(text, name);
    if (transfer.IsReading())
        key = StringToKey(text);
}

template<typename TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    UpdateNameHash();
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

template<typename TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(1))
            AddSubmitCancelAxes();
    }
    RecomputeNameHashes();
}

// The input manager of manager slot 1; GetInputManager requires it to exist.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// The process-wide list of joystick names with their connected flags. A new name is added at the
// end as connected; the result is the name's index, -1 for a null name.
int32_t RegisterJoystickName(const char* name);
void SetJoystickNameConnected(const char* name, bool connected);
// The number of names and one entry's name and flag; null and false outside the list.
int32_t GetJoystickNameCount();
const char* GetJoystickName(int32_t index);
bool IsJoystickNameConnected(int32_t index);

// The player-loop steps of the input manager and its script-callable functions.
void InputUpdateStep();             // the frame's evaluation while the world plays
void InputCheckTextFieldStep();     // remembers the text-field flag at the start of the update
void InputEndFrameStep();           // the end-of-frame clearing
void InputResetAxesAfterTextStep(); // resets the input state when a text field took the keys this frame
void AddInputManagerBindings();

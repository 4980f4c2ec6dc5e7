/*
 * Holds the input state of the player: keys, joystick axes, mouse movement and the named axes
 * computed from them. SetKeyState and SetJoystickAxis record raw input; once a frame
 * InputUpdateStep runs ProcessInput, which merges the joysticks and then advances the axes, and
 * InputEndFrameStep clears what is valid for one frame. GetAxis and the GetButton family find axes
 * by name through an index that is rebuilt on a lookup after the axes change. The key name map
 * must be built by InitializeClass before default axes are added, because their keys are given by
 * name.
 */
#include "Runtime/Input/InputManager.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Utilities/RuntimeStatic.h"

VZ_DEFINE_OBJECT_CLASS(InputManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(InputManager)

namespace
{
// Includes the terminator, so a name has at most 23 characters; snprintf cuts off longer ones.
constexpr size_t kKeyNameSize = 24;

// The fixed name of every key code; built once.
struct KeyNameTable
{
    char names[kKeyCodeCount][kKeyNameSize] = {};

    // Does not check the code, which must lie within the table.
    void Set(int32_t code, const char* name) { std::snprintf(names[code], kKeyNameSize, "%s", name); }

    KeyNameTable()
    {
        const std::pair<int32_t, const char*> control[] = {
            {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"}, {127, "delete"}};
        for (const auto& [code, name] : control)
            Set(code, name);
        // Printable characters are their own names, except that 65 to 90, the capital letters,
        // stay unnamed: 97 is "a" while 65 is empty. The zeroed array supplies the terminator.
        for (int32_t code = 33; code <= 126; ++code)
            if (code <= 64 || code >= 91)
                names[code][0] = static_cast<char>(code);
        // Numbered from 0, so 160 is "world 0" and 255 is "world 95".
        for (int32_t code = 160; code <= 255; ++code)
            std::snprintf(names[code], kKeyNameSize, "world %d", code - 160);
        for (int32_t code = 256; code <= 265; ++code)
            std::snprintf(names[code], kKeyNameSize, "[%d]", code - 256);
        const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
        const char* const navigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
        const char* const modifiers[] = {"numlock",     "caps lock", "scroll lock", "right shift", "left shift",   "right ctrl",
                                         "left ctrl",   "right alt", "left alt",    "right cmd",   "left cmd",     "left super",
                                         "right super", "alt gr",    "compose",     "help",        "print screen", "sys req",
                                         "break",       "menu",      "power",       "euro",        "undo"};
        // The runs must not overlap: seven keypad names fill 266 to 272, nine navigation names 273
        // to 281, and the modifiers 300 to 322. Adding a name in the middle of a run shifts the
        // codes of those after it.
        SetRun(266, keypad, std::size(keypad));
        SetRun(273, navigation, std::size(navigation));
        SetRun(300, modifiers, std::size(modifiers));
        // Code 282 is "f1" and 296 is "f15".
        for (int32_t code = 282; code <= 296; ++code)
            std::snprintf(names[code], kKeyNameSize, "f%d", code - 281);
        for (int32_t code = kKeyMouse0; code < kKeyJoystickButton0; ++code)
            std::snprintf(names[code], kKeyNameSize, "mouse %d", code - kKeyMouse0);
        // Unsigned counters: their ranges stay known to the compiler's format-length check under
        // the undefined-behaviour sanitizer, whose overflow checks on signed counters hide them.
        for (uint32_t button = 0; button < uint32_t(kJoystickButtonCount); ++button)
            std::snprintf(names[kKeyJoystickButton0 + button], kKeyNameSize, "joystick button %u", button);
        // Block 0, filled above, holds the names without a joystick number; the numbered joysticks
        // follow in blocks of kJoystickButtonCount. JoystickButtonToKey computes codes with the
        // same layout.
        for (uint32_t joystick = 1; joystick <= uint32_t(kJoystickCount); ++joystick)
            for (uint32_t button = 0; button < uint32_t(kJoystickButtonCount); ++button)
                std::snprintf(
                    names[kKeyJoystickButton0 + joystick * kJoystickButtonCount + button], kKeyNameSize, "joystick %u button %u", joystick, button);
    }

    void SetRun(int32_t first, const char* const* run, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Set(first + int32_t(i), run[i]);
    }
};

const KeyNameTable& KeyNames()
{
    // Built on the first call; C++ guarantees that concurrent first calls construct it once.
    static const KeyNameTable s_Table;
    return s_Table;
}

// The name-to-code map; it lives from the class's initialisation to its clean-up.
typedef std::map<core::string, KeyCode> KeyNameMap;
KeyNameMap* s_KeyNameMap = nullptr;
KeyCode s_JoystickButton0 = kKeyJoystickButton0;

void BuildKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    s_KeyNameMap = new KeyNameMap();
    // Codes without a name all write the entry of the empty string, so that entry means nothing,
    // and StringToKey rejects an empty name before it searches.
    for (KeyCode code = 0; code < kKeyCodeCount; ++code)
        (*s_KeyNameMap)[core::string(KeyNames().names[code])] = code;
    s_JoystickButton0 = (*s_KeyNameMap)[core::string("joystick button 0")];
}

// Entries are added but not removed, even when a joystick disconnects, so an index stays valid for
// the same name.
struct JoystickName
{
    core::string name;
    bool connected;
};
RuntimeStatic<std::vector<JoystickName>> s_JoystickNames(kMemInput);

// One row of the default axes; keys by name, "" for none.
struct DefaultAxis
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    int32_t axis;
    bool invert;
};

// Several names occur twice. A lookup by name combines the rows, so "Fire1" answers to left ctrl,
// mouse 0 and joystick button 0.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, 0, false},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, 0, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, 0, false},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, 0, false},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, 1, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, 2, false},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, 0, false},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, 1, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, 0, false},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, 0, false},
};

// One row has room for two positive keys, so "Submit" needs two rows for its four.
const DefaultAxis kSubmitCancelAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, 0, false},
    {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, 0, false},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, 0, false},
};

// Adds to whatever axes already contains. The key names are resolved here; without the name map
// they would all become kKeyNone. The joystick number keeps its default 0, the merged joystick.
void AppendAxes(InputManager::Axes& axes, const DefaultAxis* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DefaultAxis& row = rows[i];
        InputAxis axis(row.name);
        axis.type = row.type;
        axis.positiveButton = StringToKey(core::string(row.positive));
        axis.negativeButton = StringToKey(core::string(row.negative));
        axis.altPositiveButton = StringToKey(core::string(row.altPositive));
        axis.altNegativeButton = StringToKey(core::string(row.altNegative));
        axis.gravity = row.gravity;
        axis.dead = row.dead;
        axis.sensitivity = row.sensitivity;
        axis.snap = row.snap;
        axis.axis = row.axis;
        axis.invert = row.invert;
        axes.push_back(axis);
    }
}

constexpr uint32_t kNoAxis = 0xFFFFFFFFu; // the end of a chain of axes of one name

// The first count bytes (at most 8) in a word whose other bytes are zero.
uint64_t LoadBytes(const char* bytes, size_t count)
{
    uint64_t value = 0;
    std::memcpy(&value, bytes, count);
    return value;
}

// The value of largest magnitude; a later one replaces the result only when strictly larger.
void KeepLargest(float& result, float candidate)
{
    if (std::fabs(candidate) > std::fabs(result))
        result = candidate;
}

// Carries the text field state from InputCheckTextFieldStep to InputResetAxesAfterTextStep.
bool s_TextFieldInputAtUpdate = false;
}

core::string KeyToString(KeyCode key)
{
    // A code outside the table gives an empty string, as does a code without a name.
    if (key < 0 || key >= kKeyCodeCount)
        return core::string(kMemString);
    return core::string(KeyNames().names[key], kMemString);
}

// The match is exact, including case: "a" is found, but "A" gives kKeyNone because capitals have
// no name. Before the class is initialised and after its clean-up, the answer is kKeyNone for any
// name.
KeyCode StringToKey(const core::string& name)
{
    if (name.empty() || s_KeyNameMap == nullptr)
        return kKeyNone;
    const KeyNameMap::const_iterator found = s_KeyNameMap->find(name);
    return found != s_KeyNameMap->end() ? found->second : kKeyNone;
}

KeyCode JoystickButtonToKey(int32_t joystick, int32_t button)
{
    // Joystick 0 stands for the block without a number, so kJoystickCount itself is still a valid
    // joystick. Button 3 of joystick 2 lies 2 * kJoystickButtonCount + 3 after the first code.
    if (joystick < 0 || joystick > kJoystickCount || button < 0 || button >= kJoystickButtonCount)
        return kKeyNone;
    return s_JoystickButton0 + joystick * kJoystickButtonCount + button;
}

InputAxis::InputAxis()
    : InputAxis("")
{
}

InputAxis::InputAxis(const char* name)
    : m_Name(name, kMemInput)
    , descriptiveName(kMemInput)
    , descriptiveNegativeName(kMemInput)
    , positiveButton(kKeyNone)
    , negativeButton(kKeyNone)
    , altPositiveButton(kKeyNone)
    , altNegativeButton(kKeyNone)
    , joyNum(0)
    , type(kKeyOrButton)
    , value(0.0f)
    , rawValue(0.0f)
    , axis(0)
    , gravity(0.0f)
    , dead(0.001f)
    , sensitivity(0.1f)
    , snap(false)
    , invert(false)
{
    UpdateNameHash();
}

// Name and hash must change together; a name assigned without the hash would leave the stored hash
// stale.
void InputAxis::SetName(const char* name)
{
    m_Name = name;
    UpdateNameHash();
}

void InputAxis::UpdateNameHash()
{
    m_NameHash.Set(HashFNV1a32(m_Name.c_str()));
}

// Moves the value towards 0 without crossing it. With gravity 3 and a dt of 0.1 the step is 0.3:
// 0.5 becomes 0.2, then 0. Zero gravity leaves the value where it is.
void InputAxis::ApplyGravity(float dt)
{
    if (gravity == 0.0f)
        return;
    const float step = dt * gravity;
    if (value > 0.0f)
        value = value - step < 0.0f ? 0.0f : value - step;
    else if (value < 0.0f)
        value = value + step > 0.0f ? 0.0f : value + step;
}

void InputAxis::UpdateFromKeys(float dt, const InputManager& input)
{
    const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
    const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
    rawValue = 0.0f;
    // Opposite keys cancel in the raw value, while the smoothed value stays frozen at its last
    // level without any gravity.
    if (positive && negative)
        return;
    if (positive)
    {
        // When the direction reverses, snap spends this update on jumping to 0 and the value
        // starts to rise on the next one.
        if (snap && value < 0.0f)
            value = 0.0f;
        else
        {
            // Without snap, gravity helps while the value is still on the other side: from -0.5
            // with dt 0.1 and both rates 3, it goes to -0.2 and then to 0.1 in one update.
            value += dt * sensitivity;
            if (value < 0.0f)
                value += dt * gravity;
        }
        value = value < 1.0f ? value : 1.0f;
        rawValue = 1.0f;
    }
    else if (negative)
    {
        // Mirrors the positive case, with the limit at -1.
        if (snap && value > 0.0f)
            value = 0.0f;
        else
        {
            value -= dt * sensitivity;
            if (value > 0.0f)
                value -= dt * gravity;
        }
        value = value > -1.0f ? value : -1.0f;
        rawValue = -1.0f;
    }
    else
        ApplyGravity(dt);
}

void InputAxis::Update(float dt, const InputManager& input)
{
    // The stored value is already inverted, so it is turned back first because the key logic
    // continues from it. A value stored as -0.3 becomes 0.3, rises to 0.6 and is stored as -0.6.
    if (invert)
        value = -value;
    switch (type)
    {
        case kKeyOrButton: UpdateFromKeys(dt, input); break;
        case kMouseMovement:
        {
            // Axis 0 and 1 are the movement, 3 is the horizontal scroll, and other numbers read
            // the vertical scroll. The deltas already belong to one frame, so dt is not applied,
            // and the result is not limited to -1 to 1.
            float source;
            if (axis == 0)
                source = input.GetMouseDelta().x;
            else if (axis == 1)
                source = input.GetMouseDelta().y;
            else if (axis == 3)
                source = input.GetMouseScrollDelta().x;
            else
                source = input.GetMouseScrollDelta().y;
            rawValue = source;
            value = sensitivity * source;
            break;
        }
        case kJoystickAxis:
        {
            const float raw = input.GetJoystickAxis(joyNum, axis);
            // Sensitivity comes before the dead zone, so dead is measured on the scaled value,
            // while rawValue keeps the unscaled one.
            const float v = raw * sensitivity;
            rawValue = raw;
            if (v > 1.0f)
                value = 1.0f;
            else if (v < -1.0f)
                value = -1.0f;
            else if ((-dead < v && v < dead) || dead >= 1.0f)
                value = 0.0f; // a dead zone of 1 or more covers the whole range
            else
                value = std::copysign((std::fabs(v) - dead) / (1.0f - dead), v);
            break;
        }
        default: break;
    }
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// The maximum change count marks the name index as not built, so the first lookup builds it.
InputManager::InputManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_Axes(kMemInput)
    , m_AxisIndex(kMemInput)
    , m_NextAxisOfName(kMemInput)
    , m_IndexedAxes(nullptr)
    , m_IndexedAxisCount(0)
    , m_IndexedNameChanges(UINT64_MAX)
    , m_KeysHeld(kKeyCodeCount)
    , m_KeysDownThisFrame(kKeyCodeCount)
    , m_KeysUpThisFrame(kKeyCodeCount)
    , m_MouseDelta(0.0f, 0.0f)
    , m_MouseScrollDelta(0.0f, 0.0f)
    , m_MousePosition(0.0f, 0.0f)
    , m_JoystickAxes(kMemInput)
    , m_InputString(kMemInput)
    , m_CompositionString(kMemInput)
    , m_CompositionCursorPos(0.0f, 0.0f)
    , m_IMECompositionMode(0)
    , m_StopRequested(false)
    , m_QuitRequested(false)
    , m_ExitCode(0)
    , m_SimulateMouseWithTouches(true)
    , m_TextFieldInput(false)
{
    // One slot more than there are joysticks: slot 0 holds the values merged by ProcessInput, and
    // the joysticks start at 1.
    m_JoystickAxes.resize_initialized(kJoystickCount + 1);
    for (dynamic_array<float>& joystick : m_JoystickAxes)
    {
        joystick.set_memory_label(kMemInput);
        joystick.resize_initialized(kJoystickAxisCount, 0.0f);
    }
}

void InputManager::Reset()
{
    Super::Reset();
    ResetToDefaultAxes();
}

// Replaces the axes but leaves key, mouse and joystick state alone.
void InputManager::ResetToDefaultAxes()
{
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

void InputManager::AddDefaultAxes()
{
    AppendAxes(m_Axes, kDefaultAxes, std::size(kDefaultAxes));
    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    AppendAxes(m_Axes, kSubmitCancelAxes, std::size(kSubmitCancelAxes));
}

// Brings the stored hashes back in line with the names, for names that were filled in without
// SetName.
void InputManager::RecomputeNameHashes()
{
    for (InputAxis& axis : m_Axes)
        axis.UpdateNameHash();
}

// Only a change of state sets a per-frame bit, so repeated downs of a held key count as one press.
// A key pressed and released within a frame ends up with both bits set and is not held. Code 0 and
// codes out of range are ignored.
void InputManager::SetKeyState(KeyCode key, bool down)
{
    if (key <= 0 || key >= kKeyCodeCount)
        return;
    const size_t bit = size_t(key);
    if (down)
    {
        if (!m_KeysHeld.test(bit))
            m_KeysDownThisFrame.set(bit);
        m_KeysHeld.set(bit);
    }
    else
    {
        if (m_KeysHeld.test(bit))
            m_KeysUpThisFrame.set(bit);
        m_KeysHeld.reset(bit);
    }
}

// Numbers out of range are ignored. A value written to slot 0 lasts until the next ProcessInput,
// which recomputes that slot.
void InputManager::SetJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    if (joystick < 0 || size_t(joystick) >= m_JoystickAxes.size())
        return;
    dynamic_array<float>& values = m_JoystickAxes[joystick];
    if (axis < 0 || size_t(axis) >= values.size())
        return;
    values[axis] = value;
}

float InputManager::GetJoystickAxis(int32_t joystick, int32_t axis) const
{
    if (joystick < 0 || size_t(joystick) >= m_JoystickAxes.size())
        return 0.0f;
    const dynamic_array<float>& values = m_JoystickAxes[joystick];
    return axis >= 0 && size_t(axis) < values.size() ? values[axis] : 0.0f;
}

void InputManager::ProcessInput()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step is 0: key axes do not ramp, though raw values, mouse axes
    // and joystick axes still update.
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float dt)
{
    if (!m_JoystickAxes.empty())
    {
        // Slot 0 takes, axis by axis, the value of largest magnitude: 0.3 and -0.8 give -0.8. This
        // has to come before the axes update, since those with joystick number 0 read it.
        dynamic_array<float>& all = m_JoystickAxes[0];
        for (float& value : all)
            value = 0.0f;
        for (size_t j = 1; j < m_JoystickAxes.size(); ++j)
        {
            const dynamic_array<float>& one = m_JoystickAxes[j];
            const size_t count = one.size() < all.size() ? one.size() : all.size();
            for (size_t i = 0; i < count; ++i)
                if (std::fabs(one[i]) > std::fabs(all[i]))
                    all[i] = one[i];
        }
    }
    for (InputAxis& axis : m_Axes)
        axis.Update(dt, *this);
}

// Held keys and the mouse position carry over to the next frame. Code that asks for presses,
// releases or movement of this frame has to run before this.
void InputManager::EndFrame()
{
    m_KeysDownThisFrame.reset();
    m_KeysUpThisFrame.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

// Unlike EndFrame this also forgets held keys, without reporting them as released. If a key is
// then reported down again, it counts as a new press. The mouse position and the input string
// stay.
void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    m_KeysHeld.reset();
    m_KeysDownThisFrame.reset();
    m_KeysUpThisFrame.reset();
    for (dynamic_array<float>& joystick : m_JoystickAxes)
        for (float& value : joystick)
            value = 0.0f;
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
}

// The name lookups inline the key, its hash and its comparison.
[[gnu::always_inline]] inline InputManager::AxisNameKey InputManager::MakeAxisNameKey(const core::string& name)
{
    const char* bytes = name.data();
    const size_t size = name.size();
    uint64_t head = 0;
    uint64_t tail = 0;
    if (size >= 8)
    {
        head = LoadBytes(bytes, 8);
        tail = LoadBytes(bytes + size - 8, 8);
    }
    else if (size >= 4)
    {
        head = LoadBytes(bytes, 4);
        tail = LoadBytes(bytes + size - 4, 4);
    }
    else if (size > 0)
        head = uint64_t(uint8_t(bytes[0])) | uint64_t(uint8_t(bytes[size / 2])) << 8 | uint64_t(uint8_t(bytes[size - 1])) << 16;
    return {head, tail, bytes, size};
}

// Multiplies to 128 bits and folds the halves together so that all input bits can reach the
// result. Long names that differ only in the middle share a hash and are separated by
// AxisNameEqual.
[[gnu::always_inline]] inline uint32_t InputManager::AxisNameHasher::operator()(const AxisNameKey& key) const
{
    const unsigned __int128 product =
        static_cast<unsigned __int128>(key.head ^ 0x9E3779B97F4A7C15ull) * (key.tail ^ key.size ^ 0xC2B2AE3D27D4EB4Full);
    const uint64_t folded = static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    return static_cast<uint32_t>(folded ^ (folded >> 32));
}

// The bytes are compared only above 16, where head and tail leave a gap in the middle.
[[gnu::always_inline]] inline bool InputManager::AxisNameEqual::operator()(const AxisNameKey& a, const AxisNameKey& b) const
{
    return a.size == b.size && a.head == b.head && a.tail == b.tail && (a.size <= 16 || std::memcmp(a.data, b.data, a.size) == 0);
}

// Links axes of equal name into chains. In the default axes "Horizontal" is at 0 and 9: the entry
// holds first 0 and last 9, the link of 0 is 9, and the link of 9 is kNoAxis. Keys point into the
// names of m_Axes, so the index is useless once those move.
void InputManager::IndexAxisNames() const
{
    m_AxisIndex.clear();
    m_NextAxisOfName.resize_uninitialized(m_Axes.size());
    for (uint32_t i = 0; i < m_Axes.size(); ++i)
    {
        m_NextAxisOfName[i] = kNoAxis;
        const std::pair<decltype(m_AxisIndex)::iterator, bool> entry = m_AxisIndex.insert({MakeAxisNameKey(m_Axes[i].GetName()), AxisChain{i, i}});
        // The insertion failed because the name is known, and it returned the existing entry;
        // appending at its last axis keeps the chain in axis order.
        if (!entry.second)
        {
            m_NextAxisOfName[entry.first->second.last] = i;
            entry.first->second.last = i;
        }
    }
    // Remembers what the index was built from, for the staleness test in ForEachAxisNamed.
    m_IndexedAxes = m_Axes.data();
    m_IndexedAxisCount = m_Axes.size();
    m_IndexedNameChanges = InputAxisNameHash::GetChangeCount();
}

// Calls visit for every axis of that name, in the order of the axes. Every axis name's stored hash
// is its FNV-1a hash, so the axes whose hash and name match the name's are those of equal name.
template<typename Visit>
[[gnu::always_inline]] inline void InputManager::ForEachAxisNamed(const core::string& name, Visit visit) const
{
    // The index is stale when a name changed, the array moved or the count differs. Rebuilding
    // writes members from a const lookup, so lookups must not run concurrently with one that may
    // rebuild.
    if (m_IndexedNameChanges != InputAxisNameHash::GetChangeCount() || m_IndexedAxes != m_Axes.data() || m_IndexedAxisCount != m_Axes.size())
        [[unlikely]]
        IndexAxisNames();
    const auto found = m_AxisIndex.find(MakeAxisNameKey(name));
    if (found == m_AxisIndex.end())
        return;
    for (uint32_t i = found->second.first; i != kNoAxis; i = m_NextAxisOfName[i])
        visit(m_Axes[i]);
}

// An unknown name gives 0, the same as an axis at rest.
float InputManager::GetAxis(const core::string& name) const
{
    float result = 0.0f;
    ForEachAxisNamed(name, [&](const InputAxis& axis) { KeepLargest(result, axis.value); });
    return result;
}

float InputManager::GetAxisRaw(const core::string& name) const
{
    float result = 0.0f;
    // Key axes give the unsmoothed -1, 0 or 1; mouse and joystick axes give the processed value,
    // so sensitivity and dead zone still apply to them.
    ForEachAxisNamed(name, [&](const InputAxis& axis) { KeepLargest(result, axis.type == InputAxis::kKeyOrButton ? axis.rawValue : axis.value); });
    return result;
}

// Looks at the four keys of axes of any type, while the down and up versions consider key axes
// alone.
bool InputManager::GetButton(const core::string& name) const
{
    bool result = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        result =
            result || GetKey(axis.positiveButton) || GetKey(axis.negativeButton) || GetKey(axis.altPositiveButton) || GetKey(axis.altNegativeButton);
    });
    return result;
}

// Asks about single keys, not the button as a whole: pressing a second key of the button while the
// first is held reports down again.
bool InputManager::GetButtonDown(const core::string& name) const
{
    bool result = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        if (axis.type == InputAxis::kKeyOrButton)
            result = result || GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) || GetKeyDown(axis.altPositiveButton) ||
                     GetKeyDown(axis.altNegativeButton);
    });
    return result;
}

// Likewise true when one key is released while another of the same button is still held.
bool InputManager::GetButtonUp(const core::string& name) const
{
    bool result = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        if (axis.type == InputAxis::kKeyOrButton)
            result = result || GetKeyUp(axis.positiveButton) || GetKeyUp(axis.negativeButton) || GetKeyUp(axis.altPositiveButton) ||
                     GetKeyUp(axis.altNegativeButton);
    });
    return result;
}

// Records the request and nothing more, which is why CancelQuit can still withdraw it. A second
// request replaces the exit code.
void InputManager::RequestQuit(int32_t exitCode)
{
    m_StopRequested = true;
    m_QuitRequested = true;
    m_ExitCode = exitCode;
}

void InputManager::CancelQuit()
{
    m_StopRequested = false;
    m_QuitRequested = false;
    m_ExitCode = 0;
}

void InputManager::InitializeClass()
{
    BuildKeyNameMap();
}

void InputManager::CleanupClass()
{
    delete s_KeyNameMap;
    // Makes name lookups return kKeyNone from here on and lets a later InitializeClass build a new
    // map.
    s_KeyNameMap = nullptr;
}

void InputManager::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<InputManager>(row, false);
    registration.initializeClass = &InputManager::InitializeClass;
    registration.cleanupClass = &InputManager::CleanupClass;
    RegisterClassType(registration);
}

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerFromTable(kInputManagerSlot);
    // The slot holds a plain Object, so the type is checked before the cast; another type counts
    // as no manager.
    return manager != nullptr && manager->Is<InputManager>() ? static_cast<InputManager*>(manager) : nullptr;
}

InputManager& GetInputManager()
{
    InputManager* manager = GetInputManagerPtr();
    if (manager == nullptr)
        FatalErrorString("The input manager does not exist");
    return *manager;
}

// Returns the existing index for a known name, without touching its connected flag; a new name
// starts as connected. A null name gives -1.
int32_t RegisterJoystickName(const char* name)
{
    if (name == nullptr)
        return -1;
    std::vector<JoystickName>& names = *s_JoystickNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].name == name)
            return int32_t(i);
    names.push_back({core::string(name, kMemInput), true});
    return int32_t(names.size() - 1);
}

// A name that was not registered is ignored rather than added.
void SetJoystickNameConnected(const char* name, bool connected)
{
    if (name == nullptr)
        return;
    for (JoystickName& entry : *s_JoystickNames)
        if (entry.name == name)
            entry.connected = connected;
}

int32_t GetJoystickNameCount()
{
    return int32_t(s_JoystickNames->size());
}

const char* GetJoystickName(int32_t index)
{
    // The pointer belongs to the table, and a later RegisterJoystickName may move the strings, so
    // it should be copied if it has to last.
    return index >= 0 && index < GetJoystickNameCount() ? (*s_JoystickNames)[size_t(index)].name.c_str() : nullptr;
}

bool IsJoystickNameConnected(int32_t index)
{
    return index >= 0 && index < GetJoystickNameCount() && (*s_JoystickNames)[size_t(index)].connected;
}

void InputUpdateStep()
{
    // Axes stand still while the world is not playing; InputEndFrameStep clears the per-frame
    // state regardless.
    if (InputManager* input = GetInputManagerPtr(); input != nullptr && IsWorldPlaying())
        input->ProcessInput();
}

void InputCheckTextFieldStep()
{
    InputManager* input = GetInputManagerPtr();
    // Must run before InputResetAxesAfterTextStep in the frame; without a manager it records
    // false.
    s_TextFieldInputAtUpdate = input != nullptr && input->GetTextFieldInput();
}

void InputEndFrameStep()
{
    if (InputManager* input = GetInputManagerPtr())
        input->EndFrame();
}

void InputResetAxesAfterTextStep()
{
    InputManager* input = GetInputManagerPtr();
    // Resets only when text input began between the two steps, so keys held at that moment do not
    // stay held. While a text field simply remains active, both values are true and nothing is
    // reset.
    if (input != nullptr && input->GetTextFieldInput() && !s_TextFieldInputAtUpdate)
        input->ResetInputState();
}

// "VuzadEngine.Application::Quit": stops the player and quits with the exit code.
void Application_Quit(int32_t exitCode)
{
    // Does nothing when there is no input manager to hold the request.
    if (InputManager* input = GetInputManagerPtr())
        input->RequestQuit(exitCode);
}

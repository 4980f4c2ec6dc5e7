// The input field from managed callers: key events through the GUI event queue, a copy buffer,
// a glyph-sheet font whose letters advance 10 units, an on-screen keyboard the checks drive
// frame by frame, and a clock the checks advance for the caret blink and the drag auto-scroll.
#include <string>
#include <gtest/gtest.h>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CameraTestNatives.h"
#include "Runtime/Scripting/GlyphSheetTestSupport.h"
#include "Runtime/Scripting/KeyboardNativesTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"

namespace
{
double s_Now = 0.0;
TimeManager* s_Time = nullptr;
DelayedCallManager* s_Delayed = nullptr;
int32_t s_Platform = 13;
std::string s_CopyBuffer;

// The one system keyboard: its text, status and activity, whichever keyboard object asks.
struct TestKeyboard
{
    std::string text;
    int32_t status = 0;
    bool active = false;
} s_Keyboard;

double TestClock()
{
    return s_Now;
}

void Frame(float seconds)
{
    s_Now += seconds;
    s_Time->Update();
    s_Delayed->Update(DelayedCallManager::kDelayedDynamicFrameRate);
}

void QueueKey(int32_t keyCode, uint16_t character, int32_t modifiers)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.keyCode = static_cast<uint16_t>(keyCode);
    event.character = character;
    event.modifiers = modifiers;
    GetGUIEventManager().QueueEvent(event);
}

void SetPlatform(int32_t platform)
{
    s_Platform = platform;
}

void SetKeyboard(ScriptingStringPtr text, int32_t status)
{
    s_Keyboard.text = StringArgumentMarshal(text).ToCoreString().c_str();
    s_Keyboard.status = status;
}

ScriptingStringPtr KeyboardText()
{
    return ScriptingStringNew(s_Keyboard.text.c_str());
}

void* OpenKeyboard(int32_t*, ScriptingStringPtr text, ScriptingStringPtr)
{
    s_Keyboard.text = StringArgumentMarshal(text).ToCoreString().c_str();
    s_Keyboard.status = 0;
    s_Keyboard.active = true;
    return &s_Keyboard;
}

ScriptingStringPtr GetKeyboardText(ScriptingObjectPtr)
{
    return ScriptingStringNew(s_Keyboard.text.c_str());
}

void SetKeyboardText(ScriptingObjectPtr, ScriptingStringPtr value)
{
    s_Keyboard.text = StringArgumentMarshal(value).ToCoreString().c_str();
}

bool GetKeyboardActive(ScriptingObjectPtr)
{
    return s_Keyboard.active;
}

void SetKeyboardActive(ScriptingObjectPtr, bool value)
{
    s_Keyboard.active = value;
}

int32_t GetKeyboardStatus(ScriptingObjectPtr)
{
    return s_Keyboard.status;
}

int32_t Platform()
{
    return s_Platform;
}

ScriptingStringPtr GetCopyBuffer()
{
    return ScriptingStringNew(s_CopyBuffer.c_str());
}

void SetCopyBuffer(ScriptingStringPtr value)
{
    s_CopyBuffer = StringArgumentMarshal(value).ToCoreString().c_str();
}

// Linux: the action modifier is control.
int32_t OperatingSystemFamily()
{
    return 3;
}

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

class UIInputField : public ManagedCallerTest
{
protected:
    static void SetUpTestSuite()
    {
        GetMonoManager().RebuildClassIDToScriptingClass();
        if (TextRendering::GetFreeTypeLibrary() == nullptr)
            TextRendering::InitializeTextRenderingFonts();
    }
    void SetUp() override
    {
        static const bool registered = [] {
            const std::pair<const char*, const void*> kCalls[] = {
                {"ScriptingTests.UIInputFieldChecks::QueueKey", reinterpret_cast<const void*>(&QueueKey)},
                {"ScriptingTests.UIInputFieldChecks::Frame", reinterpret_cast<const void*>(&Frame)},
                {"ScriptingTests.UIInputFieldChecks::SetPlatform", reinterpret_cast<const void*>(&SetPlatform)},
                {"ScriptingTests.UIInputFieldChecks::SetKeyboard", reinterpret_cast<const void*>(&SetKeyboard)},
                {"ScriptingTests.UIInputFieldChecks::KeyboardText", reinterpret_cast<const void*>(&KeyboardText)},
                {"VuzadEngine.GUIUtility::get_systemCopyBuffer", reinterpret_cast<const void*>(&GetCopyBuffer)},
                {"VuzadEngine.GUIUtility::set_systemCopyBuffer", reinterpret_cast<const void*>(&SetCopyBuffer)},
                {"VuzadEngine.SystemInfo::GetOperatingSystemFamily", reinterpret_cast<const void*>(&OperatingSystemFamily)},
            };
            for (const auto& [name, function] : kCalls)
                ScriptingRegisterInternalCall(name, function);
            return true;
        }();
        (void)registered;
        KeyboardNativesTest::Natives keyboard;
        keyboard.create = &OpenKeyboard;
        keyboard.getText = &GetKeyboardText;
        keyboard.setText = &SetKeyboardText;
        keyboard.getActive = &GetKeyboardActive;
        keyboard.setActive = &SetKeyboardActive;
        keyboard.getStatus = &GetKeyboardStatus;
        keyboard.platform = &Platform;
        KeyboardNativesTest::Use(keyboard);
        RegisterCameraTestNatives();
        s_Platform = 13;
        s_Keyboard = TestKeyboard();
        s_CopyBuffer.clear();
        GetGUIEventManager().Clear();

        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        SetScreenManager(new FixedScreen());
        SetGfxDevice(&m_Device);
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        m_SavedCPUCopy = GetGraphicsCaps().updatesTexturesThroughCPUCopy;
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().updatesTexturesThroughCPUCopy = true;
        UIGraphicNativesTest::RegisterTextureRows();
        AssetNativesTest::RegisterAssetNatives();
        {
            ScopedLogCapture quiet;
            InvokeCaller("UIGraphicChecks", "WarmUp", {});
        }
        s_Time = &m_Managers.GetTime();
        s_Delayed = &m_Managers.GetDelayed();
        s_Now = 10.0;
        s_Time->SetRealTimeSource(&TestClock);
        s_Time->ResetTime(true);
        s_Time->Update();
        Frame(0.25f);
        m_Font = NewGlyphSheetFont(16);
    }
    void TearDown() override
    {
        InvokeCaller("UIInputFieldChecks", "CleanUp", {});
        GetGUIEventManager().Clear();
        DestroySingleObject(m_Font);
        KeyboardNativesTest::Use(KeyboardNativesTest::Natives());
        s_Time->SetRealTimeSource(nullptr);
        s_Time = nullptr;
        s_Delayed = nullptr;
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        GetGraphicsCaps().updatesTexturesThroughCPUCopy = m_SavedCPUCopy;
        SetGfxDevice(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        ReleaseScreenManager();
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    std::string Call(const char* method) { return AnswerText(InvokeCaller("UIInputFieldChecks", method, {ScriptingWrapperFor(m_Font)})); }

    TextRendering::Font* m_Font = nullptr;
    RecordingGfxDevice m_Device;
    ScriptComponentServices* m_PreviousServices = nullptr;
    bool m_WasPlaying = false;
    int32_t m_SavedMaxTextureSize = 0;
    bool m_SavedCPUCopy = false;
};
}

// Pin sets its row (from a multi-line field: single line); Standard sets input type, validation
// and keyboard type back and keeps the line type; the three settings switch to Custom, the line
// type only outside Standard and Autocorrected; equal values change nothing and send nothing.
TEST_F(UIInputField, ContentTypesSetTheirRowAndSettingsSwitchToCustom)
{
    EXPECT_EQ("SingleLine Password Integer 4 Pin|SingleLine Standard None 0 Standard|Custom Custom Custom|Standard Name Custom|Standard|v:abc|abd",
              Call("ContentTypes"));
}

// The limit counts input characters, refused ones included; positions assigned while a
// composition is pending are ignored.
TEST_F(UIInputField, AssignedValuesAreLimitedAndValidatedAndCompositionsFreezeThePositions)
{
    EXPECT_EQ("abc|12|1 1 3 3", Call("Values"));
}

// Return ends single-line and submit fields and inserts a line feed in a newline field; Escape
// restores the value (value-changed before end-edit) and ends; a paste of three characters sends
// three value-changed events; Backspace at 0 and Delete at the end send nothing; typing stops at
// 16382 characters; Home with shift keeps the anchor, without it collapses at 0.
TEST_F(UIInputField, KeysEditFinishCancelPasteAndMove)
{
    EXPECT_EQ("False False ab\\n True|v:x v:old e:old True False|v:x v:x1 v:x1y|[] ab|16382 16382|3 0 0 0", Call("KeyEditing"));
}

// Integer and Decimal guard a leading '-' and a second separator, whichever the first was; Name
// capitalises after a space, lowers after a letter, keeps the case after an apostrophe and refuses
// doubled separators; EmailAddress refuses a second '@' and '..'; Alphanumeric refuses accents and
// spaces; a disabled field takes every character. Each case carries its answer: a failure names
// the cases that differ.
TEST_F(UIInputField, CharacterRulesAcceptChangeOrRefuse)
{
    EXPECT_EQ("", Call("Validation"));
}

// A field five letters wide: typing at the end keeps the window's end at the caret, Home shows
// from 0, End goes back to the end; a selection over three lines gives three quads, within one
// line one; a password label shows the text's and the composition's length in mask characters.
TEST_F(UIInputField, TheWindowFollowsTheCaretAndTheSelectionIsOneQuadPerLine)
{
    EXPECT_EQ("True 5 10|0 5 abcde|5 10 fghij|3 1|*****", Call("Display"));
}

// The first press on an idle field does not move the caret; then the left half of 'b' gives 1,
// its right half 2, right of the line its end; above the first line 0, below the last the end.
TEST_F(UIInputField, PressesPlaceTheCaretAtTheNearestBoundary)
{
    EXPECT_EQ("5 5 1 2 8|0 5", Call("Presses"));
}

// The first step comes with the drag event. Outside a single-line field the selection then grows
// by one character each time 0.05 s have passed (every second frame of 0.03 s), below a
// multi-line field by one line (two characters) each time 0.1 s have passed (every second frame
// of 0.06 s); the end of the drag stops it with the anchor kept.
TEST_F(UIInputField, DraggingOutsideExtendsTheSelectionStepByStep)
{
    EXPECT_EQ("6 6 7 7 8 8 9 ended 9 0|5 5 7 7 9 9 11 ended 11 0", Call("DragScrolls"));
}

// The keyboard's text comes back validated and limited and is written back; a trailing line feed
// in a submit field ends editing with no value-changed event; a cancelled keyboard restores the
// value before the end-edit event; a carriage return arrives as a line feed.
TEST_F(UIInputField, TheOnScreenKeyboardsTextFlowsBackThroughTheRules)
{
    EXPECT_EQ("123 123|abcd abcd|e:ab False ab|v:new v:old e:old True False|a\\nb", Call("Keyboard"));
}

// The caret blinks with a period of 1 / 0.85 s, on for its first half; at rate 0 it stays on. On a
// touch platform without hideMobileInput no caret object is made; with it, one is.
TEST_F(UIInputField, TheCaretBlinksAndIsDrawnOnlyWhereTheFieldShowsIt)
{
    EXPECT_EQ("100110|1111|101", Call("Caret"));
}

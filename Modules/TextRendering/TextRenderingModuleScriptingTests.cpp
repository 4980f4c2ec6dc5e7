// The text rendering module's script calls (fonts, the text generator), run from managed callers.
#include <string>
#include <gtest/gtest.h>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/GlyphSheetTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using TextRendering::Font;

namespace
{
// Finds a static test caller by name and parameter count; the count must match the managed
// signature.
ScriptingMethodPtr Method(const char* name, int32_t parameters)
{
    return TestMethod("TextRenderingCalls", name, parameters);
}

// Turns the managed string into one that can be compared. An exception or a null string gives
// "<null>", so a failed call shows up as a readable mismatch. EXPECT is used because ASSERT cannot
// stand in a function that returns a value.
std::string Answer(ScriptingInvocation& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = invocation.InvokeString(&exception);
    EXPECT_EQ(nullptr, exception);
    return exception == nullptr && answer != nullptr ? ScriptingStringToCoreString(answer).c_str() : "<null>";
}

// Gives each test its own glyph sheet font of size 10, with the managed wrapper that the callers
// take as their argument.
class TextRenderingScripting : public testing::Test
{
protected:
    // Runs once for the suite, before SetUp asks for the first wrapper.
    static void SetUpTestSuite() { GetMonoManager().RebuildClassIDToScriptingClass(); }
    void SetUp() override
    {
        m_Font = NewGlyphSheetFont(10);
        m_Wrapper = ScriptingWrapperFor(m_Font);
        // A fatal failure in SetUp keeps the test body from running with a null wrapper.
        ASSERT_NE(nullptr, m_Wrapper);
    }
    void TearDown() override { DestroySingleObject(m_Font); }
    std::string CallWithFont(const char* method)
    {
        ScriptingInvocation invocation(Method(method, 1));
        invocation.AddObject(m_Wrapper);
        return Answer(invocation);
    }
    // Runs the managed Populate caller and returns its integer answer. The arguments are matched
    // by position, so they must be added in the managed method's order.
    int32_t Populate(const char* text, int32_t fontSize, bool generateOutOfBounds, bool invalidate)
    {
        ScriptingInvocation invocation(Method("Populate", 5));
        invocation.AddObject(m_Wrapper);
        invocation.AddString(text);
        invocation.AddInt(fontSize);
        invocation.AddBoolean(generateOutOfBounds);
        invocation.AddBoolean(invalidate);
        ScriptingExceptionPtr exception = nullptr;
        const int32_t answer = invocation.InvokeInt(&exception);
        EXPECT_EQ(nullptr, exception);
        return answer;
    }

    // Owned by the fixture and destroyed in TearDown; the wrapper below must not be used after
    // that.
    Font* m_Font = nullptr;
    ScriptingObjectPtr m_Wrapper = nullptr;
};

TEST_F(TextRenderingScripting, AFreshGeneratorHasItsListCapacitiesAndNoCharacters)
{
    ScriptingInvocation invocation(Method("FreshGenerator", 0));
    EXPECT_EQ("204 51 20 0 -1 0", Answer(invocation));
}

TEST_F(TextRenderingScripting, AListWhoseArrayHoldsTheCountIsReusedWithTheCountAsItsSize)
{
    // Two quads; three characters into a new array of exactly three.
    EXPECT_EQ("same 8 99 3 3", CallWithFont("ReusedList"));
    // The message is the one TextGenerator_GetLinesInternal hands to FillList, which raises before
    // it touches any field.
    EXPECT_EQ("System.ArgumentException|The lines list cannot be null", CallWithFont("NullList"));
}

// A list's new backing array that cannot be had (as when memory cannot be had) raises the
// managed out-of-memory error and leaves the list empty.
TEST_F(TextRenderingScripting, AListArrayThatCannotBeHadRaisesOutOfMemory)
{
    // The generator is laid out before arrays are made to fail, so that the failure can only hit
    // the list's own array.
    ScriptingInvocation make(Method("LaidOut", 1));
    make.AddObject(m_Wrapper);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr generator = make.Invoke(&exception);
    ASSERT_NE(nullptr, generator);
    const auto read = [generator] {
        ScriptingInvocation invocation(Method("VerticesIntoAnEmptyList", 1));
        invocation.AddObject(generator);
        return Answer(invocation);
    };
    EXPECT_EQ("System.OutOfMemoryException", WithFailingArrays(1, read));
    // The same generator, read again with no failure, still gives its 8 vertices: the failed read
    // did not damage the result.
    EXPECT_EQ("8", WithFailingArrays(0, read));
}

// The rich-text flag crosses as a byte: any byte but 0 lays the markup out as markup (under the
// undefined-behaviour sanitizer, a bool of another value than 0 or 1 ends the test).
TEST_F(TextRenderingScripting, AFlagByteOtherThanOneReachesTheLayoutAsTrue)
{
    const auto count = [this](int32_t raw) {
        ScriptingInvocation invocation(Method("RichTextByte", 2));
        invocation.AddObject(m_Wrapper);
        invocation.AddInt(raw);
        return Answer(invocation);
    };
    const std::string plain = count(0);
    const std::string markup = count(1);
    // Shows first that the flag changes the answer for this text; otherwise the comparisons in the
    // loop would pass without proving anything.
    EXPECT_NE(plain, markup);
    for (int32_t raw : {2, 135, 255})
        EXPECT_EQ(markup, count(raw)) << raw;
}

TEST_F(TextRenderingScripting, ExtentsWithoutUpdatedBoundsAreTheScaledExtentsPlusAPadding)
{
    // The rectangle starts at 0, 0, and each side carries the padding of 0.0001: 200 becomes
    // 200.0001 and 100 becomes 100.0001.
    EXPECT_EQ("0 0 200.0001 100.0001", CallWithFont("Extents"));
}

TEST_F(TextRenderingScripting, ANulCharacterEndsTheText)
{
    // a, b and the final line feed.
    EXPECT_EQ("3", CallWithFont("NulEndsTheText"));
}

TEST_F(TextRenderingScripting, UnchangedTextAndSettingsSkipTheLayout)
{
    // The counter is not reset between tests, so each check is made relative to this starting
    // value.
    const uint64_t start = TextRendering::TextGenerator::GetPopulateCount();
    EXPECT_EQ(1, Populate("ab", 0, false, false));
    EXPECT_EQ(start + 1, TextRendering::TextGenerator::GetPopulateCount());
    // Only generateOutOfBounds differs from the call before, and the count stays at start + 1:
    // that flag alone does not cause a new layout.
    EXPECT_EQ(1, Populate("ab", 0, true, false));
    EXPECT_EQ(start + 1, TextRendering::TextGenerator::GetPopulateCount());
    ScriptingInvocation read(Method("ReadVertsTwice", 0));
    // Starts with 8: the two characters of "ab" at four vertices each, still readable after the
    // skipped layout.
    EXPECT_EQ("8 1 1", Answer(read));

    // Not dynamic: a size is dropped with one warning, and the layout runs again.
    ScopedLogCapture log;
    EXPECT_EQ(1, Populate("ab", 20, false, false));
    EXPECT_EQ(start + 2, TextRendering::TextGenerator::GetPopulateCount());
    EXPECT_EQ(1u, log.GetEntries().size());
    // Text and size are the same as in the call before; the invalidate flag is what makes the
    // layout run a third time.
    EXPECT_EQ(1, Populate("ab", 20, false, true));
    EXPECT_EQ(start + 3, TextRendering::TextGenerator::GetPopulateCount());
}

TEST_F(TextRenderingScripting, FontCallsAndTheRebuiltEventReachManagedCode)
{
    // The 10 is the size the fixture gave the font.
    EXPECT_EQ("False 10 True False True", CallWithFont("FontFaces"));
    ScriptingInvocation subscribe(Method("Subscribe", 0));
    ScriptingExceptionPtr exception = nullptr;
    subscribe.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    // The notifier is called directly, so the event is tested without any font texture being
    // rebuilt.
    TextRendering::InvokeManagedFontTextureRebuilt(*m_Font);
    ScriptingInvocation unsubscribe(Method("Unsubscribe", 0));
    EXPECT_EQ("Sheet;", Answer(unsubscribe));
}
}

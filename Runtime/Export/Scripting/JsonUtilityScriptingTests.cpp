// Script objects through JsonUtility with the JSON command lists: the managed callers answer what
// they wrote and read back, and the log shows what the reads reported.
#include <gtest/gtest.h>
#include <string>
#include "Modules/JSONSerialize/Public/JSONModuleTestScope.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Splits at each line feed and drops the line feeds, so n of them give n + 1 entries: "a\nb" gives
// two, an empty text one empty entry, and a trailing line feed an empty last entry. The tests that
// assert an exact size count such entries too.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Counts occurrences that don't overlap, as the search resumes after the whole match: "aa" is
// found once in "aaa". The part must not be empty, since the search would then find position 0
// forever.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Fixture whose tests each call one managed method, split its answer into lines and compare them
// by position, so the order in which the managed side writes its lines is part of the contract.
class JsonUtilityCalls : public ManagedCallerTest
{
protected:
    // The list holds bare character pointers, so the strings behind them must outlive the call;
    // literals do, and a composed text needs a named variable.
    static std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {},
                            std::initializer_list<const char*> strings = {})
    {
        return AnswerText(InvokeCaller("JsonCalls", method, objects, strings));
    }

    // As a member it is set up anew for each test, after the base fixture is constructed, and is
    // gone before the base is destroyed.
    JSONModuleTestScope m_JSONModule;
};
}

TEST_F(JsonUtilityCalls, WritingGivesTheFieldsInTheirJSONForms)
{
    const std::string text = Call("Write");
    const std::vector<std::string> lines = Lines(text);
    // Stops the test before the indexing below could run past the end; the size is only a lower
    // bound here because the last check searches the whole text.
    ASSERT_LE(6u, lines.size()) << text;
    EXPECT_EQ("{}", lines[0]);
    EXPECT_EQ("{}", lines[1]);
    EXPECT_EQ("{|    \"name\": 5|}", lines[2]);
    // A find result of 0 means the line starts with this text; what follows the bar is left open.
    EXPECT_EQ(0u, lines[3].find("ArgumentNullException(obj)|")) << lines[3];
    // The leading line feed ties the object to the start of a line, and the "[]" must open the
    // very next one. The letter and the shade are written as numbers.
    EXPECT_NE(std::string::npos, text.find("\n{\"yes\":true,\"no\":false,\"letter\":65,\"shade\":3,\"text\":\"\"}\n[]")) << text;
}

TEST_F(JsonUtilityCalls, ReadingRefusesNonObjectsAndBrokenTextsAndRunsTheCallbacks)
{
    const std::vector<std::string> lines = Lines(Call("Read"));
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("ArgumentException()|JSON must represent an object type.", lines[0]);
    EXPECT_EQ("ArgumentException()|JSON parse error: Missing a name for object member.", lines[1]);
    EXPECT_EQ("9", lines[2]);
    EXPECT_EQ("ArgumentException()|JSON parse error: The document root must not follow by other values.", lines[3]);
    EXPECT_EQ("7 start", lines[4]);
    // One line holds both callbacks, so this checks their order as well as that each ran once.
    EXPECT_EQ("OnBeforeSerialize;OnAfterDeserialize;", lines[5]);
}

TEST_F(JsonUtilityCalls, ArraysListsBuffersNestedObjectsAndCurves)
{
    // Must exist before the call, so that what the read reports is captured.
    TestConsoleCapture console;
    const std::string text = Call("Arrays",
                                  {},
                                  {"{\"same\":[4,5,6],\"grown\":[7,8,9],\"fromNull\":null,\"fromNumber\":5,\"list\":[5],"
                                   "\"buffer\":{\"m_Buffer\":[1,2,3,4,5]},\"curve\":{}}"});
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(8u, lines.size()) << text;
    EXPECT_EQ("kept 4,5,6", lines[0]);
    EXPECT_EQ("new 7,8,9", lines[1]);
    // Neither null nor the number 5 is an array, and both fields end up empty rather than null or
    // unchanged.
    EXPECT_EQ("0 0", lines[2]);
    EXPECT_EQ("1 5", lines[3]);
    EXPECT_EQ("1,4", lines[4]);
    EXPECT_EQ("3", lines[5]);
    EXPECT_EQ("0", lines[6]);
    EXPECT_NE(std::string::npos, lines[7].find("\"m_Curve\":[],\"m_PreInfinity\":2,\"m_PostInfinity\":2,\"m_RotationOrder\":4")) << lines[7];
    // The buffer was given five elements but holds four, so the 5 is dropped. The text read never
    // names "inner", which still has its value 3.
    EXPECT_NE(std::string::npos, lines[7].find("\"list\":[5],\"buffer\":{\"m_Buffer\":[1,2,3,4]},\"inner\":{\"value\":3}")) << lines[7];
    // A single report is expected for the whole text, although two fields were given something
    // other than an array.
    EXPECT_EQ(1u, Count(console.GetText(), "Unexpected node type.")) << console.GetText();
}

TEST_F(JsonUtilityCalls, ANullReferenceIsIdZeroWithAnEmptyEntryAndTheEndMarker)
{
    const std::vector<std::string> lines = Lines(Call("NullReference"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("{\"held\":{\"id\":0},\"references\":{\"00000000\":{\"type\":{\"class\":\"\",\"ns\":\"\",\"asm\":\"\"},\"data\":{}},"
              "\"EndOfObjectListMarker\":{\"type\":{\"class\":\"Terminus\",\"ns\":\"VuzadEngine.DMAT\",\"asm\":\"FAKE_ASM\"},\"data\":{}}}}",
              lines[0]);
    // Reading the text back turns id 0 with its empty class names into null again, not into an
    // object.
    EXPECT_EQ("null", lines[1]);
}

TEST_F(JsonUtilityCalls, SharedReferencesHaveOneIdAndReadBackAsOneObject)
{
    const std::vector<std::string> lines = Lines(Call("SharedReferences"));
    ASSERT_EQ(3u, lines.size());
    // Fields a and b hold the same object and so share id 0; the next distinct objects get 1 and 2
    // in the order they are met.
    EXPECT_EQ(0u, lines[0].find("{\"a\":{\"id\":0},\"b\":{\"id\":0},\"c\":{\"id\":1},\"shapes\":[{\"reference\":{\"id\":2}},")) << lines[0];
    // Entry keys are the ids as eight hexadecimal digits, so id 10 appears below as "0000000A". A
    // nested class is written with a slash, while the managed name read back has a plus sign.
    EXPECT_NE(std::string::npos, lines[0].find("\"00000000\":{\"type\":{\"class\":\"Outer/Inner\",\"ns\":\"N\",\"asm\":\"ScriptingRuntimeTests\"}"))
        << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("\"0000000A\":{\"type\":{\"class\":\"JsonShape\"")) << lines[0];
    EXPECT_EQ("shared N.Outer+Inner 6", lines[1]);
    EXPECT_EQ("11 10 null", lines[2]);
}

// An id beyond the ids met before grows the table by one entry and is never applied; an entry of a
// class the field was not declared with leaves the field null and is reported once.
TEST_F(JsonUtilityCalls, ResolvedReferencesKeepTheirDeclaredClasses)
{
    TestConsoleCapture console;
    const std::vector<std::string> lines = Lines(
        Call("ResolvedReferences",
             {},
             {"{\"a\":{\"id\":0},\"b\":{\"id\":1},\"c\":{\"id\":5},\"references\":{"
              "\"00000000\":{\"type\":{\"class\":\"JsonShape\",\"ns\":\"ScriptingTests\",\"asm\":\"ScriptingRuntimeTests\"},\"data\":{\"sides\":4}},"
              "\"00000001\":{\"type\":{\"class\":\"JsonUnrelated\",\"ns\":\"ScriptingTests\",\"asm\":\"ScriptingRuntimeTests\"},\"data\":{}}}}"}));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("JsonShape 4", lines[0]);
    EXPECT_EQ("null", lines[1]);
    // The text has entries for ids 0 and 1 only, so id 5 resolves to nothing and c still has what
    // it held before the read, unlike b, which is cleared.
    EXPECT_EQ("kept", lines[2]);
    EXPECT_EQ(1u, Count(console.GetText(), "is not of the class the place was declared with")) << console.GetText();
}

TEST_F(JsonUtilityCalls, EngineObjectsAreInstanceIDsAndKeepOnlyObjectsOfTheFieldsClass)
{
    GetMonoManager().RebuildClassIDToScriptingClass();
    GameObject& gameObject = MakeGameObject("Json target");
    // Instance IDs are assigned at run time, so both the input and the expected text are built
    // from this one.
    const std::string id = std::to_string(gameObject.GetInstanceID());
    // Gives the same game object to both fields; only the first is of a class that can hold it.
    // The string is named because the call gets just a pointer into it.
    const std::string both = "{\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0},\"transformTarget\":{\"m_FileID\":" + id + ",\"m_PathID\":0}}";
    const std::vector<std::string> lines = Lines(Call("EngineObjects", {Wrap(gameObject)}, {both.c_str()}));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("{\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0},\"transformTarget\":{\"m_FileID\":0,\"m_PathID\":0}}", lines[0]);
    EXPECT_EQ("GameObject null", lines[1]);
    // File ID 0 stands for no object. The text leaves out the second field, which reads as null as
    // well.
    const std::vector<std::string> none = Lines(Call("EngineObjects", {Wrap(gameObject)}, {"{\"target\":{\"m_FileID\":0,\"m_PathID\":0}}"}));
    ASSERT_EQ(2u, none.size());
    EXPECT_EQ("null null", none[1]);
}

TEST_F(JsonUtilityCalls, ASelfComposingClassStopsAtTheDepthLimit)
{
    TestConsoleCapture console;
    const std::string text = Call("Cycle");
    // Only the start is compared: the nesting begins normally, and the limit cuts it off further
    // down.
    EXPECT_EQ(0u, text.find("{\"start\":{\"b\":{\"a\":{")) << text;
    // Exactly one report is expected for the whole write, not one for each place where the nesting
    // is cut; the text after the quote is not compared.
    EXPECT_EQ(1u, Count(console.GetText(), "Serialization depth limit 7 exceeded at '")) << console.GetText();
}

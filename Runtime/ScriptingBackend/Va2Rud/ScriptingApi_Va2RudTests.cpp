/*
 * Exercises the scripting API against a running managed runtime: strings, class metadata, method
 * and field lookup, objects, arrays, attributes, GC handles, the liveness walk and the binding of
 * wrappers to native objects. Tests fetch managed test classes by name, call the API, and compare
 * its answers with known names, sizes, offsets and counts, often reading object memory directly at
 * a field's offset. The liveness tests receive results through callbacks that write into a report,
 * partly reached through a file-wide pointer that must be set before a walk begins. Some tests
 * alter state that outlives them, such as class user data, a managed static and strong handles,
 * and undo it before they end. The wrapper tests share a fixture that creates one native object
 * per test and destroys it afterwards.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/TextUtil.h"

namespace
{
ScriptingStringPtr NewUTF16String(const std::u16string& text)
{
    // A managed string of exactly these units, made through their UTF-8 form.
    std::string utf8(4 * text.size() + 1, '\0');
    // The converter returns the number of bytes written, and the buffer is cut to that. Four bytes
    // per unit is more than enough: one unit needs at most three bytes, and a surrogate pair needs
    // four for its two units. The extra byte keeps the buffer non-empty when the text is empty.
    utf8.resize(ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(text.data()), text.size(), utf8.data()));
    return ScriptingStringNewWithLength(utf8.data(), utf8.size());
}

std::u16string Repeat(const std::u16string& piece, size_t count)
{
    std::u16string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Gives the type handle, not the class, because the overload lookup takes its parameter types in
// that form.
ScriptingTypePtr CorlibType(const char* name)
{
    return ScriptingClassGetType(ScriptingGetCorlibClass("System", name));
}
}

// ---- Strings --------------------------------------------------------------------------------

TEST(ScriptingStrings, NullConvertsToEmpty)
{
    // A null managed string is a legal input that reads as empty text. The result must still carry
    // the string memory label, so that later growth is charged to the same place as for other
    // strings.
    const core::string text = ScriptingStringToCoreString(nullptr);
    EXPECT_EQ(0u, text.size());
    EXPECT_EQ(kMemStringId, text.get_memory_label().identifier);
    // Here the reference itself is null, not merely the string it would lead to, and the answer is
    // empty too.
    EXPECT_EQ(0u, ScriptingStringToCoreStringFromRef(nullptr).size());
}

TEST(ScriptingStrings, StackAndHeapPathsGiveIdenticalResults)
{
    // Four-byte characters (surrogate pairs) and three-byte characters around the 500-unit boundary.
    for (size_t units : {498u, 499u, 500u, 501u, 2000u})
    {
        // Each euro sign is one UTF-16 unit and three UTF-8 bytes. For 499 units this gives 498
        // signs, and the 'a' below makes up the odd one, so the expected text is 3 * 498 + 1 =
        // 1495 bytes long.
        std::u16string text = Repeat(u"\u20AC", units - units % 2);
        if (units % 2)
            text += u"a";
        ScriptingStringPtr string = NewUTF16String(text);
        // Confirms first that the helper produced the intended number of units; otherwise the
        // comparison below could pass without touching the boundary it is meant for.
        ASSERT_EQ(static_cast<int32_t>(text.size()), ScriptingStringLength(string));
        // The reference result comes straight from the converter, so both conversion paths are
        // held to the same bytes. Comparing through c_str is enough because these texts contain no
        // NUL.
        std::string expected(4 * text.size(), '\0');
        expected.resize(ConvertUTF16toUTF8(reinterpret_cast<const uint16_t*>(text.data()), text.size(), expected.data()));
        EXPECT_EQ(expected, ScriptingStringToCoreString(string).c_str()) << units;
    }
    // Each emoji is a surrogate pair: 250 of them make 500 units but 4 * 250 = 1000 bytes, so a
    // buffer sized from the unit count alone would be too small.
    const std::u16string pairs = Repeat(u"\U0001F600", 250); // exactly 500 units
    ScriptingStringPtr emoji = NewUTF16String(pairs);
    EXPECT_EQ(500, ScriptingStringLength(emoji));
    EXPECT_EQ(1000u, ScriptingStringToCoreString(emoji).size());
}

TEST(ScriptingStrings, NewWithLengthKeepsEmbeddedNulAndNewStopsAtIt)
{
    // The array has no terminator after 'b'; the only NUL is in the middle. With an explicit
    // length all three characters count, while the plain variant reads up to the NUL and gets just
    // "a".
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_EQ(3, ScriptingStringLength(ScriptingStringNewWithLength(bytes, 3)));
    EXPECT_EQ(1, ScriptingStringLength(ScriptingStringNew(bytes)));
    EXPECT_EQ(0, ScriptingStringLength(ScriptingStringNew("")));
    // Looking at index 2 proves that the character behind the NUL was really copied and not only
    // counted in the length.
    EXPECT_EQ('b', ScriptingStringChars(ScriptingStringNewWithLength(bytes, 3))[2]);
}

TEST(ScriptingStrings, InvalidUTF8IsReportedAndReplaced)
{
    ScopedLogCapture capture;
    // 0xC3 opens a two-byte sequence, but '(' cannot continue it, and 0xFF is not valid anywhere
    // in UTF-8. Both are bad bytes inside otherwise good text.
    ScriptingStringPtr string = ScriptingStringNew("ok\xC3(\xFF");
    ASSERT_NE(nullptr, string);
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. The '(' must survive: only
    // the broken lead byte is replaced, not the character that follows it.
    EXPECT_STREQ("ok\xEF\xBF\xBD(\xEF\xBF\xBD", ScriptingStringToCoreString(string).c_str());
    // Two bytes were replaced but one entry is expected, because the report is made per string and
    // not per bad byte.
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_NE(std::string::npos, capture.GetEntries()[0].message.find("not valid UTF-8"));

    // The counterpart: well-formed two-byte and four-byte sequences must log nothing, so the
    // report above cannot come from non-ASCII text as such.
    ScopedLogCapture valid;
    ScriptingStringNew("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
    EXPECT_TRUE(valid.GetEntries().empty());
}

// Texts past the stack buffer (1024 bytes) are measured and converted into the string itself:
// the same characters as the converter writes, and invalid bytes reported once, at any length.
TEST(ScriptingStrings, LongTextsFromUTF8GiveTheConvertersCharactersAndReportInvalidBytes)
{
    // The pieces cover one-, two- and four-byte characters, a byte that is never valid, and a
    // three-byte sequence that lacks its last byte. The flag says whether a report is expected.
    const struct
    {
        const char* piece;
        bool valid;
    } cases[] = {{"ab", true}, {"a\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"a\xFF", false}, {"\xE2\x82", false}};
    // Lengths just below, at and just above 1024 bytes take both sides of the buffer limit; 5000
    // lies well past it.
    for (const auto& c : cases)
        for (size_t bytes : {1023u, 1024u, 1025u, 5000u})
        {
            std::string text;
            // Only whole pieces are added, and 'z' fills the rest, so the byte count is exact
            // without cutting a valid character. For the three-byte piece and 1024 bytes, 341
            // pieces give 1023 bytes and one 'z' completes the text.
            while (text.size() + strlen(c.piece) <= bytes)
                text += c.piece;
            text.append(bytes - text.size(), 'z');
            // UTF-8 never yields more UTF-16 units than it has bytes, so one unit per byte is
            // enough room before the vector is cut to the converter's count.
            std::vector<uint16_t> expected(text.size());
            expected.resize(ConvertUTF8toUTF16(text.data(), text.size(), expected.data()));
            // Opened after the reference conversion and anew for each text, so the entries counted
            // below belong to this one string creation.
            ScopedLogCapture capture;
            ScriptingStringPtr string = ScriptingStringNewWithLength(text.data(), text.size());
            ASSERT_NE(nullptr, string);
            // This check is fatal because the memcmp below reads as many units from the managed
            // string as are expected; a shorter string would be read past its end.
            ASSERT_EQ(static_cast<int32_t>(expected.size()), ScriptingStringLength(string)) << c.piece << " " << bytes;
            EXPECT_EQ(0, std::memcmp(expected.data(), ScriptingStringChars(string), 2 * expected.size())) << c.piece << " " << bytes;
            EXPECT_EQ(c.valid ? 0u : 1u, capture.GetEntries().size()) << c.piece << " " << bytes;
        }
}

// ---- Classes --------------------------------------------------------------------------------

TEST(ScriptingClasses, NamesImagesAndHierarchy)
{
    ScriptingClassPtr derived = TestClass("Derived");
    ScriptingClassPtr base = TestClass("Base");
    ASSERT_NE(nullptr, derived);
    EXPECT_STREQ("Derived", ScriptingClassGetName(derived));
    EXPECT_STREQ("ScriptingTests", ScriptingClassGetNamespace(derived));
    EXPECT_STREQ("ScriptingRuntimeTests", ScriptingClassGetAssemblyName(derived));
    EXPECT_EQ(base, ScriptingClassGetParent(derived));
    // Walks up to the root of the hierarchy: Derived, Base, System.Object, and then null, which is
    // what ends a loop over parents.
    EXPECT_EQ(ScriptingGetCorlibClass("System", "Object"), ScriptingClassGetParent(base));
    EXPECT_EQ(nullptr, ScriptingClassGetParent(ScriptingGetCorlibClass("System", "Object")));
    EXPECT_EQ(nullptr, ScriptingClassGetDeclaringType(derived));
    // Nested classes are named by their path from the outermost class, separated by slashes. The
    // declaring type is the direct container, so Inner answers Middle and not Outer.
    ScriptingClassPtr inner = LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Middle/Inner");
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(LookupScriptingClass(kTestAssembly, "ScriptingTests", "Outer/Middle"), ScriptingClassGetDeclaringType(inner));
    EXPECT_EQ(ScriptingClassGetImage(base), ScriptingClassGetImage(derived));
}

TEST(ScriptingClasses, SubclassTestsWithAndWithoutInterfaces)
{
    ScriptingClassPtr square = TestClass("Square");
    ScriptingClassPtr shape = TestClass("IShape");
    // A class counts as a subclass of itself, so callers that need a strict subclass must compare
    // the two for equality as well.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(square, square));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(square, TestClass("Shape")));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(square, shape));
    // The same pair that passes above fails here, since Square reaches IShape only as an
    // interface. The base class Shape passes in both variants.
    EXPECT_FALSE(ScriptingClassIsSubclassOfNoInterfaces(square, shape));
    EXPECT_TRUE(ScriptingClassIsSubclassOfNoInterfaces(square, TestClass("Shape")));
    EXPECT_FALSE(ScriptingClassIsSubclassOf(TestClass("Shape"), square));
}

TEST(ScriptingClasses, KindsAndFlags)
{
    // The metadata name of a generic class ends in a backtick and its number of type parameters.
    ScriptingClassPtr box = TestClass("Box`1");
    ASSERT_NE(nullptr, box);
    // The constructed generic and the type parameter are reached through the types of fields that
    // use them: "box" in Fields gives the inflated class, and "value" in the definition gives the
    // parameter itself.
    ScriptingClassPtr boxOfInt = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetField(TestClass("Fields"), "box")));
    ScriptingClassPtr genericParameter = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetField(box, "value")));
    struct Case
    {
        ScriptingClassPtr klass;
        bool valueType, isEnum, interface, abstract, generic, inflated;
    };
    // The open definition is generic but not inflated, and the constructed class is the reverse.
    // The type parameter is expected to answer as an interface without being abstract, unlike the
    // real interface IShape, which is both; code that tests for interfaces has to reckon with it.
    const Case cases[] = {
        {TestClass("Pair"), true, false, false, false, false, false},
        {TestClass("Small"), true, true, false, false, false, false},
        {TestClass("IShape"), false, false, true, true, false, false},
        {TestClass("Shape"), false, false, false, true, false, false},
        {TestClass("Square"), false, false, false, false, false, false},
        {box, false, false, false, false, true, false},
        {boxOfInt, false, false, false, false, false, true},
        {genericParameter, false, false, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Adds the class name to a failure message, since the line number alone would be the same
        // for each row.
        SCOPED_TRACE(ScriptingClassGetName(c.klass));
        EXPECT_EQ(c.valueType, ScriptingClassIsValueType(c.klass));
        EXPECT_EQ(c.isEnum, ScriptingClassIsEnum(c.klass));
        EXPECT_EQ(c.interface, ScriptingClassIsInterface(c.klass));
        EXPECT_EQ(c.abstract, ScriptingClassIsAbstract(c.klass));
        EXPECT_EQ(c.generic, ScriptingClassIsGeneric(c.klass));
        EXPECT_EQ(c.inflated, ScriptingClassIsInflated(c.klass));
    }
    // The flag word holds other bits too, so each flag is masked out before it is compared.
    EXPECT_EQ(kScriptingTypeSerializable, ScriptingClassGetFlags(TestClass("Square")) & kScriptingTypeSerializable);
    EXPECT_EQ(0u, ScriptingClassGetFlags(TestClass("Shape")) & kScriptingTypeSerializable);
    EXPECT_EQ(kScriptingTypeInterface, ScriptingClassGetFlags(TestClass("IShape")) & kScriptingTypeInterface);
}

TEST(ScriptingClasses, ValueSizesByTypeCode)
{
    // The size is what a variable of the class takes up. Reference types such as String and Square
    // therefore give 8, the size of a pointer, and not the size of their instances; an enum gives
    // the size of its base type, so Small, based on Byte, gives 1.
    const struct
    {
        ScriptingClassPtr klass;
        int32_t size;
    } cases[] = {
        {ScriptingGetCorlibClass("System", "Void"), 0},
        {ScriptingGetCorlibClass("System", "Boolean"), 1},
        {ScriptingGetCorlibClass("System", "Byte"), 1},
        {ScriptingGetCorlibClass("System", "Char"), 2},
        {ScriptingGetCorlibClass("System", "Int16"), 2},
        {ScriptingGetCorlibClass("System", "Int32"), 4},
        {ScriptingGetCorlibClass("System", "Single"), 4},
        {ScriptingGetCorlibClass("System", "Int64"), 8},
        {ScriptingGetCorlibClass("System", "Double"), 8},
        {ScriptingGetCorlibClass("System", "IntPtr"), 8},
        {ScriptingGetCorlibClass("System", "String"), 8},
        {TestClass("Square"), 8},
        {TestClass("Pair"), 8},
        {TestClass("Small"), 1},
        {TestClass("Wide"), 8},
        {TestClass("FixedInts"), 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.size, ScriptingClassValueSize(c.klass)) << ScriptingClassGetName(c.klass);
    // The instance size of a value type includes the object header of its boxed form: 16 bytes of
    // header plus 8 of fields make 24. Array elements are stored without a header and take just
    // the 8.
    EXPECT_EQ(24, ScriptingClassGetInstanceSize(TestClass("Pair")));
    EXPECT_EQ(8, ScriptingClassArrayElementSize(TestClass("Pair")));
}

TEST(ScriptingClasses, TypesAndSystemTypeObjects)
{
    ScriptingClassPtr square = TestClass("Square");
    // Goes from class to System.Type object and back, which must end at the same class pointer.
    // Null passes through as null in both directions.
    ScriptingObjectPtr systemType = ScriptingClassGetSystemTypeObject(square);
    ASSERT_NE(nullptr, systemType);
    EXPECT_EQ(square, ScriptingClassFromSystemType(systemType));
    EXPECT_EQ(nullptr, ScriptingClassFromSystemType(nullptr));
    EXPECT_EQ(nullptr, ScriptingClassGetSystemTypeObject(nullptr));
    EXPECT_EQ(square, ScriptingClassFromType(ScriptingClassGetType(square)));

    ScriptingClassPtr squareArray = ScriptingArrayClassGet(square, 1);
    // For an array type the two lookups differ: this one looks through to the element class, while
    // the next answers the array class itself.
    EXPECT_EQ(square, ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(squareArray)));
    EXPECT_EQ(squareArray, ScriptingClassFromType(ScriptingClassGetType(squareArray)));
    EXPECT_EQ(ScriptingGetCorlibClass("System", "Byte"), ScriptingClassFromType(ScriptingClassEnumBaseType(TestClass("Small"))));
    // With no image to search, the lookup answers null.
    EXPECT_EQ(nullptr, ScriptingClassFromName(nullptr, "ScriptingTests", "Square"));
}

TEST(ScriptingClasses, OwnFieldsOnlyInRuntimeOrder)
{
    ScriptingClassPtr fields = TestClass("Fields");
    dynamic_array<ScriptingFieldPtr> list(kMemTempAlloc);
    // Statics and constants are listed along with instance fields, so a caller that wants only
    // instance data must filter by the field flags.
    ScriptingClassGetFields(fields, list);
    std::vector<std::string> names;
    for (ScriptingFieldPtr field : list)
        names.push_back(ScriptingFieldGetName(field));
    EXPECT_EQ((std::vector<std::string>{"s_Static", "kConstant", "m_Private", "small", "pair", "text", "box", "fixedInts"}), names);
    // The engine's Object class declares m_CachedPtr, so a lookup on the subclass does not find
    // it: field lookup does not climb to base classes, unlike the plain method lookup. The field
    // "extra", declared on the subclass itself, is found.
    EXPECT_EQ(nullptr, ScriptingClassGetField(TestClass("EngineObjectSubclass"), "m_CachedPtr"));
    EXPECT_NE(nullptr, ScriptingClassGetField(TestClass("EngineObjectSubclass"), "extra"));

    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    // Only direct children are listed: Inner sits inside Middle and does not appear for Outer.
    ScriptingClassGetNestedTypes(TestClass("Outer"), nested);
    ASSERT_EQ(1u, nested.size());
    EXPECT_STREQ("Middle", ScriptingClassGetName(nested[0]));
}

TEST(ScriptingClasses, UserDataIsKeptPerClass)
{
    // Static, so its address is a unique value that stays valid for as long as the class may hold
    // it.
    static const int classType = 0;
    EXPECT_EQ(nullptr, ScriptingClassGetUserData(TestClass("Holder")));
    ScriptingClassSetUserData(TestClass("Holder"), &classType);
    EXPECT_EQ(&classType, ScriptingClassGetUserData(TestClass("Holder")));
    // Another class must not see the value that was set on Holder.
    EXPECT_EQ(nullptr, ScriptingClassGetUserData(TestClass("Statics")));
    // The class outlives the test, so the value is taken off again; the first check of a repeated
    // run relies on finding null.
    ScriptingClassSetUserData(TestClass("Holder"), nullptr);
}

TEST(ScriptingClasses, ImageClassesAreCountedAndIndexed)
{
    ScriptingImagePtr image = ScriptingClassGetImage(TestClass("Square"));
    const int32_t count = ScriptingImageGetClassCount(image);
    bool found = false;
    // Classes are compared by pointer: walking the image by index must meet the very same class
    // object that the lookup by name returned.
    for (int32_t i = 0; i < count; ++i)
        found = found || ScriptingImageGetClass(image, i) == TestClass("Square");
    EXPECT_TRUE(found);
    // In .NET metadata the first type of a module is the pseudo class <Module>, so code that walks
    // an image meets it at index 0 before the real classes.
    EXPECT_STREQ("<Module>", ScriptingClassGetName(ScriptingImageGetClass(image, 0)));
}

// ---- Method lookup ----------------------------------------------------------------------------

TEST(ScriptingMethodLookup, AnyCountFindsInheritedMethodButNotWithFlag8)
{
    ScriptingClassPtr derived = TestClass("Derived");
    // A count of -1 accepts any number of parameters. The search goes on into base classes, so the
    // method found may belong to another class than the one asked.
    ScriptingMethodPtr inherited = ScriptingClassFindMethod(derived, "Inherited", -1);
    ASSERT_NE(nullptr, inherited);
    EXPECT_EQ(TestClass("Base"), ScriptingMethodGetDeclaringClass(inherited));
    EXPECT_EQ(nullptr, ScriptingClassFindMethodFiltered(derived, "Inherited", -1, kScriptingMethodNoBaseClasses));
    // Names are matched with case: "inherited" does not find "Inherited".
    EXPECT_EQ(nullptr, ScriptingClassFindMethod(derived, "inherited", -1));
    // An override is found on the derived class itself.
    EXPECT_EQ(derived, ScriptingMethodGetDeclaringClass(ScriptingClassFindMethodFiltered(derived, "Virtual", -1, kScriptingMethodNoBaseClasses)));
}

TEST(ScriptingMethodLookup, FlagsSelectStaticInstanceAndParameterless)
{
    ScriptingClassPtr derived = TestClass("Derived");
    const struct
    {
        // The rows describe one name, "Mixed", with two overloads: a static one without parameters
        // and an instance one with a single parameter.
        int32_t flags;
        int32_t count;
        int32_t expectedParameters; // -1: no method
    } cases[] = {
        {0, -1, 0},
        {kScriptingMethodStaticOnly, -1, 0},
        {kScriptingMethodInstanceOnly, -1, 1},
        {kScriptingMethodNoParameters, -1, 0},
        {kScriptingMethodInstanceOnly | kScriptingMethodNoParameters, -1, -1},
        {kScriptingMethodStaticOnly | kScriptingMethodInstanceOnly, -1, -1},
        {kScriptingMethodStaticOnly | kScriptingMethodInstanceOnly, 0, -1},
        {0, 1, 1},
        {kScriptingMethodStaticOnly, 1, -1},
    };
    // Flags and count must all hold at once. Instance-only with no-parameters finds nothing since
    // the instance overload takes one parameter, and static-only together with instance-only
    // excludes every method, whatever the count.
    for (const auto& c : cases)
    {
        ScriptingMethodPtr method = ScriptingClassFindMethodFiltered(derived, "Mixed", c.count, c.flags);
        if (c.expectedParameters < 0)
        {
            EXPECT_EQ(nullptr, method) << c.flags << " " << c.count;
            continue;
        }
        ASSERT_NE(nullptr, method) << c.flags << " " << c.count;
        EXPECT_EQ(c.expectedParameters, ScriptingMethodGetParamCount(method));
        // The parameter count also tells which overload came back, so one-parameter answers must
        // be instance methods and the parameterless ones static.
        EXPECT_EQ(c.expectedParameters == 1, ScriptingMethodIsInstance(method));
    }
}

TEST(ScriptingMethodLookup, ParameterTypesAndCountsChooseOverloads)
{
    ScriptingClassPtr derived = TestClass("Derived");
    ScriptingTypePtr single = CorlibType("Single");
    ScriptingTypePtr int32 = CorlibType("Int32");
    // The last argument points to the wanted parameter types, as many as the count says; for one
    // parameter, the address of a single variable serves as the array. The count alone could not
    // tell the float overload from the int one.
    ScriptingMethodPtr byFloat = ScriptingClassFindMethodFiltered(derived, "Overloaded", 1, 0, &single);
    ScriptingMethodPtr byInt = ScriptingClassFindMethodFiltered(derived, "Overloaded", 1, 0, &int32);
    ASSERT_NE(nullptr, byFloat);
    ASSERT_NE(nullptr, byInt);
    EXPECT_NE(byFloat, byInt);
    EXPECT_EQ(ScriptingGetCorlibClass("System", "Single"), ScriptingClassFromType(ScriptingMethodGetParamType(byFloat, 0)));
    EXPECT_EQ(2, ScriptingMethodGetParamCount(ScriptingClassFindMethod(derived, "Overloaded", 2)));
    EXPECT_EQ(nullptr, ScriptingClassFindMethod(derived, "Overloaded", 3));
    // The only parameter has index 0; an index past the end gives null instead of reading beyond
    // the signature.
    EXPECT_EQ(nullptr, ScriptingMethodGetParamType(byFloat, 1));
}

TEST(ScriptingMethodLookup, GenericMethodDefinitionsAreSkipped)
{
    // Pick<T> comes first in the class; the lookup must answer the non-generic Pick(int).
    ScriptingMethodPtr pick = ScriptingClassFindMethod(TestClass("Derived"), "Pick", 1);
    ASSERT_NE(nullptr, pick);
    // Had the generic definition been returned, this type would be its parameter T and not Int32.
    EXPECT_EQ(ScriptingGetCorlibClass("System", "Int32"), ScriptingClassFromType(ScriptingMethodGetParamType(pick, 0)));
}

TEST(ScriptingMethodLookup, IterationVisitsEveryOwnMethod)
{
    ScriptingClassPtr base = TestClass("Base");
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    ScriptingClassGetMethods(base, methods);
    std::vector<std::string> iterated;
    // The iterator must start as null. The call keeps its position in it and returns null after
    // the last method, which ends the loop.
    void* iterator = nullptr;
    while (ScriptingMethodPtr method = ScriptingClassIterateMethods(base, &iterator))
        iterated.push_back(ScriptingMethodGetName(method));
    // Both ways of listing must agree in number; the names then fix the order, with the
    // constructor included.
    ASSERT_EQ(methods.size(), iterated.size());
    EXPECT_EQ((std::vector<std::string>{".ctor", "Inherited", "StaticOnBase", "Virtual"}), iterated);
}

TEST(ScriptingMethodLookup, ReturnTypesAndOutParameters)
{
    ScriptingMethodPtr split = TestMethod("Fields", "Split");
    ASSERT_NE(nullptr, split);
    // 0x01 is the metadata code for void.
    EXPECT_EQ(0x01, ScriptingTypeGetTypeCode(ScriptingMethodGetReturnType(split)));
    EXPECT_FALSE(ScriptingTypeIsByRef(ScriptingMethodGetParamType(split, 0)));
    EXPECT_TRUE(ScriptingTypeIsByRef(ScriptingMethodGetParamType(split, 1)));
    EXPECT_TRUE(ScriptingTypeIsByRef(ScriptingMethodGetParamType(split, 2)));
    EXPECT_FALSE(ScriptingTypeIsOutParameter(split, 0));
    EXPECT_TRUE(ScriptingTypeIsOutParameter(split, 1));
    // Parameter 2 is passed by reference as well but is not marked as out, so being by-ref alone
    // must not be taken for an out parameter.
    EXPECT_FALSE(ScriptingTypeIsOutParameter(split, 2));
    EXPECT_FALSE(ScriptingTypeIsOutParameter(split, 3));
    // The name is handed over to the caller, who gives it back with ScriptingFree. A by-ref type
    // is written with a trailing '&'.
    char* name = ScriptingTypeGetName(ScriptingMethodGetParamType(split, 1));
    EXPECT_STREQ("System.String&", name);
    ScriptingFree(name);
}

// ---- Fields -------------------------------------------------------------------------------------

TEST(ScriptingFields, OffsetsFlagsAndTypes)
{
    ScriptingClassPtr fields = TestClass("Fields");
    // The mask keeps the three access bits and the static bit of the metadata field attributes:
    // 0x16 is public (6) plus static (0x10).
    EXPECT_EQ(0x16u, ScriptingFieldGetFlags(ScriptingClassGetField(fields, "s_Static")) & 0x17u);
    // Here 0x81 is private (1) plus the not-serialized bit (0x80).
    EXPECT_EQ(0x81u, ScriptingFieldGetFlags(ScriptingClassGetField(fields, "m_Private")) & 0x87u);
    EXPECT_EQ(fields, ScriptingFieldGetParent(ScriptingClassGetField(fields, "small")));
    EXPECT_EQ(0x0E, ScriptingTypeGetTypeCode(ScriptingFieldGetType(ScriptingClassGetField(fields, "text"))));
    // A value type's first field sits right after the header.
    EXPECT_EQ(16, ScriptingFieldGetOffset(ScriptingClassGetField(TestClass("Pair"), "first")));
    // The first field is four bytes long, so the second begins at 16 + 4 = 20. Offsets count the
    // header even for value types, which matters when raw, unboxed data is addressed.
    EXPECT_EQ(20, ScriptingFieldGetOffset(ScriptingClassGetField(TestClass("Pair"), "second")));

    ScriptingClassPtr fixedInts = TestClass("FixedInts");
    ScriptingFieldPtr buffer = ScriptingClassGetField(fixedInts, "values");
    ASSERT_NE(nullptr, buffer);
    // The attribute query takes the field together with the class that declares it. The second
    // query, on an ordinary string field, shows that the answer is not simply true for any field.
    EXPECT_TRUE(ScriptingFieldHasAttribute(buffer, fixedInts, GetCommonScriptingClasses().fixedBufferAttribute));
    EXPECT_FALSE(ScriptingFieldHasAttribute(ScriptingClassGetField(fields, "text"), fields, GetCommonScriptingClasses().fixedBufferAttribute));
}

TEST(ScriptingFields, EngineObjectKeepsNativePointerAtSixteen)
{
    ScriptingClassPtr engineObject = LookupScriptingClass("VuzadEngine.CoreModule.dll", "VuzadEngine", "Object");
    ASSERT_NE(nullptr, engineObject);
    // The position is fixed at 16, directly behind the object header; a field declared ahead of it
    // would move the pointer.
    EXPECT_EQ(16, ScriptingFieldGetOffset(ScriptingClassGetField(engineObject, "m_CachedPtr")));
}

// ---- Objects and arrays -----------------------------------------------------------------------

TEST(ScriptingObjects, NewRunsNoConstructorAndNewAndConstructDoes)
{
    ScriptingClassPtr calls = TestClass("Calls");
    ScriptingFieldPtr counter = ScriptingClassGetField(calls, "counter");
    ScriptingObjectPtr raw = ScriptingObjectNew(calls);
    ASSERT_NE(nullptr, raw);
    // Reads the field directly from the object's memory. A plain allocation is zeroed and runs no
    // constructor, so the counter is 0 here and 5 only after construction.
    EXPECT_EQ(0, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(raw) + ScriptingFieldGetOffset(counter)));
    // The slot is filled with something that is not null on purpose: a successful construction
    // must clear it, so callers need not reset it beforehand.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(raw);
    ScriptingObjectPtr constructed = ScriptingObjectNewAndConstruct(calls, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(5, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(constructed) + ScriptingFieldGetOffset(counter)));
    EXPECT_EQ(calls, ScriptingObjectGetClass(constructed));
    // The IfClass variant accepts a missing class and answers null.
    EXPECT_EQ(nullptr, ScriptingObjectNewIfClass(nullptr));
    EXPECT_NE(nullptr, ScriptingObjectNewIfClass(calls));
}

TEST(ScriptingObjects, ThrowingConstructorLandsInSlot)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(TestClass("ThrowingConstructor"), &exception);
    // The object is returned although its constructor threw. Success is told by the exception slot
    // and not by the returned pointer.
    EXPECT_NE(nullptr, object);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("InvalidOperationException", ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))));
}

TEST(ScriptingObjects, ClassWithThrowingStaticConstructorIsCreatedWithoutRunningIt)
{
    // Allocation alone must not trigger the static constructor, or this call would meet its
    // exception.
    EXPECT_NE(nullptr, ScriptingObjectNew(TestClass("ThrowingStaticConstructor")));
}

TEST(ScriptingObjects, UnboxAndVirtualMethods)
{
    int32_t value = 1234;
    ScriptingObjectPtr boxed = ScriptingValueBox(ScriptingGetCorlibClass("System", "Int32"), &value);
    EXPECT_EQ(1234, *static_cast<int32_t*>(ScriptingObjectUnbox(boxed)));
    // Unboxing copies nothing: it returns the address of the value inside the box, 16 bytes in, so
    // the pointer is only good while the box lives.
    EXPECT_EQ(reinterpret_cast<char*>(boxed) + 16, ScriptingObjectUnbox(boxed));

    ScriptingObjectPtr derived = ScriptingObjectNew(TestClass("Derived"));
    // Starts from the method as Base declares it; resolving it against a Derived instance must
    // give the override, as a virtual call would.
    ScriptingMethodPtr baseVirtual = ScriptingClassFindMethod(TestClass("Base"), "Virtual", 0);
    ScriptingMethodPtr resolved = ScriptingObjectGetVirtualMethod(derived, baseVirtual);
    EXPECT_EQ(TestClass("Derived"), ScriptingMethodGetDeclaringClass(resolved));
}

TEST(ScriptingObjects, CachedPointerAndInstanceID)
{
    // Stands in for a native object by copying only the start of its layout: a vtable pointer,
    // then the instance ID. Its vtable is null, so nothing here may make a virtual call on it.
    struct FakeNativeObject
    {
        void* vtable;
        int32_t instanceID;
    } native{nullptr, -42};
    ScriptingObjectPtr wrapper = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    // A wrapper that was allocated but never bound has a null native pointer, and its instance ID
    // reads as 0.
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(wrapper));
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(wrapper));
    *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + 16) = &native;
    EXPECT_EQ(&native, ScriptingObjectGetCachedPtr<FakeNativeObject>(wrapper));
    // The ID is read through the cached pointer from native memory, so it appears as soon as the
    // pointer is set, without any field on the managed side.
    EXPECT_EQ(-42, ScriptingObjectGetInstanceID(wrapper));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(nullptr));
    EXPECT_EQ(0, ScriptingObjectGetInstanceID(nullptr));
}

TEST(ScriptingArrays, LengthsAddressesAndReferenceElements)
{
    EXPECT_EQ(0, ScriptingArrayGetLength(nullptr));
    ScriptingArrayPtr numbers = ScriptingArrayNew(ScriptingGetCorlibClass("System", "Int32"), 4, 5);
    EXPECT_EQ(5, ScriptingArrayGetLength(numbers));
    // Elements begin after a 32-byte array header, so element 3 of four-byte ints lies at 32 + 3 *
    // 4 = 44.
    EXPECT_EQ(reinterpret_cast<char*>(numbers) + 32 + 3 * 4, ScriptingArrayElementAddress(numbers, 3, 4));

    ScriptingArrayPtr objects = ScriptingArrayNew(ScriptingGetCorlibClass("System", "Object"), 8, 3);
    ScriptingStringPtr text = ScriptingStringNew("element");
    ScriptingArraySetObjectElement(objects, 2, reinterpret_cast<ScriptingObjectPtr>(text));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(text), *ScriptingArrayObjectSlot(objects, 2));
    // Slots that were not written stay null, since new arrays are zeroed.
    EXPECT_EQ(nullptr, *ScriptingArrayObjectSlot(objects, 0));

    // Passes the array to managed code and gets its length back, which shows that both sides agree
    // on the layout.
    ScriptingInvocation count(TestMethod("Calls", "Count"));
    count.AddArray(numbers);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(5, count.InvokeInt(&exception));
}

// ---- Custom attributes --------------------------------------------------------------------------

TEST(ScriptingAttributes, ClassAndMethodAttributesAreFoundAndConstructed)
{
    ScriptingClassPtr mark = TestClass("MarkAttribute");
    ScriptingClassPtr marked = TestClass("Marked");
    EXPECT_TRUE(ScriptingClassHasAttribute(marked, mark));
    EXPECT_FALSE(ScriptingClassHasAttribute(TestClass("Square"), mark));
    EXPECT_TRUE(ScriptingMethodHasAttribute(ScriptingClassFindMethod(marked, "MarkedMethod"), mark));
    EXPECT_FALSE(ScriptingMethodHasAttribute(ScriptingClassFindMethod(marked, "PlainMethod"), mark));
    // A class without attributes yields no info at all, so callers must test for null before they
    // query or free it.
    EXPECT_EQ(nullptr, ScriptingCustomAttrsFromClass(TestClass("Square")));

    // One info answers several queries and is owned by the caller until ScriptingCustomAttrsFree.
    // The attribute objects are built on request, which is why a constructor can run and fail
    // here.
    ScriptingCustomAttrInfo* info = ScriptingCustomAttrsFromClass(marked);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(ScriptingCustomAttrsHasAttribute(info, mark));
    ScriptingObjectPtr attribute = ScriptingCustomAttrsGetAttribute(info, mark);
    ASSERT_NE(nullptr, attribute);
    // The value 7 on the class and 8 on the method below tell the two instances apart, so mixing
    // up the sources would show.
    EXPECT_EQ(7, *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(attribute) + ScriptingFieldGetOffset(ScriptingClassGetField(mark, "value"))));
    EXPECT_EQ(1, ScriptingArrayGetLength(ScriptingCustomAttrsConstruct(info)));
    // Asking for an attribute that the class does not carry gives null.
    EXPECT_EQ(nullptr, ScriptingCustomAttrsGetAttribute(info, TestClass("ThrowingAttribute")));
    ScriptingCustomAttrsFree(info);

    ScriptingCustomAttrInfo* methodInfo = ScriptingCustomAttrsFromMethod(ScriptingClassFindMethod(marked, "MarkedMethod"));
    ASSERT_NE(nullptr, methodInfo);
    ScriptingObjectPtr methodAttribute = ScriptingCustomAttrsGetAttribute(methodInfo, mark);
    ASSERT_NE(nullptr, methodAttribute);
    EXPECT_EQ(8,
              *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(methodAttribute) + ScriptingFieldGetOffset(ScriptingClassGetField(mark, "value"))));
    ScriptingCustomAttrsFree(methodInfo);
}

TEST(ScriptingAttributes, ThrowingAttributeConstructorIsReportedNotFatal)
{
    ScriptingCustomAttrInfo* info = ScriptingCustomAttrsFromClass(TestClass("MarkedWithThrowing"));
    ASSERT_NE(nullptr, info);
    // Two calls below each run the throwing constructor, and each reports it once, hence two
    // entries. The exception does not travel to the caller, who sees only null.
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, ScriptingCustomAttrsGetAttribute(info, TestClass("ThrowingAttribute")));
    // One failing constructor makes the whole array null.
    EXPECT_EQ(nullptr, ScriptingCustomAttrsConstruct(info));
    EXPECT_EQ(2u, capture.GetEntries().size());
    ScriptingCustomAttrsFree(info);
}

// ---- Handles and collection ---------------------------------------------------------------------

TEST(ScriptingHandles, NullObjectLeavesNoHandle)
{
    ManagedGCHandle handle;
    handle.Acquire(nullptr, kGCHandleWeak);
    // Nothing is allocated for a null object, yet the requested kind is remembered until Release
    // sets it back to none. The kind alone therefore does not prove that a handle exists.
    EXPECT_EQ(ManagedGCHandle::kEmpty, handle.m_Handle);
    EXPECT_EQ(kGCHandleWeak, handle.m_Kind);
    EXPECT_EQ(nullptr, handle.Resolve());
    handle.Release();
    EXPECT_EQ(kGCHandleNone, handle.m_Kind);
}

TEST(ScriptingHandles, StrongHandleKeepsAndPinsItsObject)
{
    ManagedGCHandle handle;
    handle.AcquireStrong(ScriptingObjectNew(TestClass("Holder")));
    // A strong handle also keeps the raw object pointer, which can be used without asking the
    // runtime because the object is pinned.
    ScriptingObjectPtr object = handle.m_Object;
    ASSERT_NE(nullptr, object);
    ScriptingGCCollect();
    ScriptingGCCollect();
    // Pinned: the kept pointer is still the runtime's target.
    EXPECT_EQ(object, handle.Resolve());
    EXPECT_EQ(object, ManagedGCHandleGetTarget(static_cast<uint32_t>(handle.m_Handle)));
    handle.Release();
    EXPECT_EQ(ManagedGCHandle::kEmpty, handle.m_Handle);
    // Release empties the handle but leaves the pointer as it was, so m_Object must not be used to
    // tell whether the object is still held.
    EXPECT_EQ(object, handle.m_Object);
}

TEST(ScriptingHandles, WeakTargetReadsNullAfterCollection)
{
    // Made on a thread that ends, so that no native stack or register still holds the object.
    ManagedGCHandle handle;
    // The join comes before the collection, so the thread and its stack are gone by then. The
    // scope covers the managed allocation on this new thread.
    std::thread([&handle] {
        ManagedThreadScope scope;
        handle.Acquire(ScriptingObjectNew(TestClass("Holder")), kGCHandleWeak);
    }).join();
    // A weak handle stores no raw pointer, since it would dangle after a collection; Resolve has
    // to ask the runtime each time.
    EXPECT_EQ(nullptr, handle.m_Object);
    EXPECT_NE(ManagedGCHandle::kEmpty, handle.m_Handle);
    ScriptingGCCollect();
    EXPECT_EQ(nullptr, handle.Resolve());
    handle.Release();
}

TEST(ScriptingHandles, GetOrCreateObjectForHandle)
{
    EXPECT_EQ(nullptr, ScriptingGetOrCreateObjectForHandle(nullptr, TestClass("EngineObjectSubclass")));
    // The record serves both as the native object that the wrapper points to and as the place
    // where the handle to that wrapper is kept.
    ManagedGCHandle record;
    ScriptingObjectPtr first = ScriptingGetOrCreateObjectForHandle(&record, TestClass("EngineObjectSubclass"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&record, ScriptingObjectGetCachedPtr<ManagedGCHandle>(first));
    EXPECT_EQ(kGCHandleStrong, record.m_Kind);
    // While the handle is held, a second request returns the same object instead of making
    // another.
    EXPECT_EQ(first, ScriptingGetOrCreateObjectForHandle(&record, TestClass("EngineObjectSubclass")));
    record.Release();
    ScriptingObjectPtr second = ScriptingGetOrCreateObjectForHandle(&record, TestClass("EngineObjectSubclass"));
    // After the release a wrapper is created afresh. Only non-null is checked, because the new
    // object might lie at the old address.
    EXPECT_NE(nullptr, second);
    record.Release();
}

TEST(ScriptingCollection, CollectorIsNotIncremental)
{
    EXPECT_FALSE(ScriptingGCIsIncremental());
    // The time slice is stored and read back, but it does not make the collector incremental: the
    // calls below report no work left, whatever their budget.
    ScriptingGCSetMaxTimeSlice(123);
    EXPECT_FALSE(ScriptingGCCollectIncremental(1000000));
    EXPECT_FALSE(ScriptingGCCollectIncremental(0));
    EXPECT_EQ(123, ScriptingGCGetMaxTimeSlice());
    EXPECT_FALSE(ScriptingGCCollectALittle());
    EXPECT_EQ(0, ScriptingGCFinalizePending());
}

namespace
{
// Collects what one walk delivers: the objects, the number of batches, and how often the world was
// stopped and restarted.
struct LivenessReport
{
    std::vector<ScriptingObjectPtr> objects;
    int batches = 0;
    int stopped = 0;
    int started = 0;
    bool stoppedDuringReport = false;
};

// The stop and start callbacks take no user data, so they find the report through this pointer. It
// must be set before a walk begins and stay valid until the walk has ended.
LivenessReport* s_Report = nullptr;

void CollectLive(ScriptingObjectPtr* objects, int32_t count, void* userData)
{
    LivenessReport& report = *static_cast<LivenessReport*>(userData);
    // Copies the pointers out of the batch, so the report does not depend on the walk's own buffer
    // after the callback returns.
    report.objects.insert(report.objects.end(), objects, objects + count);
    ++report.batches;
    // True when the batch came between the one stop and its restart. Each batch sets it anew, so
    // it speaks for the latest one.
    report.stoppedDuringReport = report.stopped == 1 && report.started == 0;
}

void WorldStopped()
{
    ++s_Report->stopped;
}

void WorldStarted()
{
    ++s_Report->started;
}

// Links two Holder objects by storing into the field "held", whose address is the object's start
// plus the offset the runtime reports.
void SetHeld(ScriptingObjectPtr holder, ScriptingObjectPtr value)
{
    ScriptingFieldPtr held = ScriptingClassGetField(TestClass("Holder"), "held");
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(holder) + ScriptingFieldGetOffset(held)), value);
}
}

TEST(ScriptingLiveness, ReportsObjectsOfTheFilterReachableFromRootsAndStatics)
{
    ScriptingClassPtr holderClass = TestClass("Holder");
    ScriptingClassPtr engineObject = TestClass("EngineObjectSubclass");
    // Builds the chain root, middle, chained, plus one object held by a managed static and one
    // that nothing refers to. The strong handles keep all five alive and in place while their
    // addresses are compared; the walk does not take handles as roots, so "unreachable" must stay
    // out of the report.
    ManagedGCHandle chained, unreachable, fromStatic, root;
    root.AcquireStrong(ScriptingObjectNew(holderClass));
    ManagedGCHandle middle;
    middle.AcquireStrong(ScriptingObjectNew(holderClass));
    chained.AcquireStrong(ScriptingObjectNew(engineObject));
    unreachable.AcquireStrong(ScriptingObjectNew(engineObject));
    fromStatic.AcquireStrong(ScriptingObjectNew(engineObject));
    SetHeld(root.m_Object, middle.m_Object);
    SetHeld(middle.m_Object, chained.m_Object);
    ScriptingInvocation keep(TestMethod("Statics", "Keep"));
    keep.AddObject(fromStatic.m_Object);
    keep.Invoke(nullptr, false);

    LivenessReport report;
    s_Report = &report;
    // Only instances of the filter class are reported, so the two Holders are walked through but
    // not listed. The batch size of 1 forces a callback per object.
    ScriptingLivenessState* state = ScriptingLivenessBegin(engineObject, 1, CollectLive, &report, WorldStopped, WorldStarted);
    ScriptingLivenessFromRoot(state, root.m_Object);
    ScriptingLivenessFromStatics(state);
    EXPECT_TRUE(ScriptingLivenessEnd(state));
    s_Report = nullptr;

    EXPECT_EQ(1, report.stopped);
    EXPECT_EQ(1, report.started);
    EXPECT_TRUE(report.stoppedDuringReport);
    EXPECT_EQ(2, report.batches); // a batch holds one object
    std::vector<ScriptingObjectPtr> expected{chained.m_Object, fromStatic.m_Object};
    // The order of the report is not part of the contract, so both lists are sorted before they
    // are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(report.objects.begin(), report.objects.end());
    EXPECT_EQ(expected, report.objects);

    // Calling Keep with null drops the static reference, which would otherwise hold the object
    // after its handle is released.
    ScriptingInvocation clear(TestMethod("Statics", "Keep"));
    clear.AddObject(nullptr);
    clear.Invoke(nullptr, false);
    for (ManagedGCHandle* handle : {&chained, &unreachable, &fromStatic, &root, &middle})
        handle->Release();
}

// The root array (64 slots) refused at the start, or one of its doublings refused when a root
// more is fed: the walk ends as not whole, reports nothing and stops the world for nothing; a
// root fed after the refusal is not taken. The next walk is whole again.
class ScriptingLivenessRefused : public testing::TestWithParam<int32_t>
{
};

TEST_P(ScriptingLivenessRefused, EndsTheWalkAsNotWhole)
{
    const int32_t rootsBefore = GetParam();
    ScriptingClassPtr engineObject = TestClass("EngineObjectSubclass");
    ManagedGCHandle live;
    live.AcquireStrong(ScriptingObjectNew(engineObject));
    LivenessReport report;
    s_Report = &report;
    std::string refusals;
    ScriptingLivenessState* state = nullptr;
    // A negative parameter means that the very first array is refused, so Begin runs inside the
    // failing scope. What it returns is still handed to FromRoot and End, which have to cope with
    // it.
    if (rootsBefore < 0)
        refusals = WithFailingArrays(1, [&] {
            state = ScriptingLivenessBegin(engineObject, 8, CollectLive, &report, WorldStopped, WorldStarted);
            ScriptingLivenessFromRoot(state, live.m_Object);
            return std::string("refused");
        });
    else
    {
        state = ScriptingLivenessBegin(engineObject, 8, CollectLive, &report, WorldStopped, WorldStarted);
        // The same object is fed repeatedly, and each feed takes a slot. With 64 roots the first
        // array is exactly full, so it is the next root, fed under the refusal, that needs the
        // doubling.
        for (int32_t i = 0; i < rootsBefore; ++i)
            ScriptingLivenessFromRoot(state, live.m_Object);
        refusals = WithFailingArrays(1, [&] {
            ScriptingLivenessFromRoot(state, live.m_Object);
            return std::string("refused");
        });
        // Memory is available again here, but the walk has already lost a root. Taking this one
        // must not turn the result back into a whole one.
        ScriptingLivenessFromRoot(state, live.m_Object);
    }
    // Shows that the block given to WithFailingArrays really ran to its end.
    EXPECT_EQ("refused", refusals);
    EXPECT_FALSE(ScriptingLivenessEnd(state));
    EXPECT_EQ(0, report.stopped);
    EXPECT_EQ(0, report.batches);

    LivenessReport again;
    s_Report = &again;
    state = ScriptingLivenessBegin(engineObject, 8, CollectLive, &again, WorldStopped, WorldStarted);
    // Feeds one root more than before, so the doubling that was refused now takes place: 65 roots
    // for the parameter 64. For -1 it is a single root.
    for (int32_t i = 0; i <= std::max(rootsBefore, 0); ++i)
        ScriptingLivenessFromRoot(state, live.m_Object);
    EXPECT_TRUE(ScriptingLivenessEnd(state));
    s_Report = nullptr;
    // However often it was fed as a root, the object is reported once.
    EXPECT_EQ(std::vector<ScriptingObjectPtr>{live.m_Object}, again.objects);
    live.Release();
}

// -1: the first array; 64, 128, 256 roots: the doubling to 128, 256, 512 slots.
INSTANTIATE_TEST_SUITE_P(Arrays, ScriptingLivenessRefused, testing::Values(-1, 64, 128, 256), [](const testing::TestParamInfo<int32_t>& paramInfo) {
    // Test name suffixes may hold only letters, digits and underscores, so -1 cannot be printed as
    // it is and becomes "First"; 64 becomes "DoublingAfter64".
    return paramInfo.param < 0 ? std::string("First") : "DoublingAfter" + std::to_string(paramInfo.param);
});

// ---- Wrappers of native objects ----------------------------------------------------------------

namespace
{
// A registered native object for the wrappers to bind to, destroyed with the fixture (which
// releases its wrapper).
class ScriptingWrappers : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Native = Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use m_Native
        // without checking it.
        ASSERT_NE(nullptr, m_Native);
    }
    void TearDown() override { DestroySingleObject(m_Native); }

    Object* m_Native = nullptr;
};
}

TEST_F(ScriptingWrappers, NewAndAttachBindsBeforeTheConstructor)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNewAndAttach(TestClass("EngineObjectSubclass"), m_Native);
    ASSERT_NE(nullptr, wrapper);
    // The bond has two directions, and both are checked: the native object's handle leads to the
    // wrapper, and the wrapper's cached pointer leads back.
    EXPECT_EQ(wrapper, m_Native->GetManagedWrapper().Resolve());
    EXPECT_EQ(m_Native, ScriptingObjectGetCachedPtr<Object>(wrapper));
    // Lets the wrapper go, so that the same native object can take the next one; while a live
    // wrapper is bound, a new one would be turned away.
    m_Native->SetCachedScriptingObject(nullptr);

    // Again a slot that is not null, which a successful construction has to clear.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(wrapper);
    ScriptingClassPtr constructedClass = TestClass("ConstructedEngineObject");
    ScriptingObjectPtr constructed = ScriptingObjectNewAttachAndConstruct(constructedClass, m_Native, &exception);
    EXPECT_EQ(constructed, m_Native->GetManagedWrapper().Resolve());
    EXPECT_EQ(m_Native, ScriptingObjectGetCachedPtr<Object>(constructed));
    EXPECT_EQ(nullptr, exception);
    // The counter shows that the constructor ran in this variant, in addition to the binding
    // checked above.
    EXPECT_EQ(5,
              *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(constructed) +
                                          ScriptingFieldGetOffset(ScriptingClassGetField(constructedClass, "counter"))));
    m_Native->SetCachedScriptingObject(nullptr);

    // The slot is null again at this point, so a value in it can only come from this throwing
    // constructor.
    ScriptingObjectNewAttachAndConstruct(TestClass("ThrowingEngineObject"), m_Native, &exception);
    EXPECT_NE(nullptr, exception);
}

TEST_F(ScriptingWrappers, AttachKeepsTheLiveWrapperAndLeavesTheNewOneUnbound)
{
    ScriptingObjectPtr first = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    ScriptingObjectPtr second = ScriptingObjectNew(TestClass("EngineObjectSubclass"));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(first, AttachScriptingWrapper(m_Native, first));
    // The return value is the wrapper that is bound after the call, not necessarily the one passed
    // in. Callers must go on with the result, because the rejected object has no native pointer.
    EXPECT_EQ(first, AttachScriptingWrapper(m_Native, second));
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr<Object>(second));
    EXPECT_EQ(first, m_Native->GetManagedWrapper().Resolve());

    // Once the object has let its wrapper go, a new one binds.
    m_Native->SetCachedScriptingObject(nullptr);
    // Letting go also clears the old wrapper's native pointer, so managed code that still holds it
    // cannot reach the native object through it.
    EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr<Object>(first));
    EXPECT_EQ(second, AttachScriptingWrapper(m_Native, second));
    EXPECT_EQ(m_Native, ScriptingObjectGetCachedPtr<Object>(second));
    EXPECT_EQ(second, m_Native->GetManagedWrapper().Resolve());
}

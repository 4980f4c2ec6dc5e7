/*
 * Checks the defaults of GUIStyle and the three ways the serializer walks its fields: as binary
 * bytes, as a type tree and as references to remap. MakeStoredStyle supplies a style filled by
 * simple formulas, so a field that is skipped or stored in the wrong place changes a result. The
 * binary test reads values at fixed offsets and then makes a round trip, the type tree test pins
 * the field order, and the remapping test lets ShiftingFunctor record the references it is handed.
 * Many expected numbers come from those formulas, so a change there means changing the checks too.
 */
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"

using namespace serialize_test;

namespace
{
// Every field set to a value other than its default.
GUIStyle MakeStoredStyle(const char* name)
{
    GUIStyle style;
    style.m_Name = name;
    // The index goes into both the reference and the red channel, so swapped states can be told
    // apart: state 1, the hover state, gets reference 101 and red 0.1.
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        style.GetState(i).m_Background = PPtr<Texture2D>(100 + i);
        style.GetState(i).m_TextColor = ColorRGBAf(0.1f * i, 0.5f, 0.25f, 0.75f);
    }
    // The four offsets get different numbers: the padding has index 2 and becomes {3, 4, -5, 20},
    // the overflow has index 3 and becomes {4, 5, -6, 30}. The negative member shows that signs
    // survive storage.
    RectOffset* offsets[4] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    for (int i = 0; i < 4; ++i)
        *offsets[i] = RectOffset{i + 1, i + 2, -(i + 3), i * 10};
    style.m_Font = PPtr<Font>(77);
    style.m_FontSize = 14;
    style.m_FontStyle = 2;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_TextClipping = 1;
    style.m_ImagePosition = 3;
    style.m_ContentOffset = Vector2f(1.5f, -2.5f);
    style.m_FixedWidth = 120.0f;
    style.m_FixedHeight = 30.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

// Records every reference visited and moves it by 1000.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        visited.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> visited;
};

// Copies the value out with memcpy, so the offset needs no alignment. Nothing checks the range:
// offset + sizeof(T) must not pass the end of bytes.
template<typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
}

TEST(GUIStyle, ADefaultStyleHasAnEmptyNameBlackTextRichTextAndWidthStretching)
{
    const GUIStyle style;
    EXPECT_TRUE(style.m_Name.empty());
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_TRUE(style.GetState(i).m_Background.IsNull()) << i;
        const ColorRGBAf& color = style.GetState(i).m_TextColor;
        // Comparing the channels as vectors prints all four when one differs; the expected colour
        // is black with full alpha.
        EXPECT_EQ((std::vector<float>{0, 0, 0, 1}), (std::vector<float>{color.r, color.g, color.b, color.a})) << i;
    }
    for (const RectOffset* offset : {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow})
        EXPECT_EQ(RectOffset{}, *offset);
    EXPECT_TRUE(style.m_Font.IsNull());
    // The OR of the ints is 0 exactly when each of them is 0, so one check covers five fields.
    EXPECT_EQ(0, style.m_FontSize | style.m_FontStyle | style.m_Alignment | style.m_TextClipping | style.m_ImagePosition);
    EXPECT_FALSE(style.m_WordWrap);
    EXPECT_TRUE(style.m_RichText);
    EXPECT_EQ(0.0f, style.m_ContentOffset.x);
    EXPECT_EQ(0.0f, style.m_ContentOffset.y);
    EXPECT_EQ(0.0f, style.m_FixedWidth);
    EXPECT_EQ(0.0f, style.m_FixedHeight);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_FALSE(style.m_StretchHeight);
}

// The stored form: the name padded to 4, eight states of a reference and a colour, four offsets,
// the font, the ints and flags of the text, padded, then layout values, padded.
TEST(GUIStyle, TheBinaryFormTakes348BytesPlusThePaddedNameAndReadsBack)
{
    struct Case
    {
        const char* name;
        size_t size;
    };
    // The name's bytes round up to a multiple of 4: "a" adds 4 to the 348, "abcd" also adds 4 with
    // no padding, and "button" takes 6 bytes padded to 8, giving 356.
    for (const Case& c : {Case{"", 348}, Case{"a", 352}, Case{"abcd", 352}, Case{"button", 356}})
    {
        GUIStyle source = MakeStoredStyle(c.name);
        const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "m_Style"); });
        // An assertion, because the fixed offsets below would read past the end of a shorter
        // buffer.
        ASSERT_EQ(c.size, bytes.size()) << c.name;
        // Where the first state begins: 4 bytes of name length plus the padded name. For "button"
        // that is 356 - 344 = 12. The later offsets count from here, which makes them the same for
        // every name.
        const size_t states = c.size - 344;
        EXPECT_EQ(int32_t(strlen(c.name)), At<int32_t>(bytes, 0));
        // A state takes 28 bytes, 12 for the reference and 16 for the colour, so the second state
        // starts at 28 and its alpha lies 12 + 12 bytes further on.
        EXPECT_EQ(101, At<int32_t>(bytes, states + 28)) << "m_Hover's background";
        EXPECT_EQ(0.75f, At<float>(bytes, states + 28 + 12 + 12)) << "m_Hover's text alpha";
        // The eight states end at 224; the padding is the third offset of 16 bytes, hence + 32,
        // and its top is the third int, hence + 8.
        EXPECT_EQ(-5, At<int32_t>(bytes, states + 224 + 32 + 8)) << "m_Padding.m_Top";
        EXPECT_EQ(77, At<int32_t>(bytes, states + 288));
        EXPECT_EQ(14, At<int32_t>(bytes, states + 300));
        // Word wrap is 1 and rich text 0, followed by two padding bytes that bring the next int to
        // 316.
        EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0}), std::vector<uint8_t>(bytes.begin() + states + 312, bytes.begin() + states + 316));
        EXPECT_EQ(1, At<int32_t>(bytes, states + 316));
        EXPECT_EQ(-2.5f, At<float>(bytes, states + 328));
        EXPECT_EQ((std::vector<uint8_t>{0, 1, 0, 0}), std::vector<uint8_t>(bytes.end() - 4, bytes.end()));

        GUIStyle target;
        // Starts as true so that the check below passes only if the read itself sets it to false.
        bool outOfBounds = true;
        EXPECT_EQ(bytes.size(),
                  ReadBytes(
                      bytes, [&](BinaryReadTransfer& t) { t.Transfer(target, "m_Style"); }, kNoTransferInstructionFlags, &outOfBounds));
        EXPECT_FALSE(outOfBounds);
        EXPECT_EQ(c.name, std::string(target.m_Name.c_str()));
        EXPECT_EQ(106, target.m_OnActive.m_Background.GetInstanceID());
        EXPECT_EQ(RectOffset({4, 5, -6, 30}), target.m_Overflow);
        EXPECT_TRUE(target.m_StretchHeight);
        EXPECT_FALSE(target.m_StretchWidth);
        // Writing the read style again must give identical bytes, which covers the fields not
        // checked one by one above.
        EXPECT_EQ(bytes, WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(target, "m_Style"); })) << c.name;
    }
}

TEST(GUIStyle, TheTypeTreeNamesTheFieldsInStoredOrder)
{
    GUIStyle style;
    TypeTree tree;
    Generate(tree, style);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.emplace_back(child.Name());
    // The order matters as much as the names: it has to match the order in which the binary form
    // stores the fields.
    EXPECT_EQ((std::vector<std::string>{"m_Name",         "m_Normal",       "m_Hover",         "m_Active",        "m_Focused",    "m_OnNormal",
                                        "m_OnHover",      "m_OnActive",     "m_OnFocused",     "m_Border",        "m_Margin",     "m_Padding",
                                        "m_Overflow",     "m_Font",         "m_FontSize",      "m_FontStyle",     "m_Alignment",  "m_WordWrap",
                                        "m_RichText",     "m_TextClipping", "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight",
                                        "m_StretchWidth", "m_StretchHeight"}),
              names);
    EXPECT_STREQ("GUIStyleState", Find(tree, {"m_Focused"}).Type());
    EXPECT_STREQ("PPtr<Texture2D>", Find(tree, {"m_Focused", "m_Background"}).Type());
    EXPECT_STREQ("RectOffset", Find(tree, {"m_Margin"}).Type());
    EXPECT_STREQ("m_Bottom", Find(tree, {"m_Margin"}).Children().Last().Name());
    EXPECT_STREQ("PPtr<Font>", Find(tree, {"m_Font"}).Type());
}

TEST(GUIStyle, RemappingVisitsTheEightBackgroundsAndTheFont)
{
    GUIStyle style = MakeStoredStyle("remapped");
    ShiftingFunctor functor;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(style, "m_Style");
    // MakeStoredStyle numbers the backgrounds 100 to 107 in state order and the font 77, so the
    // list proves the count and the order of the visits.
    EXPECT_EQ((std::vector<InstanceID>{100, 101, 102, 103, 104, 105, 106, 107, 77}), functor.visited);
    EXPECT_EQ(1103, style.m_Focused.m_Background.GetInstanceID());
    EXPECT_EQ(1077, style.m_Font.GetInstanceID());
    // A plain int is no reference and must come through unchanged.
    EXPECT_EQ(14, style.m_FontSize);
}

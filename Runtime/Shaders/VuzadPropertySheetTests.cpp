/*
 * Exercises the saved property block by writing it to bytes, reading it back in binary and
 * tolerantly, and merging it with live shader sheets. Helpers build the inputs: Id turns names
 * into map keys, OldSheet produces the version 2 layout, and Write and StoredFloatNames expose the
 * binary form for inspection. SameMaps then decides whether two blocks hold equal values. Some
 * reads go into blocks that already hold a stale entry, which shows that loading replaces the
 * contents instead of adding to them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheetTransfer.h"

namespace
{
int32_t Id(const char* name)
{
    return FastPropertyName(name).index;
}

// The stored shape of version 2: each entry keyed by a record holding the name.
struct OldName
{
    // The tolerant reader picks the old key form by comparing the stored type with this exact
    // text; another name would send it down the string path.
    static constexpr const char* kSerializedTypeName = "FastPropertyName";
    core::string name;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};
// Orders by text as the stored form demands; names that compare equal keep their insertion order
// inside a multimap.
struct OldNameLess
{
    bool operator()(const OldName& a, const OldName& b) const { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; }
};
// Has the root type name and field names of the real block but a different key type. Multimaps let
// one name be stored twice, which the block's own maps cannot express.
struct OldSheet
{
    static constexpr const char* kSerializedTypeName = "VuzadPropertySheet";
    std::multimap<OldName, VuzadTexEnv, OldNameLess> m_TexEnvs;
    std::multimap<OldName, float, OldNameLess> m_Floats;
    std::multimap<OldName, ColorRGBAf, OldNameLess> m_Colors;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

OldName Old(const char* name)
{
    return OldName{core::string(name)};
}

std::vector<uint8_t> Write(VuzadPropertySheet& sheet)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(sheet, "Base"); });
}

// The float names in stored order: each name follows its 4-byte length.
std::vector<std::string> StoredFloatNames(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> names;
    size_t at = 8; // empty texture and colour maps are counts only; floats follow the texture count
    int32_t count;
    // Bytes 0 to 3 hold the texture count, which must be zero for these fixed offsets to hold; the
    // float count follows at byte 4.
    std::memcpy(&count, bytes.data() + 4, 4);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t length;
        std::memcpy(&length, bytes.data() + at, 4);
        names.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), size_t(length));
        // Skips the length, the text padded to a multiple of four, and the 4-byte float. The 19
        // characters of "_SavedOrderMetallic" take 20 bytes, so the step is 28.
        at += 4 + ((size_t(length) + 3) & ~size_t(3)) + 4;
    }
    return names;
}

// Equal sizes plus a match in b for each entry of a prove equality, since map keys are unique; no
// second pass from b to a is needed.
bool SameMaps(const VuzadPropertySheet& a, const VuzadPropertySheet& b)
{
    if (a.m_Floats != b.m_Floats || a.m_TexEnvs.size() != b.m_TexEnvs.size() || a.m_Colors.size() != b.m_Colors.size())
        return false;
    for (const auto& [name, env] : a.m_TexEnvs)
    {
        auto other = b.m_TexEnvs.find(name);
        if (other == b.m_TexEnvs.end() || !(env.m_Texture == other->second.m_Texture) || env.m_Scale.x != other->second.m_Scale.x ||
            env.m_Scale.y != other->second.m_Scale.y || env.m_Offset.x != other->second.m_Offset.x || env.m_Offset.y != other->second.m_Offset.y)
            return false;
    }
    for (const auto& [name, color] : a.m_Colors)
    {
        auto other = b.m_Colors.find(name);
        // Compares bits and not numbers, so a colour that came back as -0.0 instead of 0.0 would
        // count as changed.
        if (other == b.m_Colors.end() || std::memcmp(&color, &other->second, sizeof(color)) != 0)
            return false;
    }
    return true;
}
}

TEST(VuzadPropertySheet, FloatsAreWrittenInNameOrderWhateverTheirIds)
{
    // Interned in this order, the identifiers sort opposite to the names.
    VuzadPropertySheet sheet;
    sheet.m_Floats[Id("_SavedOrderMetallic")] = 1;
    sheet.m_Floats[Id("_SavedOrderGlossiness")] = 2;
    sheet.m_Floats[Id("_SavedOrderBumpScale")] = 3;
    const std::vector<uint8_t> bytes = Write(sheet);
    EXPECT_EQ((std::vector<std::string>{"_SavedOrderBumpScale", "_SavedOrderGlossiness", "_SavedOrderMetallic"}), StoredFloatNames(bytes));

    VuzadPropertySheet read;
    // The stored colour map is empty, so this entry must vanish: reading clears each map before
    // filling it.
    read.m_Colors[Id("_Stale")] = ColorRGBAf(1, 1, 1, 1);
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    EXPECT_TRUE(SameMaps(sheet, read));
    EXPECT_EQ(bytes, Write(read));
}

TEST(VuzadPropertySheet, OldAndNewKeyFormsReadIntoEqualMaps)
{
    OldSheet old;
    VuzadTexEnv env;
    env.m_Texture.SetInstanceID(42);
    env.m_Scale = Vector2f(2, 3);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    old.m_TexEnvs.emplace(Old("_MainTex"), env);
    old.m_Floats.emplace(Old("_Glossiness"), 0.5f);
    // Equal keys stay in insertion order in a multimap, so 0.5 is stored ahead of 0.9 and must be
    // the value that survives.
    old.m_Floats.emplace(Old("_Glossiness"), 0.9f);
    old.m_Colors.emplace(Old("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    const serialize_test::StoredForm oldForm = serialize_test::Store(old);

    VuzadPropertySheet fromOld;
    serialize_test::ReadTolerantly(oldForm, fromOld);
    // Duplicate names: the first stored value wins.
    EXPECT_EQ(0.5f, fromOld.m_Floats[Id("_Glossiness")]);
    EXPECT_EQ(42, fromOld.m_TexEnvs[Id("_MainTex")].m_Texture.GetInstanceID());

    VuzadPropertySheet current = fromOld;
    VuzadPropertySheet fromNew;
    fromNew.m_Floats[Id("_Stale")] = 7;
    serialize_test::ReadTolerantly(serialize_test::Store(current), fromNew);
    EXPECT_TRUE(SameMaps(fromOld, fromNew));

    // The current tree keys entries by "string".
    const serialize_test::StoredForm newForm = serialize_test::Store(current);
    TypeTreeIterator first = serialize_test::Find(newForm.tree, {"m_Floats", "Array", "data", "first"});
    ASSERT_FALSE(first.IsNull());
    EXPECT_STREQ("string", first.Type());
    EXPECT_EQ(3, newForm.tree.Root().GetNode().m_Version);
}

TEST(VuzadPropertySheet, DuplicateNamesInBinaryDataKeepTheFirst)
{
    // Laid out by hand because a block cannot write a duplicate: texture count 0, float count 2,
    // two entries of 12 bytes, colour count 0, 36 bytes in all. "_Dup" is four characters long and
    // so needs no padding.
    std::vector<uint8_t> bytes;
    serialize_test::AppendInt32(bytes, 0);
    serialize_test::AppendInt32(bytes, 2);
    for (float value : {1.5f, 9.0f})
    {
        serialize_test::AppendInt32(bytes, 4);
        bytes.insert(bytes.end(), {'_', 'D', 'u', 'p'});
        uint32_t bits;
        // Copies the float's bit pattern, since a cast would turn 1.5 into the integer 1.
        std::memcpy(&bits, &value, 4);
        serialize_test::AppendInt32(bytes, int32_t(bits));
    }
    serialize_test::AppendInt32(bytes, 0);
    VuzadPropertySheet read;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(read, "Base"); });
    ASSERT_EQ(1u, read.m_Floats.size());
    EXPECT_EQ(1.5f, read.m_Floats[Id("_Dup")]);
}

TEST(VuzadPropertySheet, ShaderPropertiesJoinTheBlockAndOnlyDeclaredOnesAreApplied)
{
    ShaderPropertySheet shader;
    shader.SetFloat(Id("_Metallic"), 0, 0.25f);
    shader.SetVector(Id("_Color"), Vector4f(1, 0.5f, 0.25f, 1), 0);
    const TexturePropertyNames mainTex(Id("_MainTex"));
    shader.SetTextureScaleOffset(mainTex, 2, 3, 0.5f, 0.25f);
    shader.AddTextureProperty(TexturePropertyNames(Id("_BumpMap")), nullptr);

    VuzadPropertySheet block;
    // The block already holds 0.75 where the shader says 0.25, so the merge has to leave it;
    // "_Undeclared" has no counterpart in the shader.
    block.m_Floats[Id("_Metallic")] = 0.75f;
    block.m_Floats[Id("_Undeclared")] = 4.0f;
    EXPECT_TRUE(block.AddNewShaderProperties(shader));
    EXPECT_EQ(0.75f, block.m_Floats[Id("_Metallic")]);
    ASSERT_EQ(1u, block.m_Colors.size());
    EXPECT_EQ(0.5f, block.m_Colors[Id("_Color")].g);
    // Texture companions are no colours; a new texture takes its _ST as scale and offset.
    const VuzadTexEnv& saved = block.m_TexEnvs[Id("_MainTex")];
    EXPECT_TRUE(saved.m_Texture.IsNull());
    EXPECT_EQ(2.0f, saved.m_Scale.x);
    EXPECT_EQ(3.0f, saved.m_Scale.y);
    EXPECT_EQ(0.5f, saved.m_Offset.x);
    EXPECT_EQ(0.25f, saved.m_Offset.y);
    EXPECT_EQ(1.0f, block.m_TexEnvs[Id("_BumpMap")].m_Scale.x);
    // Everything is present after the first call, so a second one adds nothing and reports false.
    EXPECT_FALSE(block.AddNewShaderProperties(shader));

    ShaderPropertySheet target;
    target.CopyFrom(shader);
    block.m_TexEnvs[Id("_MainTex")].m_Scale = Vector2f(4, 5);
    // The target declares what the shader declares, so "_Metallic" is overwritten with 0.75 and
    // "_Undeclared" is not created: its lookup gives -1.
    block.AssignDefinedPropertiesTo(target);
    EXPECT_EQ(0.75f, target.GetFloatByIndex(target.FindPropertyIndex(Id("_Metallic"), kShaderPropertyFloat)));
    EXPECT_EQ(-1, target.FindPropertyIndex(Id("_Undeclared"), kShaderPropertyFloat));
    const ShaderTextureProperty texture = target.GetTextureByIndex(target.FindPropertyIndex(Id("_MainTex"), kShaderPropertyTexture));
    EXPECT_EQ(4.0f, target.GetScaleOffsetByIndex(texture.companions[ShaderTextureProperty::kScaleOffset]).x);

    // The undeclared float survives a save and a load.
    VuzadPropertySheet reloaded;
    serialize_test::ReadBytes(Write(block), [&](BinaryReadTransfer& t) { t.Transfer(reloaded, "Base"); });
    EXPECT_EQ(4.0f, reloaded.m_Floats[Id("_Undeclared")]);
}

TEST(VuzadPropertySheet, SerializedPropertiesFromAnotherBlockNeverOverwrite)
{
    VuzadPropertySheet mine;
    mine.m_Floats[Id("_A")] = 1;
    VuzadPropertySheet other;
    other.m_Floats[Id("_A")] = 2;
    other.m_Floats[Id("_B")] = 3;
    other.m_Colors[Id("_Tint")] = ColorRGBAf(0, 1, 0, 1);
    other.m_TexEnvs[Id("_MainTex")].m_Offset = Vector2f(0.5f, 0);
    mine.AddNewSerializedProperties(other);
    // Only "_A" exists on both sides and keeps 1; the other three names are taken over with their
    // values.
    EXPECT_EQ(1.0f, mine.m_Floats[Id("_A")]);
    EXPECT_EQ(3.0f, mine.m_Floats[Id("_B")]);
    EXPECT_EQ(1.0f, mine.m_Colors[Id("_Tint")].g);
    EXPECT_EQ(0.5f, mine.m_TexEnvs[Id("_MainTex")].m_Offset.x);
}

TEST(VuzadPropertySheet, ReferenceRemappingVisitsOnlyTextures)
{
    VuzadPropertySheet sheet;
    sheet.m_TexEnvs[Id("_First")].m_Texture.SetInstanceID(5);
    sheet.m_TexEnvs[Id("_Second")].m_Texture.SetInstanceID(7);
    sheet.m_Floats[Id("_F")] = 1;
    // Records each ID it is asked about and answers with that ID plus 10, so both the visits and
    // the write-back can be checked: 5 becomes 15.
    struct AddTen : GenerateIDFunctor
    {
        InstanceID GenerateInstanceID(InstanceID id, int32_t) override
        {
            seen.push_back(id);
            return id + 10;
        }
        std::vector<InstanceID> seen;
    } functor;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(sheet, "Base");
    // The remap walks the texture map in identifier order, so 5 before 7 relies on "_First" having
    // the lower identifier. The float "_F" leaves no trace, as remapping handles only texture
    // references.
    EXPECT_EQ((std::vector<InstanceID>{5, 7}), functor.seen);
    EXPECT_EQ(15, sheet.m_TexEnvs[Id("_First")].m_Texture.GetInstanceID());
}

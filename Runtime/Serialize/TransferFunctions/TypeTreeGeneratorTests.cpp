/*
 * Runs the generator over small local structs, hand-driven nodes and one full object, then looks
 * nodes up by field path and checks their type, size, flags, index and offset. Generate and Find
 * come from the test support headers; tests that need particular options, regions or root flags
 * construct the generator themselves. EXPECT_EQ on two type names compares pointers and so proves
 * that the shared common string is used, while EXPECT_STREQ compares only the characters.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include <string>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"

using namespace serialize_test;

// Declared only: no definition and no registration anywhere.
class Texture2D;
class LighthouseLens;
namespace harbour
{
class Buoy;
}

namespace
{
// Expected offsets are taken from live addresses, so the tests do not depend on how the compiler
// pads the structs.
int32_t OffsetIn(const void* object, const void* field)
{
    return static_cast<int32_t>(static_cast<const char*>(field) - static_cast<const char*>(object));
}

// Four fixed-size fields with an alignment after the single byte. The stored sizes add up to 17,
// although the 8-byte alignment usual for int64_t makes the struct larger in memory.
struct FixedFields
{
    int32_t a = 0;
    float b = 0;
    uint8_t c = 0;
    int64_t d = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Align();
        transfer.Transfer(d, "d");
    }
};

// Puts a fixed-size struct beside a string, so one tree holds both a summed size and a variable
// one.
struct WithString
{
    FixedFields fixed;
    core::string name;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fixed, "fixed");
        transfer.Transfer(name, "name");
    }
};

// Nests the aligned field one struct deep, so that kMetaChildAligns has to climb two levels,
// through part to the root.
struct EnabledHolder
{
    struct Part
    {
        uint8_t m_Enabled = 1;
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Enabled, "m_Enabled", kMetaIntegerAsBoolean | 0x1);
            transfer.Align();
        }
    };
    Part part;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(part, "part");
    }
};

// Mixes PPtr fields to classes that are only declared, one of them in a namespace, with a PPtr to
// an engine class and a raw object pointer. Naming and storing a reference must not need the
// target's definition.
struct References
{
    PPtr<Texture2D> texture;
    PPtr<LighthouseLens> lens;
    PPtr<harbour::Buoy> buoy;
    PPtr<Vuzad::Component> component;
    SerializeTestNode* node = nullptr;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(lens, "lens");
        transfer.Transfer(buoy, "buoy");
        transfer.Transfer(component, "component");
        transfer.Transfer(node, "node");
    }
};
}

TEST(SerializeTypeTreeGenerator, FixedFieldsSumToTheRootSizeAndOneStringMakesItVariable)
{
    TypeTree fixedTree;
    FixedFields fixed;
    Generate(fixedTree, fixed);
    // Alignment is recorded as a flag and adds no bytes, so the total is 17 and not 20.
    EXPECT_EQ(4 + 4 + 1 + 8, fixedTree.Root().GetNode().m_ByteSize);
    // Exact comparisons: c carries only the mark for alignment after it, and the root only the
    // note that something below it aligns.
    EXPECT_EQ(kMetaAlignAfter, static_cast<int32_t>(Find(fixedTree, {"c"}).GetNode().m_MetaFlag));
    EXPECT_EQ(kMetaChildAligns, static_cast<int32_t>(fixedTree.Root().GetNode().m_MetaFlag));
    EXPECT_EQ(kCommonString.Int, Find(fixedTree, {"a"}).Type());
    EXPECT_STREQ("SInt64", Find(fixedTree, {"d"}).Type());
    EXPECT_EQ(OffsetIn(&fixed, &fixed.d), Find(fixedTree, {"d"}).ByteOffset());

    TypeTree stringTree;
    WithString withString;
    Generate(stringTree, withString);
    // The string's array sets -1, which climbs through name to the root, while its sibling fixed
    // keeps its own 17.
    EXPECT_EQ(-1, stringTree.Root().GetNode().m_ByteSize);
    EXPECT_EQ(17, Find(stringTree, {"fixed"}).GetNode().m_ByteSize);
    const TypeTreeIterator array = Find(stringTree, {"name", "Array"});
    EXPECT_EQ(kCommonString.string, Find(stringTree, {"name"}).Type());
    EXPECT_TRUE(array.GetNode().IsArray());
    EXPECT_EQ(-1, array.GetNode().m_ByteSize);
    // The alignment mark sits on the string's Array node, so the padding follows the characters.
    EXPECT_EQ(uint32_t(kMetaInternalNode | kMetaAlignAfter), array.GetNode().m_MetaFlag);
    EXPECT_EQ(kCommonString.Int, Find(stringTree, {"name", "Array", "size"}).Type());
    EXPECT_EQ(1, Find(stringTree, {"name", "Array", "data"}).GetNode().m_ByteSize);
    EXPECT_EQ(kCommonString.Char, Find(stringTree, {"name", "Array", "data"}).Type());
}

TEST(SerializeTypeTreeGenerator, AlignAfterAFieldMarksItAndEveryAncestor)
{
    TypeTree tree;
    EnabledHolder holder;
    Generate(tree, holder);
    // The two flags passed with the field, kMetaIntegerAsBoolean and 0x1, combine with the
    // kMetaAlignAfter that Align adds to give 0x4101.
    EXPECT_EQ(0x4101u, Find(tree, {"part", "m_Enabled"}).GetNode().m_MetaFlag);
    EXPECT_EQ(uint32_t(kMetaChildAligns), Find(tree, {"part"}).GetNode().m_MetaFlag);
    EXPECT_EQ(uint32_t(kMetaChildAligns), tree.Root().GetNode().m_MetaFlag);
}

TEST(SerializeTypeTreeGenerator, MetaFlagsGoDownExceptChildAlignsAndUnindexedNodesGetNoIndex)
{
    TypeTree tree;
    int32_t a = 0, b = 0, c = 0;
    TypeTreeGenerator generator(tree, kTransferNoIndexForUnindexedNodes);
    // The root is opened by hand because TransferObject and Transfer choose its flags differently;
    // here it needs one flag that is inherited and one that is not.
    generator.BeginTransfer("Base", "Holder", nullptr, kMetaInternalNode | kMetaChildAligns);
    generator.Transfer(a, "a");
    generator.Transfer(b, "b", kMetaUnindexed);
    generator.Transfer(c, "c");
    generator.EndTransfer();

    EXPECT_EQ(uint32_t(kMetaInternalNode), Find(tree, {"a"}).GetNode().m_MetaFlag);
    // Indices follow visiting order: the root takes 0 and a takes 1, b is skipped with -1, and c
    // gets 2 instead of 3.
    EXPECT_EQ(0, tree.Root().GetNode().m_Index);
    EXPECT_EQ(1, Find(tree, {"a"}).GetNode().m_Index);
    EXPECT_EQ(-1, Find(tree, {"b"}).GetNode().m_Index);
    EXPECT_EQ(2, Find(tree, {"c"}).GetNode().m_Index);

    // Without the option the unindexed node is counted like any other.
    TypeTree counted;
    TypeTreeGenerator plain(counted, kNoTransferInstructionFlags);
    plain.BeginTransfer("Base", "Holder", nullptr, 0);
    plain.Transfer(a, "a", kMetaUnindexed);
    plain.EndTransfer();
    EXPECT_EQ(1, Find(counted, {"a"}).GetNode().m_Index);
    EXPECT_EQ(uint32_t(kNoTransferInstructionFlags), counted.GetGenerationFlags());
    EXPECT_EQ(uint32_t(kTransferNoIndexForUnindexedNodes), tree.GetGenerationFlags());
}

TEST(SerializeTypeTreeGenerator, ByteOffsetsLieInTheObjectOrTheSecondaryRegion)
{
    // The members are all int32_t and lie next to each other, so before and after touch the object
    // region on both sides and test its exact limits.
    struct Region
    {
        int32_t before;
        int32_t object[4];
        int32_t after;
        int32_t secondary[2];
    } region = {};
    TypeTree tree;
    // Only the 16 bytes of region.object count as the object; before lies below its base and after
    // starts at offset 16, which equals the size and is therefore outside.
    TypeTreeGenerator generator(tree, 0, region.object, static_cast<int32_t>(sizeof(region.object)));
    generator.SetSecondaryRegion(region.secondary, static_cast<int32_t>(sizeof(region.secondary)));
    generator.BeginTransfer("Base", "Region", region.object, 0);
    generator.Transfer(region.before, "before");
    generator.Transfer(region.object[2], "inside");
    generator.Transfer(region.after, "after"); // at the object's end
    generator.Transfer(region.secondary[1], "secondary");
    int32_t elsewhere = 0;
    generator.Transfer(elsewhere, "elsewhere");
    // The last child of Base is elsewhere at this point, so this call marks it. The call inside
    // leaf finds no child there and returns without touching any flag.
    generator.Align(); // after a leaf's BeginTransfer nothing is marked
    generator.BeginTransfer("leaf", "int", nullptr, 0);
    generator.Align();
    generator.EndTransfer();
    generator.EndTransfer();

    EXPECT_EQ(0, tree.Root().ByteOffset());
    EXPECT_EQ(-1, Find(tree, {"before"}).ByteOffset());
    EXPECT_EQ(8, Find(tree, {"inside"}).ByteOffset());
    EXPECT_EQ(-1, Find(tree, {"after"}).ByteOffset());
    // secondary[1] lies 4 bytes into the second region, and bit 31 tells that region apart:
    // 0x80000000 | 4.
    EXPECT_EQ(int32_t(0x80000004u), Find(tree, {"secondary"}).ByteOffset());
    EXPECT_EQ(-1, Find(tree, {"elsewhere"}).ByteOffset());
    EXPECT_EQ(uint32_t(kMetaAlignAfter), Find(tree, {"elsewhere"}).GetNode().m_MetaFlag);
    // Base already has kMetaChildAligns when leaf opens, because elsewhere was aligned before it.
    // Zero therefore also shows that the flag is not handed down.
    EXPECT_EQ(0u, Find(tree, {"leaf"}).GetNode().m_MetaFlag);
}

TEST(SerializeTypeTreeGenerator, AnObjectTreeDescribesEveryFieldKind)
{
    SerializeTestAllFields* object = Create<SerializeTestAllFields>();
    TypeTree tree;
    // The registered class size bounds the region, so members of base classes get offsets as well.
    TypeTreeGenerator generator(tree, 0, object, object->GetClassType()->size);
    object->VirtualRedirectTransfer(generator);

    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("SerializeTestAllFields", root.Type());
    // Nested fields declare versions of their own, yet the root keeps 4 because SetVersion writes
    // to the node that is open when it is called.
    EXPECT_EQ(4, root.GetNode().m_Version);
    EXPECT_EQ(-1, root.GetNode().m_ByteSize);
    EXPECT_EQ(0, root.ByteOffset());
    EXPECT_STREQ("m_Name", root.Children().Name());
    // Two alignments meet here: kMetaChildAligns comes up from inside the string, and
    // kMetaAlignAfter marks the name field itself.
    EXPECT_EQ(uint32_t(NamedObject::kNameMetaFlags | kMetaAlignAfter | kMetaChildAligns), Find(tree, {"m_Name"}).GetNode().m_MetaFlag);
    EXPECT_EQ(OffsetIn(object, &object->flag), Find(tree, {"flag"}).ByteOffset());
    EXPECT_EQ(kCommonString.Bool, Find(tree, {"flag"}).Type());
    EXPECT_EQ(kCommonString.SInt16, Find(tree, {"mode"}).Type());
    EXPECT_EQ(uint32_t(kMetaAlignAfter), Find(tree, {"mode"}).GetNode().m_MetaFlag);

    const TypeTreeIterator reference = Find(tree, {"reference"});
    EXPECT_EQ(kCommonString.PPtr_Object, reference.Type());
    // A stored reference is m_FileID plus the 8-byte m_PathID, 12 bytes in all, whatever the size
    // of the member in memory.
    EXPECT_EQ(12, reference.GetNode().m_ByteSize);
    // The flag was given to the reference field and reaches m_PathID by inheritance.
    EXPECT_EQ(uint32_t(kMetaStrongReference), Find(tree, {"reference", "m_PathID"}).GetNode().m_MetaFlag);
    EXPECT_EQ(kCommonString.SInt64, Find(tree, {"reference", "m_PathID"}).Type());
    EXPECT_EQ(kCommonString.PPtr_Object, Find(tree, {"pointer"}).Type());
    EXPECT_EQ(OffsetIn(object, &object->pointer), Find(tree, {"pointer"}).ByteOffset());

    // The element node comes from a default-constructed sample, so this path exists even when the
    // container is empty.
    const TypeTreeIterator entry = Find(tree, {"entries", "Array", "data"});
    EXPECT_EQ(kCommonString.vector, Find(tree, {"entries"}).Type());
    EXPECT_STREQ("SerializeTestEntry", entry.Type());
    EXPECT_EQ(3, entry.GetNode().m_Version);
    EXPECT_EQ(uint32_t(kMetaAlignAfter), Find(tree, {"entries", "Array", "data", "weight"}).GetNode().m_MetaFlag);
    EXPECT_STREQ("PPtr<Object>", Find(tree, {"entries", "Array", "data", "target"}).Type());
    EXPECT_STREQ("pair", Find(tree, {"scores", "Array", "data"}).Type());
    EXPECT_EQ(kCommonString.string, Find(tree, {"scores", "Array", "data", "first"}).Type());
    EXPECT_EQ(kCommonString.set, Find(tree, {"tags"}).Type());

    EXPECT_EQ(kCommonString.Vector3f, Find(tree, {"vector3"}).Type());
    EXPECT_EQ(uint32_t(kMetaFlowStyle), Find(tree, {"vector3"}).GetNode().m_MetaFlag);
    EXPECT_EQ(12, Find(tree, {"vector3"}).GetNode().m_ByteSize);
    // Flow style is inherited, so each component of a vector or quaternion carries it too.
    EXPECT_EQ(uint32_t(kMetaFlowStyle), Find(tree, {"rotation", "w"}).GetNode().m_MetaFlag);
    EXPECT_EQ(kCommonString.ColorRGBA, Find(tree, {"color32"}).Type());
    EXPECT_EQ(2, Find(tree, {"color32"}).GetNode().m_Version);
    EXPECT_EQ(1u, Find(tree, {"color32", "rgba"}).GetNode().m_MetaFlag);
    EXPECT_STREQ("e01", Find(tree, {"matrix"}).Children().Next().Name());
    // Sixteen 4-byte floats.
    EXPECT_EQ(64, Find(tree, {"matrix"}).GetNode().m_ByteSize);
    EXPECT_EQ(24, Find(tree, {"bounds"}).GetNode().m_ByteSize);
    EXPECT_STREQ("data[3]", Find(tree, {"guid"}).Children().Last().Name());
    EXPECT_STREQ("bytes[15]", Find(tree, {"hash"}).Children().Last().Name());

    const TypeTreeIterator streaming = Find(tree, {"streamingInfo"});
    EXPECT_STREQ("StreamingInfo", streaming.Type());
    // Masked because the node also carries flags other than the alignment mark, as the string
    // arrays above do.
    EXPECT_EQ(uint32_t(kMetaAlignAfter), Find(tree, {"streamingInfo", "path", "Array"}).GetNode().m_MetaFlag & kMetaAlignAfter);
    EXPECT_STREQ("path", streaming.Children().Last().Name());

    const TypeTreeIterator blob = Find(tree, {"blob"});
    EXPECT_STREQ("TypelessData", blob.Type());
    EXPECT_TRUE(blob.GetNode().IsArray());
    // The block's own node carries the mark, because TransferTypelessData aligns after closing the
    // array.
    EXPECT_EQ(uint32_t(kMetaAlignAfter), blob.GetNode().m_MetaFlag);
    EXPECT_EQ(kCommonString.UInt8, Find(tree, {"blob", "data"}).Type());
    // The block is the last field and its bytes add no node, since TransferTypelessDataData is
    // empty for this kind.
    EXPECT_TRUE(blob.Next().IsNull());
    DestroySingleObject(object);
}

TEST(SerializeTypeTreeGenerator, AReferenceIsNamedAfterItsClassWhetherOrNotTheClassExists)
{
    References references;
    TypeTree tree;
    Generate(tree, references);
    // The expected names drop the namespace, so harbour::Buoy gives PPtr<Buoy>, and the raw
    // pointer node is named just as a PPtr would be.
    const std::pair<const char*, const char*> names[] = {
        {"texture", "PPtr<Texture2D>"},
        {"lens", "PPtr<LighthouseLens>"},
        {"buoy", "PPtr<Buoy>"},
        {"component", "PPtr<Component>"},
        {"node", "PPtr<SerializeTestNode>"},
    };
    for (const auto& [field, type] : names)
    {
        const TypeTreeIterator node = Find(tree, {field});
        EXPECT_STREQ(type, node.Type()) << field;
        EXPECT_EQ(12, node.GetNode().m_ByteSize) << field;
        EXPECT_STREQ("m_FileID", node.Children().Name()) << field;
        EXPECT_STREQ("m_PathID", node.Children().Next().Name()) << field;
    }
    // Names the common table holds are stored as common names.
    EXPECT_EQ(CommonStringTable::Get().Find("PPtr<Texture2D>"), Find(tree, {"texture"}).Type());
    EXPECT_EQ(CommonStringTable::Get().Find("PPtr<Component>"), Find(tree, {"component"}).Type());
    // The offset is that of the pointer member inside the struct and not of its target, so a null
    // pointer has one as well.
    EXPECT_EQ(OffsetIn(&references, &references.node), Find(tree, {"node"}).ByteOffset());
}

// Type trees of script classes: the nodes each field kind adds, the same with and without an
// object, and null nested class fields filled while a tree is generated from an object.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"

namespace
{
// One line per node: name, type, byte size, meta flags in hex, "[]" on array nodes, then the
// managed-reference node flags: "ref", "registry", "refs".
void Dump(const TypeTreeIterator& node, int32_t depth, std::string& out)
{
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%x", node.GetNode().m_MetaFlag);
    out += std::string(2 * depth, ' ') + node.Name() + " " + node.Type() + " " + std::to_string(node.GetNode().m_ByteSize) + " " + flags +
           ((node.GetNode().m_NodeFlags & TypeTreeNode::kNodeIsArray) != 0 ? " []" : "") +
           ((node.GetNode().m_NodeFlags & TypeTreeNode::kNodeIsManagedReference) != 0 ? " ref" : "") +
           ((node.GetNode().m_NodeFlags & TypeTreeNode::kNodeIsManagedReferenceRegistry) != 0 ? " registry" : "") +
           ((node.GetNode().m_NodeFlags & TypeTreeNode::kNodeIsArrayOfManagedReferences) != 0 ? " refs" : "") + "\n";
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        Dump(child, depth + 1, out);
}

std::string Tree(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferManagedObject(generator, object, klass);
    generator.EndTransfer();
    std::string out;
    Dump(tree.Root(), 0, out);
    return out;
}

class TypeTreeSerializationCommandsTest : public testing::Test
{
protected:
    void TearDown() override { SerializationCache::Clear(); }
};

TEST_F(TypeTreeSerializationCommandsTest, FieldKindsGiveTheirNodesWithAndWithoutObject)
{
    ScriptingClassPtr klass = TestClass("TreeFields");
    ASSERT_NE(nullptr, klass);
    // Callbacks add nothing; 1- and 2-byte values align after them (twice for their arrays);
    // strings, arrays and fixed buffers share one shape.
    const std::string expected = "Base MonoBehaviour -1 8000\n"
                                 "  m_Int int 4 0\n"
                                 "  m_Bool UInt8 1 4100\n"
                                 "  m_Char UInt16 2 2004000\n"
                                 "  m_UShort UInt16 2 4000\n"
                                 "  m_Text string -1 8000\n"
                                 "    Array Array -1 4001 []\n"
                                 "      size int 4 1\n"
                                 "      data char 1 1\n"
                                 "  m_IntArray vector -1 8000\n"
                                 "    Array Array -1 4000 []\n"
                                 "      size int 4 0\n"
                                 "      data int 4 0\n"
                                 "  m_IntList vector -1 8000\n"
                                 "    Array Array -1 4000 []\n"
                                 "      size int 4 0\n"
                                 "      data int 4 0\n"
                                 "  m_Bytes vector -1 c000\n"
                                 "    Array Array -1 4000 []\n"
                                 "      size int 4 0\n"
                                 "      data UInt8 1 0\n"
                                 "  m_Plain Plain 4 0\n"
                                 "    m_Value int 4 0\n"
                                 "  m_Plains Plain -1 0\n"
                                 "    Array Array -1 0 []\n"
                                 "      size int 4 0\n"
                                 "      data Plain 4 0\n"
                                 "        m_Value int 4 0\n"
                                 "  m_Struct PlainStruct 5 8000\n"
                                 "    m_A int 4 0\n"
                                 "    m_B UInt8 1 4100\n"
                                 "  m_Object PPtr<$MonoBehaviour> 12 0\n"
                                 "    m_FileID int 4 800001\n"
                                 "    m_PathID SInt64 8 800001\n"
                                 "  m_Fixed SerializableFixedBuffer -1 8000\n"
                                 "    m_Buffer vector -1 8008000\n"
                                 "      Array Array -1 8004000 []\n"
                                 "        size int 4 8000000\n"
                                 "        data int 4 8000000\n";
    const std::string fromClass = Tree(nullptr, klass);
    EXPECT_EQ(expected, fromClass);
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    ASSERT_NE(nullptr, object);
    ScriptingFieldPtr plain = ScriptingClassGetField(klass, "m_Plain");
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(plain));
    ASSERT_EQ(nullptr, *slot);
    EXPECT_EQ(fromClass, Tree(object, klass));
    ASSERT_NE(nullptr, *slot);
    EXPECT_EQ(TestClass("Plain"), ScriptingObjectGetClass(*slot));
}

TEST_F(TypeTreeSerializationCommandsTest, ManagedReferencesGiveIdNodesAndOneTemplateRegistryEntry)
{
    ScriptingClassPtr klass = TestClass("TreeReferences");
    ASSERT_NE(nullptr, klass);
    // A null reference is registered too, so the registry node is there without an object.
    const std::string expected = "Base MonoBehaviour -1 8000\n"
                                 "  m_Shape managedReference 4 0 ref\n"
                                 "    id int 4 0\n"
                                 "  m_Shapes ISerializedShape -1 0 refs\n"
                                 "    Array Array -1 0 []\n"
                                 "      size int 4 0\n"
                                 "      data ManagedRefArrayItem 4 0\n"
                                 "        reference managedReference 4 0 ref\n"
                                 "          id int 4 0\n"
                                 "  references ManagedReferencesRegistry -1 8001 registry\n"
                                 "    xxxxxxxx ReferencedObject -1 8001\n"
                                 "      type ReferencedManagedType -1 208001\n"
                                 "        class string -1 208001\n"
                                 "          Array Array -1 204001 []\n"
                                 "            size int 4 200001\n"
                                 "            data char 1 200001\n"
                                 "        ns string -1 208001\n"
                                 "          Array Array -1 204001 []\n"
                                 "            size int 4 200001\n"
                                 "            data char 1 200001\n"
                                 "        asm string -1 208001\n"
                                 "          Array Array -1 204001 []\n"
                                 "            size int 4 200001\n"
                                 "            data char 1 200001\n"
                                 "      data ReferencedObjectData 0 1\n";
    EXPECT_EQ(expected, Tree(nullptr, klass));
    // Referenced objects leave the tree as it is; their classes' trees go to the type-tree cache.
    TypeTreeCache::Flush();
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    ScriptingClassPtr shapeClass = TestClass("BinaryShape");
    ScriptingObjectPtr shape = ScriptingObjectNew(shapeClass);
    ScriptingArrayPtr shapes = ScriptingArrayNew(TestClass("ISerializedShape"), sizeof(ScriptingObjectPtr), 2);
    ScriptingArraySetObjectElement(shapes, 0, shape);
    ScriptingArraySetObjectElement(shapes, 1, ScriptingObjectNew(shapeClass));
    char* base = reinterpret_cast<char*>(object);
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(base + ScriptingFieldGetOffset(ScriptingClassGetField(klass, "m_Shape"))), shape);
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(base + ScriptingFieldGetOffset(ScriptingClassGetField(klass, "m_Shapes"))),
                            reinterpret_cast<ScriptingObjectPtr>(shapes));
    EXPECT_EQ(0u, TypeTreeCache::GetCachedTreeCount());
    EXPECT_EQ(expected, Tree(object, klass));
    EXPECT_EQ(1u, TypeTreeCache::GetCachedTreeCount());
    TypeTree other;
    EXPECT_FALSE(TypeTreeCache::AddManagedClassTree(shapeClass, 0, other));
    TypeTreeCache::Flush();
}

TEST_F(TypeTreeSerializationCommandsTest, MathStructsAndEngineClassesGiveTheirRowNodes)
{
    ScriptingClassPtr klass = TestClass("TreeRows");
    ASSERT_NE(nullptr, klass);
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferManagedObject(generator, nullptr, klass);
    generator.EndTransfer();
    // Per field node: type, byte size, meta flags in hex, then its children's names, types and
    // meta flags.
    struct Case
    {
        const char* field;
        std::string summary;
    };
    const Case cases[] = {
        {"m_Vector3", "Vector3f 12 200000: x float 200000, y float 200000, z float 200000"},
        {"m_Vector3Int", "int3_storage 12 200000: x int 200000, y int 200000, z int 200000"},
        {"m_Vector2", "Vector2f 8 200000: x float 200000, y float 200000"},
        {"m_Vector2Int", "int2_storage 8 200000: x int 200000, y int 200000"},
        {"m_Quaternion", "Quaternionf 16 200000: x float 200000, y float 200000, z float 200000, w float 200000"},
        {"m_Color", "ColorRGBA 16 200000: r float 200000, g float 200000, b float 200000, a float 200000"},
        {"m_Bounds", "AABB 24 0: m_Center Vector3f 200000, m_Extent Vector3f 200000"},
        {"m_BoundsInt", "BoundsInt 24 0: m_Position int3_storage 200000, m_Size int3_storage 200000"},
        {"m_Vector4", "Vector4f 16 200000: x float 200000, y float 200000, z float 200000, w float 200000"},
        {"m_Rect", "Rectf 16 0: x float 0, y float 0, width float 0, height float 0"},
        {"m_RectInt", "RectInt 16 0: x int 0, y int 0, width int 0, height int 0"},
        {"m_Matrix",
         "Matrix4x4f 64 0: e00 float 0, e01 float 0, e02 float 0, e03 float 0, e10 float 0, e11 float 0, e12 float 0, e13 float 0, e20 float "
         "0, e21 float 0, e22 float 0, e23 float 0, e30 float 0, e31 float 0, e32 float 0, e33 float 0"},
        {"m_Color32", "ColorRGBA 4 0: rgba unsigned int 1"},
        {"m_Mask", "BitField 4 8000: m_Bits unsigned int 404001"},
        {"m_Property", "string 4 8000: id int 4000"},
        {"m_Curve", "AnimationCurve -1 8000: m_Curve vector 4001, m_PreInfinity int 1, m_PostInfinity int 1, m_RotationOrder int 1"},
        {"m_Offset", "RectOffset 16 0: m_Left int 0, m_Right int 0, m_Top int 0, m_Bottom int 0"},
        {"m_Points", "vector -1 8000: Array Array 4000"},
    };
    for (const Case& c : cases)
    {
        TypeTreeIterator node = tree.Root().Children();
        while (!node.IsNull() && std::string(node.Name()) != c.field)
            node = node.Next();
        ASSERT_FALSE(node.IsNull()) << c.field;
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%x", node.GetNode().m_MetaFlag);
        std::string summary = std::string(node.Type()) + " " + std::to_string(node.GetNode().m_ByteSize) + " " + flags + ":";
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            std::snprintf(flags, sizeof(flags), "%x", child.GetNode().m_MetaFlag);
            summary +=
                std::string(child.GetNodeIndex() == node.Children().GetNodeIndex() ? " " : ", ") + child.Name() + " " + child.Type() + " " + flags;
        }
        EXPECT_EQ(c.summary, summary) << c.field;
    }
    // The harmonics' 27 leaves and the gradient's keys, times, mode and counts.
    std::string dump;
    Dump(tree.Root(), 0, dump);
    EXPECT_NE(std::string::npos, dump.find("  m_Harmonics SphericalHarmonicsL2 108 0\n    sh[ 0] float 4 0\n"));
    EXPECT_NE(std::string::npos, dump.find("    sh[26] float 4 0\n  m_Curve"));
    EXPECT_NE(std::string::npos, dump.find("  m_Gradient Gradient 166 8000\n    key0 ColorRGBA 16 200001\n"));
    EXPECT_NE(std::string::npos,
              dump.find("    atime7 UInt16 2 0\n    m_Mode int 4 0\n    m_NumColorKeys UInt8 1 0\n    m_NumAlphaKeys UInt8 1 4000\n"));
}
}

// Type trees of script classes: the nodes each field kind adds, the same with and without an
// object, and null nested class fields filled while a tree is generated from an object.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// One line per node: name, type, byte size, meta flags in hex, "[]" on array nodes.
void Dump(const TypeTreeIterator& node, int32_t depth, std::string& out)
{
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%x", node.GetNode().m_MetaFlag);
    out += std::string(2 * depth, ' ') + node.Name() + " " + node.Type() + " " + std::to_string(node.GetNode().m_ByteSize) + " " + flags +
           ((node.GetNode().m_NodeFlags & TypeTreeNode::kNodeIsArray) != 0 ? " []" : "") + "\n";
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
}

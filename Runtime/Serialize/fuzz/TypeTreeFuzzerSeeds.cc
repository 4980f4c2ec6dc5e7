// Writes the seed corpus of the type-tree fuzzer: the fuzz record's generated tree in the
// recursive forms (format versions 2, 3, 9) and the flat forms (17 with 24-byte nodes, 19 with
// 32-byte ones), each after its version and byte-order bytes.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/fuzz/TransferFuzzRecord.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Append(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

void AppendInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    Append(bytes, &value, 4);
}

// The node and its subtree in the recursive form of the format version.
void AppendRecursive(std::vector<uint8_t>& bytes, const TypeTreeIterator& it, int32_t version)
{
    Append(bytes, it.Type(), strlen(it.Type()) + 1);
    Append(bytes, it.Name(), strlen(it.Name()) + 1);
    const TypeTreeNode& node = it.GetNode();
    AppendInt32(bytes, node.m_ByteSize);
    if (version == 2)
        AppendInt32(bytes, 0);
    if (version != 3)
        AppendInt32(bytes, node.m_Index);
    AppendInt32(bytes, node.IsArray() ? 1 : 0);
    AppendInt32(bytes, node.m_Version);
    if (version != 3)
        AppendInt32(bytes, static_cast<int32_t>(node.m_MetaFlag));
    int32_t children = 0;
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++children;
    AppendInt32(bytes, children);
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        AppendRecursive(bytes, child, version);
}

// The node table, 24 bytes a node before version 18 and 32 from it, then the names.
void AppendFlat(std::vector<uint8_t>& bytes, const TypeTree& tree, int32_t version)
{
    const TypeTreeData& data = tree.GetData();
    AppendInt32(bytes, static_cast<int32_t>(data.m_Nodes.size()));
    AppendInt32(bytes, static_cast<int32_t>(data.m_StringBuffer.size()));
    for (const TypeTreeNode& node : data.m_Nodes)
        Append(bytes, &node, version >= 18 ? 32 : 24);
    Append(bytes, data.m_StringBuffer.data(), data.m_StringBuffer.size());
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_record::Record record = fuzz_record::MakeSampleRecord();
    TypeTree tree;
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
    generator.Transfer(record, "Base");

    for (int32_t version : {2, 3, 9, 17, 19})
    {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(version), 0};
        if (version < 10)
            AppendRecursive(bytes, tree.Root(), version);
        else
            AppendFlat(bytes, tree, version);
        if (!fuzz_support::WriteSeed(argv[1], "version-" + std::to_string(version), bytes))
            return 1;
    }
    return 0;
}

// Fuzz target of the stored type-tree forms: the first byte is the serialized file's format
// version, the second the byte-order flag, the rest the stored tree. A tree that reads is walked
// node by node (names, parents, children, siblings) and in pre-order from its root, which must
// visit every node once; a tree that does not read is left as it was.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
bool IsNode(const TypeTree& tree, const TypeTreeIterator& it)
{
    return it.IsNull() || (it.GetTree() == &tree && it.GetNodeIndex() >= 0 && static_cast<size_t>(it.GetNodeIndex()) < tree.GetNodeCount());
}

// Pre-order from it; expected is the index the walk must reach next.
void Walk(const TypeTree& tree, TypeTreeIterator it, int32_t& expected)
{
    for (; !it.IsNull(); it = it.Next())
    {
        VZ_FUZZ_CHECK(it.GetNodeIndex() == expected);
        ++expected;
        Walk(tree, it.Children(), expected);
    }
}

void Check(const TypeTree& tree)
{
    const size_t count = tree.GetNodeCount();
    VZ_FUZZ_CHECK(count >= 1);
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeIterator it(&tree, &tree.GetData(), static_cast<int32_t>(i));
        VZ_FUZZ_CHECK(strlen(it.Type()) + strlen(it.Name()) < 1u << 30);
        it.ByteOffset();
        const TypeTreeIterator parent = it.Parent();
        VZ_FUZZ_CHECK(IsNode(tree, parent) && IsNode(tree, it.Children()) && IsNode(tree, it.Next()) && IsNode(tree, it.Last()));
        VZ_FUZZ_CHECK(parent.IsNull() == (i == 0));
    }
    int32_t expected = 0;
    Walk(tree, tree.Root(), expected);
    VZ_FUZZ_CHECK(static_cast<size_t>(expected) == count);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    if (size < 2)
        return 0;
    const int32_t formatVersion = data[0];
    const bool swap = (data[1] & 1) != 0;
    // The stored tree in a buffer of exactly its size.
    const std::vector<uint8_t> blob(data + 2, data + size);
    const uint8_t* begin = blob.data();
    const uint8_t* end = begin + blob.size();
    const uint8_t* cursor = begin;

    TypeTree tree;
    if (TypeTree::ReadFromBlob(tree, cursor, end, formatVersion, swap))
    {
        VZ_FUZZ_CHECK(cursor >= begin && cursor <= end);
        Check(tree);
        const TypeTree copy(tree);
        Check(copy);
    }
    else
    {
        VZ_FUZZ_CHECK(cursor == begin && tree.GetNodeCount() == 1);
    }
    return 0;
}

#pragma once
// Test helpers: type trees generated for values, and nodes found in them by field path.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

namespace serialize_test
{
// The node reached from the root by field names; empty when a name is missing.
template<typename Path = std::initializer_list<const char*>>
TypeTreeIterator Find(const TypeTree& tree, const Path& path)
{
    TypeTreeIterator node = tree.Root();
    for (const char* name : path)
    {
        node = node.Children();
        while (!node.IsNull() && strcmp(node.Name(), name) != 0)
            node = node.Next();
        if (node.IsNull())
            return node;
    }
    return node;
}

// The tree of value as a field of the given name, with byte offsets inside the value.
template<typename T>
void Generate(TypeTree& tree, T& value, int32_t options = kNoTransferInstructionFlags, const char* name = "Base")
{
    TypeTreeGenerator generator(tree, options, &value, static_cast<int32_t>(sizeof(T)));
    generator.Transfer(value, name);
}
}

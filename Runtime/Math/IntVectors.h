/*
 * Holds plain integer values that start at zero, compare component by component and pass their
 * fields to a transfer object under fixed names. The box is built from two of the three-component
 * vectors and leaves both comparison and transfer of the components to them.
 */
#pragma once
// Integer vectors and integer bounds: two or three 32-bit components, and a box given by its
// corner with the smallest coordinates and its size.
#include <cstdint>
#include "Runtime/Core/SerializationMetaFlags.h"

struct int2_storage
{
    static constexpr const char* kSerializedTypeName = "int2_storage";

    int32_t x = 0, y = 0;

    constexpr bool operator==(const int2_storage& o) const { return x == o.x && y == o.y; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The flag is added before any component is transferred; the box below adds none itself.
        transfer.AddMetaFlag(kMetaFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct int3_storage
{
    static constexpr const char* kSerializedTypeName = "int3_storage";

    int32_t x = 0, y = 0, z = 0;

    constexpr bool operator==(const int3_storage& o) const { return x == o.x && y == o.y && z == o.z; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct BoundsInt
{
    static constexpr const char* kSerializedTypeName = "BoundsInt";

    int3_storage m_Position;
    int3_storage m_Size;

    // Compares corner and size as stored, so two boxes of zero size at different corners are
    // unequal.
    constexpr bool operator==(const BoundsInt& o) const { return m_Position == o.m_Position && m_Size == o.m_Size; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
    }
};

#pragma once
// A property name held as its 32-bit identifier; stored as one "int" named "id" under the type
// name "string".
#include <cstdint>

struct PropertyName
{
    static constexpr const char* kSerializedTypeName = "string";

    int32_t id = 0;

    constexpr bool operator==(const PropertyName& o) const { return id == o.id; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
    }
};

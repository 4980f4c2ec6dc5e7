#pragma once
// Metadata values of the runtime's file format that its public headers do not carry.
#include <cstdint>

constexpr uint32_t kMethodAttributeStatic = 0x0010;
constexpr uint32_t kFieldAttributeStatic = 0x0010;
constexpr uint32_t kFieldAttributeLiteral = 0x0040;
constexpr uint32_t kTokenTypeDef = 0x02000000;

#pragma once
// The registry that gives each combination of render-pass attachment formats a small index for
// pipeline keys: colour formats, depth format, sample count and colour count; indices in
// first-seen order from 0, never reused.
#include <cstdint>
#include <map>
#include <vector>

struct MetalRenderPassFormatKey
{
    uint16_t colorFormats[8] = {};
    uint16_t depthFormat = 0;
    uint8_t zero[2] = {};
    uint8_t sampleCount = 0;
    uint8_t colorCount = 0;

    bool operator<(const MetalRenderPassFormatKey& other) const;
};

class MetalRenderPassFormats
{
public:
    uint16_t Register(const MetalRenderPassFormatKey& key);
    size_t GetCount() const { return m_Keys.size(); }
    const MetalRenderPassFormatKey& GetKey(uint16_t index) const { return m_Keys[index]; }

private:
    std::map<MetalRenderPassFormatKey, uint16_t> m_Indices;
    std::vector<MetalRenderPassFormatKey> m_Keys;
};

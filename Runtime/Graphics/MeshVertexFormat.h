#pragma once
// The shared, interned description of one vertex channel layout, with a small cache of device
// declarations for the channel sets shaders ask for. A wanted channel the layout lacks is read
// from a lower texture coordinate of the mesh or from the device's default vertex stream. Fixed
// layouts of the engine's own geometry register as static formats, interned at start-up.
#include <atomic>
#include <cstdint>
#include <map>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

class GfxDevice;
class GfxBuffer;

class MeshVertexFormat
{
public:
    static constexpr int kDeclarationSlots = 16;

    explicit MeshVertexFormat(const VertexChannelsInfo& channels);
    MeshVertexFormat(const MeshVertexFormat&) = delete;
    MeshVertexFormat& operator=(const MeshVertexFormat&) = delete;

    const VertexChannelsInfo& GetLayout() const { return m_Channels; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    uint8_t GetStreamCount() const { return m_StreamCount; }

    // The declaration for the channels a shader wants; extraFormat (an additional vertex-stream
    // mesh, or null) supplies channels in the streams after this format's, uncached.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t wantedMask, const MeshVertexFormat* extraFormat = nullptr) const;
    // The slot of wantedMask's declaration: every wanted mask with that slot shares it.
    static int32_t GetCacheIndex(uint32_t wantedMask, uint32_t formatMask);
    // The declaration layout of channelSet: present channels, aliased texture coordinates and
    // default-stream channels.
    VertexChannelsInfo BuildDeclarationChannels(uint32_t channelSet, const MeshVertexFormat* extraFormat) const;
    // Drops the cached declarations: they belong to the device that made them.
    void ForgetDeclarations();

private:
    VertexChannelsInfo m_Channels;
    mutable std::atomic<VertexDeclaration*> m_Declarations[kDeclarationSlots];
    uint32_t m_ChannelMask = 0;
    uint8_t m_StreamCount = 0;
};

// Interns formats by layout; they live as long as the manager.
class MeshVertexFormatManager
{
public:
    explicit MeshVertexFormatManager(MemLabelId label);
    ~MeshVertexFormatManager();
    MeshVertexFormat* GetOrCreateFormat(const VertexChannelsInfo& channels);
    void ForgetDeclarations();

private:
    struct KeyLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const;
    };
    std::map<VertexChannelsInfo, MeshVertexFormat*, KeyLess> m_Formats;
    MemLabelId m_Label;
};
MeshVertexFormatManager& GetMeshVertexFormatManager();
// Called when a device goes: every interned format forgets the declarations the device made.
void ForgetMeshVertexDeclarations();

// A declaration for an explicit channel table; missing channels come from default streams
// numbered from firstDefaultStream (normal and tangent from the float stream with floatNormals).
VertexDeclaration* BuildDeclarationFromChannels(const VertexChannelsInfo& channels, GfxDevice& device, uint32_t mask, int32_t firstDefaultStream,
                                                bool floatNormals);
// Whether a draw of wantedMask over availableMask must bind the default vertex buffer.
bool NeedsDefaultStream(uint32_t wantedMask, uint32_t availableMask);
// Defaulted channels that decide the default stream's contents (bit 4 for texture coordinates).
uint32_t GetDefaultStreamChannels(uint32_t wantedMask, uint32_t availableMask);

// One fixed layout registered by a unit at static-initialisation time; at most 20 exist.
class StaticVertexFormat
{
public:
    static constexpr int kMaxRegistrations = 20;

    explicit StaticVertexFormat(uint32_t mask);
    explicit StaticVertexFormat(const VertexChannelsInfo& channels);
    ~StaticVertexFormat();
    StaticVertexFormat(const StaticVertexFormat&) = delete;
    StaticVertexFormat& operator=(const StaticVertexFormat&) = delete;

    // The interned format between start-up resolution and shutdown, else null.
    MeshVertexFormat* GetFormat() const { return m_Format; }
    bool IsRegistered() const { return m_Registered; }
    static int32_t GetRegistrationCount();

private:
    void Register();
    friend void ResolveStaticVertexFormats();
    friend void ClearStaticVertexFormats();

    bool m_Explicit;
    bool m_Registered = false;
    uint32_t m_Mask;
    MeshVertexFormat* m_Format = nullptr;
    VertexChannelsInfo m_Channels;
};
void ResolveStaticVertexFormats();
void ClearStaticVertexFormats();

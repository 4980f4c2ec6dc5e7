/*
 * Turns a mesh's channel layout and the channels a shader wants into vertex declarations, with a
 * source for channels the mesh lacks. The manager keeps one format object per distinct layout, and
 * each format caches the declarations it obtains from the device by a small slot index. A missing
 * texture coordinate repeats a lower one where it can; other gaps read from a shared stream of
 * default values. Static formats register themselves in a fixed table at construction and receive
 * their format pointer once ResolveStaticVertexFormats runs.
 */
#include "Runtime/Graphics/MeshVertexFormat.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
typedef VertexChannelsInfo::Channel DeclChannel;

constexpr uint32_t kNormalTangentColorMask = (1u << kVertexAttrNormal) | (1u << kVertexAttrTangent) | (1u << kVertexAttrColor);
constexpr uint32_t kBlendMask = kSkinningChannelsMask;

// Where the 20-byte default vertex supplies a channel.
DeclChannel DefaultStreamChannel(int channel, uint8_t stream)
{
    uint8_t offset = 0;
    uint8_t format = kChannelFormatUNorm8;
    switch (channel)
    {
        case kVertexAttrColor: offset = 4; break;
        case kVertexAttrNormal: offset = 8; break;
        case kVertexAttrTangent: offset = 12; break;
        case kVertexAttrBlendWeights: offset = 16; break;
        case kVertexAttrBlendIndices: format = kChannelFormatUInt8; break;
        default: break;
    }
    return {stream, offset, format, 4};
}

bool IsTexCoord(int channel)
{
    return channel >= kVertexAttrTexCoord0 && channel <= kVertexAttrTexCoord7;
}

// The channel set a cache slot's declaration is built for.
uint32_t CacheSlotChannels(int32_t index, uint32_t formatMask)
{
    uint32_t set = formatMask;
    if ((index & 1) != 0)
        set |= kNormalTangentColorMask;
    static constexpr uint32_t kTexCoords[4] = {0, 0x30, 0xF0, 0xFF0};
    set |= kTexCoords[(index >> 1) & 3];
    if ((index & 8) != 0)
        set |= kBlendMask;
    else
        set &= ~kBlendMask;
    return set;
}

RuntimeStatic<MeshVertexFormatManager> s_MeshVertexFormatManager(kMemGeometry, 16, "Managers", "MeshVertexFormatManager", true);

// Zero and null are constant initializers, so both are ready before the constructor of any static
// StaticVertexFormat in another source file registers here.
StaticVertexFormat* s_StaticFormats[StaticVertexFormat::kMaxRegistrations];
int32_t s_StaticFormatCount = 0;
} // namespace

MeshVertexFormat::MeshVertexFormat(const VertexChannelsInfo& channels)
    : m_Channels(channels)
{
    for (std::atomic<VertexDeclaration*>& slot : m_Declarations)
        slot.store(nullptr, std::memory_order_relaxed);
    for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
    {
        if (!channels.channels[c].IsValid())
            continue;
        m_ChannelMask |= 1u << c;
        // The highest stream used plus one, so gaps count: channels in streams 0 and 2 give 3.
        // Extra and default streams are numbered from here.
        if (channels.channels[c].stream + 1 > m_StreamCount)
            m_StreamCount = static_cast<uint8_t>(channels.channels[c].stream + 1);
    }
}

// For example, a format mask of 0x11 and a wanted mask of 0x51 miss 0x40, which gives index 4;
// CacheSlotChannels turns that back into 0xF1, which covers the request.
int32_t MeshVertexFormat::GetCacheIndex(uint32_t wantedMask, uint32_t formatMask)
{
    const uint32_t missing = wantedMask & ~formatMask;
    // The texture coordinate groups are nested, so the highest missing one must be tested first;
    // it brings in the lower ones.
    int32_t index = (missing & kNormalTangentColorMask) != 0 ? 1 : 0;
    if ((missing & 0xF00) != 0)
        index |= 3 << 1;
    else if ((missing & 0xC0) != 0)
        index |= 2 << 1;
    else if ((missing & 0x30) != 0)
        index |= 1 << 1;
    // Tests the wanted mask and not the missing one, because the slot also has to tell whether
    // skinning channels the format does have are to be left out.
    if ((wantedMask & kBlendMask) != 0)
        index |= 8;
    return index;
}

VertexChannelsInfo MeshVertexFormat::BuildDeclarationChannels(uint32_t channelSet, const MeshVertexFormat* extraFormat) const
{
    // Extra channels replace the mesh's own in this copy, with their streams moved behind the
    // mesh's. With one mesh stream, an extra color in stream 0 moves to stream 1 and defaults use
    // stream 2.
    VertexChannelsInfo source = m_Channels;
    uint32_t firstFree = m_StreamCount;
    if (extraFormat != nullptr)
    {
        for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
        {
            const DeclChannel& extra = extraFormat->m_Channels.channels[c];
            if (!extra.IsValid())
                continue;
            const uint32_t stream = extra.stream + m_StreamCount;
            // Stream numbers end at 7. A channel beyond that becomes invalid and does not fall
            // back to the mesh's own; it is then filled like any other missing channel.
            if (stream > 7)
                source.channels[c] = DeclChannel();
            else
                source.channels[c] = {static_cast<uint8_t>(stream), extra.offset, extra.format, extra.dimension};
        }
        firstFree += extraFormat->m_StreamCount;
    }
    VertexChannelsInfo result;
    const DeclChannel* lastTexCoord = nullptr;
    for (int c = 0; c < VertexChannelsInfo::kChannelCount && (channelSet >> c) != 0; ++c)
    {
        const DeclChannel& channel = source.channels[c];
        if ((channelSet & (1u << c)) != 0)
        {
            if (channel.IsValid())
                result.channels[c] = channel;
            else if (IsTexCoord(c) && lastTexCoord != nullptr)
                result.channels[c] = *lastTexCoord;
            else
                result.channels[c] = DefaultStreamChannel(c, static_cast<uint8_t>(firstFree));
        }
        // Noted even when the channel itself was not asked for, so that a higher missing
        // coordinate can still repeat it. The pointer refers to the local source table, which
        // outlives the loop.
        if (IsTexCoord(c) && channel.IsValid())
            lastTexCoord = &channel;
    }
    return result;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t wantedMask, const MeshVertexFormat* extraFormat) const
{
    // The slots describe this format alone, so a combination with an extra format bypasses them
    // and uses the exact wanted mask.
    if (extraFormat != nullptr)
        return device.GetCachedVertexDeclaration(BuildDeclarationChannels(wantedMask, extraFormat), 0);
    const int32_t index = GetCacheIndex(wantedMask, m_ChannelMask);
    VertexDeclaration* cached = m_Declarations[index].load(std::memory_order_acquire);
    if (cached != nullptr)
        return cached;
    // Built from the slot's channel set, not from wantedMask, since later requests with other
    // masks reuse the entry. Threads that find the slot empty together each ask the device and
    // store their result; no lock is taken.
    VertexDeclaration* declaration = device.GetCachedVertexDeclaration(BuildDeclarationChannels(CacheSlotChannels(index, m_ChannelMask), nullptr), 0);
    m_Declarations[index].store(declaration, std::memory_order_release);
    return declaration;
}

// Slots do not record which device filled them. Once emptied, the next request asks the device
// passed to it.
void MeshVertexFormat::ForgetDeclarations()
{
    for (std::atomic<VertexDeclaration*>& slot : m_Declarations)
        slot.store(nullptr, std::memory_order_release);
}

bool MeshVertexFormatManager::KeyLess::operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
{
    // Seven 64-bit words cover the 14 four-byte channel records. The order has no meaning beyond
    // being consistent, and two layouts are equal only if every byte matches, including those of
    // unused channels.
    uint64_t x[7], y[7];
    std::memcpy(x, &a, sizeof(x));
    std::memcpy(y, &b, sizeof(y));
    for (int i = 0; i < 7; ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return false;
}

MeshVertexFormatManager::MeshVertexFormatManager(MemLabelId label)
    : m_Label(label)
{
}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        VZ_DELETE(entry.second, m_Label);
}

// The manager owns the result, and the pointer stays valid until the manager is destroyed. The map
// is not locked here, so calls must not overlap.
MeshVertexFormat* MeshVertexFormatManager::GetOrCreateFormat(const VertexChannelsInfo& channels)
{
    auto found = m_Formats.find(channels);
    if (found != m_Formats.end())
        return found->second;
    MeshVertexFormat* format = VZ_NEW(MeshVertexFormat, m_Label)(channels);
    m_Formats.emplace(channels, format);
    return format;
}

void MeshVertexFormatManager::ForgetDeclarations()
{
    for (auto& entry : m_Formats)
        entry.second->ForgetDeclarations();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_MeshVertexFormatManager;
}

void ForgetMeshVertexDeclarations()
{
    // Looks only for an existing manager, so that clearing does not create one.
    if (MeshVertexFormatManager* manager = s_MeshVertexFormatManager.GetIfCreated())
        manager->ForgetDeclarations();
}

VertexDeclaration* BuildDeclarationFromChannels(const VertexChannelsInfo& channels, GfxDevice& device, uint32_t mask, int32_t firstDefaultStream,
                                                bool floatNormals)
{
    VertexChannelsInfo result;
    int32_t nextStream = firstDefaultStream;
    // Both streams get a number only when a channel first needs them, so whichever is needed first
    // takes firstDefaultStream. Code that binds the buffers must follow the same order.
    int32_t defaultStream = -1, floatStream = -1;
    for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        if (channels.channels[c].IsValid())
        {
            result.channels[c] = channels.channels[c];
            continue;
        }
        if (floatNormals && (c == kVertexAttrNormal || c == kVertexAttrTangent))
        {
            if (floatStream < 0)
                floatStream = nextStream++;
            const bool normal = c == kVertexAttrNormal;
            // The float stream holds a three-component normal at byte 0 and a four-component
            // tangent at byte 12.
            result.channels[c] = {
                static_cast<uint8_t>(floatStream), static_cast<uint8_t>(normal ? 0 : 12), kChannelFormatFloat, static_cast<uint8_t>(normal ? 3 : 4)};
            continue;
        }
        if (defaultStream < 0)
            defaultStream = nextStream++;
        result.channels[c] = DefaultStreamChannel(c, static_cast<uint8_t>(defaultStream));
    }
    return device.GetCachedVertexDeclaration(result, 2);
}

bool NeedsDefaultStream(uint32_t wantedMask, uint32_t availableMask)
{
    const uint32_t missing = wantedMask & ~availableMask;
    if (missing == 0)
        return false;
    // Past this test only texture coordinates are missing.
    if ((missing & ~kTexCoordChannelsMask) != 0)
        return true;
    // With only 0x20 available, wanting 0x30 needs the stream because nothing lies below the
    // missing 0x10, while wanting 0x60 does not. Both masks are nonzero at the final bit scans, as
    // __builtin_ctz requires.
    const uint32_t available = availableMask & kTexCoordChannelsMask;
    if ((available & (1u << kVertexAttrTexCoord0)) != 0)
        return false;
    if (available == 0)
        return true;
    // A missing texture coordinate above an available one aliases it.
    return __builtin_ctz(missing) < __builtin_ctz(available);
}

uint32_t GetDefaultStreamChannels(uint32_t wantedMask, uint32_t availableMask)
{
    const uint32_t missing = wantedMask & ~availableMask;
    uint32_t result = missing & kNormalTangentColorMask;
    // One bit stands for all missing texture coordinates, since their defaults share the same
    // bytes: missing 0xC0 without the first coordinate reports 0x10.
    if ((missing & kTexCoordChannelsMask) != 0 && (availableMask & (1u << kVertexAttrTexCoord0)) == 0)
        result |= 1u << kVertexAttrTexCoord0;
    return result;
}

StaticVertexFormat::StaticVertexFormat(uint32_t mask)
    : m_Explicit(false)
    , m_Mask(mask)
{
    Register();
}

StaticVertexFormat::StaticVertexFormat(const VertexChannelsInfo& channels)
    : m_Explicit(true)
    , m_Mask(0)
    , m_Channels(channels)
{
    Register();
}

StaticVertexFormat::~StaticVertexFormat()
{
    if (!m_Registered)
        return;
    for (int32_t i = 0; i < s_StaticFormatCount; ++i)
    {
        if (s_StaticFormats[i] != this)
            continue;
        // The last entry fills the hole, so the table stays dense but its order can change. If
        // this entry is itself the last, it is simply nulled.
        s_StaticFormats[i] = s_StaticFormats[--s_StaticFormatCount];
        s_StaticFormats[s_StaticFormatCount] = nullptr;
        break;
    }
}

void StaticVertexFormat::Register()
{
    // The table is full: the registration is refused and its format stays null.
    VZ_ASSERT(s_StaticFormatCount < kMaxRegistrations, "no room for another static vertex format");
    if (s_StaticFormatCount >= kMaxRegistrations)
        return;
    // The table stores the object's address, so the object has to stay in place until its
    // destructor removes it.
    s_StaticFormats[s_StaticFormatCount++] = this;
    m_Registered = true;
}

int32_t StaticVertexFormat::GetRegistrationCount()
{
    return s_StaticFormatCount;
}

// May run again: the manager returns the same format for the same channels. A format registered
// after a run stays unresolved until the next.
void ResolveStaticVertexFormats()
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    for (int32_t i = 0; i < s_StaticFormatCount; ++i)
    {
        StaticVertexFormat& registration = *s_StaticFormats[i];
        VertexChannelsInfo channels = registration.m_Channels;
        if (!registration.m_Explicit)
        {
            ChannelInfo built[kVertexAttrCount];
            BuildSingleStreamChannels(built, kDefaultChannelFormats, registration.m_Mask, 0);
            static_assert(sizeof(built) == sizeof(channels), "the device layout and the channel table are the same 14 records");
            std::memcpy(&channels, built, sizeof(channels));
        }
        registration.m_Format = manager.GetOrCreateFormat(channels);
    }
}

// Drops the pointers but keeps the registrations, so a later resolve can fill them again. The
// formats themselves belong to the manager and are not deleted here.
void ClearStaticVertexFormats()
{
    for (int32_t i = 0; i < s_StaticFormatCount; ++i)
        s_StaticFormats[i]->m_Format = nullptr;
}

#pragma once
// The pools of short-lived render textures and GPU buffers. A temporary is asked for by
// descriptor, used and released; released ones are kept per exact descriptor (the most recently
// released handed out first) and destroyed once unused for more than the collection's maximum
// age. GPU buffers are pooled alike by size, target and stride (the device layer's pool, which the
// global manager installs while it exists). Also the pair of temporaries of a stereo camera. One
// global manager made and destroyed by the player. Main thread, no lock.
#include <cstdint>
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/GfxDevice/TempGfxBufferPool.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/MemoryPool.h"

class RenderBufferManager
{
public:
    // Request flags of GetTempBufferBySize.
    static constexpr uint32_t kTempCube = 0x1;
    static constexpr uint32_t kTempFromScript = 0x2;
    static constexpr uint32_t kTempDepthSurfaceOption = 0x4;
    static constexpr uint32_t kTempRandomWrite = 0x10;
    static constexpr uint32_t kTempArray = 0x20;
    static constexpr uint32_t kTempDynamicScale = 0x40;
    static constexpr uint32_t kTempBindMS = 0x80;
    static constexpr uint32_t kTempMipMap = 0x100;
    static constexpr uint32_t kTempNoGenerateMips = 0x200;

    class Textures
    {
    public:
        Textures();
        ~Textures();
        RenderTexture* GetTempBuffer(RenderTextureDesc& desc);
        RenderTexture* GetTempBufferBySize(int32_t width, int32_t height, int32_t depthFormat, uint32_t colorFormat, uint32_t tempFlags,
                                           int32_t antiAliasing, uint32_t memoryless);
        RenderTexture* GetTempBufferBySizeAndVolume(int32_t width, int32_t height, int32_t volumeDepth, int32_t depthFormat, uint32_t colorFormat,
                                                    uint32_t tempFlags, int32_t antiAliasing, uint32_t memoryless);
        void ReleaseTempBuffer(RenderTexture* texture);
        void GarbageCollect(int32_t maxAge);
        void ReleaseAll();

        int32_t GetCameraStereoMode() const { return m_CameraStereoMode; }
        void SetCameraStereoMode(int32_t mode) { m_CameraStereoMode = mode; }
        int32_t GetCreatedCount() const { return m_CreatedCount; }
        // Free entries kept for the descriptor.
        int32_t CountFree(const RenderTextureDesc& desc) const;

    private:
        struct TextureEntry
        {
            TextureEntry* previous;
            TextureEntry* next;
            int32_t frameStamp;
            InstanceID texture;
        };
        struct DescHash
        {
            uint32_t operator()(const RenderTextureDesc& desc) const;
        };
        struct DescEqual
        {
            bool operator()(const RenderTextureDesc& a, const RenderTextureDesc& b) const;
        };
        typedef hash_map<RenderTextureDesc, TextureEntry*, DescHash, DescEqual> FreeMap;

        void DestroyEntry(TextureEntry* entry);
        // Takes the newest free entry of the bucket; the bucket goes when it was the last.
        TextureEntry* TakeNewest(FreeMap::iterator bucket);

        MemoryPool m_EntryPool;
        FreeMap m_Free;
        // Circular list head of the temporaries handed out.
        TextureEntry m_InUse;
        int32_t m_CameraStereoMode = 0;
        int32_t m_CreatedCount = 0;
        int32_t m_FrameCounter = 0;
    };

    static void Create();
    static void Destroy();

    Textures& GetTextures() { return m_Textures; }
    const Textures& GetTextures() const { return m_Textures; }
    TempGfxBufferPool& GetBuffers() { return m_Buffers; }
    void GarbageCollect(int32_t maxAge);
    void ReleaseAll();
    GfxBuffer* GetTempGfxBuffer(uint64_t size, uint32_t target, uint32_t stride) { return m_Buffers.GetTempGfxBuffer(size, target, stride); }
    void ReleaseTempGfxBuffer(GfxBuffer* buffer) { m_Buffers.ReleaseTempGfxBuffer(buffer); }

private:
    Textures m_Textures;
    TempGfxBufferPool m_Buffers;
};

// The global manager; GetRenderBufferManagerPtr answers null before Create and after Destroy.
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();

// The two eyes' temporaries of a stereo camera.
class StereoRenderTexture
{
public:
    ~StereoRenderTexture();
    void Allocate(const RenderTextureDesc& desc);
    void Release();
    RenderTexture* GetEye(int32_t eye) const { return eye != 0 && m_Right != nullptr ? m_Right : m_Left; }
    bool IsEmpty() const { return m_Left == nullptr; }

private:
    RenderTexture* m_Left = nullptr;
    RenderTexture* m_Right = nullptr;
    bool m_Allocated = false;
};

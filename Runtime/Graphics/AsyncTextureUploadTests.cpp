// Textures whose pixels lie in a resource file: the upload reads the file range, pads, gathers or
// decompresses on its way, and the device's thread uploads what arrives; a texture destroyed
// meanwhile leaves its device textures to a delayed release.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/AsyncUploadTestSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The recording device, keeping the bytes of every texture upload.
class UploadCapturingDevice : public RecordingGfxDevice
{
public:
    // The bytes are copied, so a test can still compare them after the call's data pointer has
    // stopped being valid.
    struct Upload
    {
        // One of the literals the overrides below hand to Keep: 2D, Cube, 3D or 2DArray.
        std::string kind;
        uint32_t id;
        std::vector<uint8_t> bytes;
        // Width of the top level that was sent; for a cube it is the face size.
        int32_t width;
        int32_t mipCount;
    };
    std::vector<Upload> m_Uploads;

    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height, uint32_t format,
                         int32_t mips, uint32_t flags) override
    {
        // The base class runs first so that the call is also recorded in m_Calls; the
        // destroyed-texture test looks there for the order of upload and deletion.
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mips, flags);
        Keep("2D", texture, data, size, width, mips);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, uint32_t format, int32_t mips,
                           uint32_t flags) override
    {
        // The size covers all six faces together, which is why the cube rows can compare the kept
        // bytes with a whole file.
        RecordingGfxDevice::UploadTextureCube(texture, data, size, faceSize, format, mips, flags);
        Keep("Cube", texture, data, size, faceSize, mips);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth, uint32_t format,
                         int32_t mips, uint32_t flags) override
    {
        RecordingGfxDevice::UploadTexture3D(texture, data, size, width, height, depth, format, mips, flags);
        Keep("3D", texture, data, size, width, mips);
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t, int32_t count, uint32_t,
                              int32_t mips, uint32_t) override
    {
        // The size comes in per element, so it is multiplied by the count: three elements of 1024
        // bytes keep 3072. The base class is not called here, so this override adds nothing but
        // the kept copy.
        Keep("2DArray", texture, data, elementSize * size_t(count), width, mips);
    }
    // The uploads to the ID.
    std::vector<Upload> UploadsOf(TextureID id) const
    {
        // Answers copies in upload order, so the result stays valid when m_Uploads is cleared or
        // grows.
        std::vector<Upload> found;
        for (const Upload& upload : m_Uploads)
            if (upload.id == id.m_ID)
                found.push_back(upload);
        return found;
    }
    bool Deleted(TextureID id) const
    {
        // Compares the whole recorded call, so ID 1 does not match a deletion of ID 12. m_Calls
        // runs over the device's life: a deletion made before the upload counts here too, and a
        // test that cares about the order has to search m_Calls itself.
        return std::find(m_Calls.begin(), m_Calls.end(), "DeleteTexture(" + std::to_string(id.m_ID) + ")") != m_Calls.end();
    }

    // Making 2D textures ahead, as the Metal device does: IDs in m_Entries hold a texture; each
    // step is kept with whether it ran on the thread that drives the device (this test's).
    struct AheadDesc
    {
        // Copied from the caller's description. Its data pointer is not copied deeply:
        // ApplyAsyncTexture reads through it later, so the pixels have to outlive that step.
        GfxAsyncTextureParams params;
        // Filled by ApplyAsyncTexture and handed to m_Levels when the descriptor is destroyed;
        // stays without bytes when the levels were never applied.
        std::vector<uint8_t> levels;
        // Set by CreateTextureAsync. It decides whether destroying the descriptor registers a
        // texture or drops it.
        bool created = false;
        std::atomic<bool> destroyed{false};
    };
    bool CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t, int32_t, uint32_t, bool* outHasEntry, bool* outOther) override
    {
        // Other dimensions are refused, so they take the ordinary upload path and both out
        // parameters stay untouched.
        if (dimension != 2)
            return false;
        *outHasEntry = m_Entries.count(texture.m_ID) != 0;
        *outOther = true;
        // By now outHasEntry tells whether the ID already holds a texture, which is what sends a
        // job to a fresh ID instead of the texture's own.
        return true;
    }
    GfxAsyncTextureDesc* CreateAsyncTextureDesc(const GfxAsyncTextureParams& params) override
    {
        Step("desc " + std::to_string(params.texture.m_ID) + " " + std::to_string(params.width) + "x" + std::to_string(params.height) + " mips " +
             std::to_string(params.mipCount));
        // The caller sees an opaque pointer. The object lives until DestroyAsyncTextureDesc passes
        // it to m_DestroyedDescs, so a descriptor never destroyed would leak.
        return reinterpret_cast<GfxAsyncTextureDesc*>(new AheadDesc{params, {}});
    }
    bool CreateTextureAsync(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle*& outHandle) override
    {
        // The ID is the one in the descriptor, which is a fresh one when the texture's own already
        // had an entry.
        const uint32_t id = reinterpret_cast<AheadDesc*>(desc)->params.texture.m_ID;
        Step("create " + std::to_string(id));
        reinterpret_cast<AheadDesc*>(desc)->created = !m_RefuseAhead;
        // The reason jobs create into fresh IDs: the device's thread may be using the texture that
        // an entry holds.
        EXPECT_EQ(0u, m_Entries.count(id)) << "an entry is never touched off the device's thread";
        // A refusal leaves a null handle along with the false answer, so there is neither a level
        // upload nor a handle to destroy afterwards.
        outHandle = m_RefuseAhead ? nullptr : new GfxAsyncTextureHandle();
        return !m_RefuseAhead;
    }
    void ApplyAsyncTexture(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle*) override
    {
        // The call is tolerated but noted as a step, so that a test comparing the exact list of
        // steps fails on it.
        if (desc == nullptr)
        {
            Step("apply without a descriptor");
            return;
        }
        AheadDesc& ahead = *reinterpret_cast<AheadDesc*>(desc);
        // Noted before the hold below, so a held upload already shows in AllSteps while it waits.
        Step("apply " + std::to_string(ahead.params.texture.m_ID));
        {
            // The lock has its own scope, so it is released before the levels are copied.
            std::unique_lock<std::mutex> lock(m_HoldMutex);
            if (m_HoldLevels)
            {
                // Counted under m_HoldMutex and then announced, which is how
                // WaitForAHeldLevelUpload learns that a job has really reached this point.
                ++m_HeldLevelUploads;
                m_HoldChanged.notify_all();
                // The wait gives up the mutex while it sleeps, so HoldLevelUploads can take it to
                // clear the flag; the predicate guards against spurious wake-ups.
                m_HoldChanged.wait(lock, [this] { return !m_HoldLevels; });
            }
        }
        // Checked after the hold, since the descriptor may be destroyed while the job sleeps. The
        // extra step then breaks the expected list and the levels are left alone.
        if (ahead.destroyed.load())
        {
            Step("apply after its descriptor went " + std::to_string(ahead.params.texture.m_ID));
            return;
        }
        // Four bytes a pixel and the top level alone: 16x16 gives 1024 bytes. Lower levels of a
        // mipped texture are not kept, and another pixel size would need a different factor.
        const size_t size = size_t(ahead.params.width) * size_t(ahead.params.height) * 4;
        ahead.levels.assign(ahead.params.data, ahead.params.data + size);
    }
    void DestroyAsyncTextureHandle(GfxAsyncTextureHandle* handle) override
    {
        // Noted so that tests can check the handle goes before its descriptor is registered.
        Step("handle");
        delete handle;
    }
    void DestroyAsyncTextureDesc(GfxAsyncTextureDesc* desc) override
    {
        AheadDesc* ahead = reinterpret_cast<AheadDesc*>(desc);
        // A descriptor whose creation was refused says "drop" and leaves m_Entries and m_Levels as
        // they were.
        Step((ahead->created ? "register " : "drop ") + std::to_string(ahead->params.texture.m_ID));
        if (ahead->created)
        {
            // From here on CanCreateTextureAsync reports an entry for this ID, so a later upload
            // to it would be made under a fresh one.
            m_Entries.insert(ahead->params.texture.m_ID);
            m_Levels[ahead->params.texture.m_ID] = ahead->levels;
        }
        // Kept until the device goes: a level upload still running on its job sees that its
        // descriptor went instead of reading freed memory.
        ahead->destroyed.store(true);
        // Taken after Step has released the same mutex: std::mutex is not recursive, so calling
        // Step while holding this lock would deadlock.
        std::lock_guard<std::mutex> lock(m_StepMutex);
        m_DestroyedDescs.emplace_back(ahead);
    }
    void ReplaceTextureResource(TextureID destination, TextureID source) override
    {
        Step("replace " + std::to_string(destination.m_ID) + " " + std::to_string(source.m_ID));
        // After the swap the destination has the new levels and the source has what the
        // destination held. An ID without levels gets an empty vector from operator[], so the swap
        // works for it too.
        std::swap(m_Levels[destination.m_ID], m_Levels[source.m_ID]);
        RecordingGfxDevice::ReplaceTextureResource(destination, source);
    }
    void Step(const std::string& step)
    {
        // Steps arrive from jobs as well as from the device's thread, so the list is guarded.
        std::lock_guard<std::mutex> lock(m_StepMutex);
        // The suffix is part of the step's text: expected lists have to spell it out, and
        // DeviceThreadSteps filters by it.
        m_Steps.push_back(step + (std::this_thread::get_id() == m_DeviceThread ? "" : " (off the device thread)"));
    }
    // While held, a level upload waits in ApplyAsyncTexture (on its job) until released.
    void HoldLevelUploads(bool hold)
    {
        {
            std::lock_guard<std::mutex> lock(m_HoldMutex);
            m_HoldLevels = hold;
        }
        // Notified after the lock is released, so a woken job can take the mutex at once. When a
        // hold begins the notification changes nothing for the waiters.
        m_HoldChanged.notify_all();
    }
    bool WaitForAHeldLevelUpload(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_HoldMutex);
        // Answers the predicate's value at the timeout, so false means that no upload was held in
        // time. The count never goes down: once one upload has been held this answers true, even
        // after the release.
        return m_HoldChanged.wait_for(lock, timeout, [this] { return m_HeldLevelUploads > 0; });
    }
    std::vector<std::string> AllSteps()
    {
        // Answers a copy made under the lock, so it can be called while jobs are still adding
        // steps.
        std::lock_guard<std::mutex> lock(m_StepMutex);
        return m_Steps;
    }
    // The steps taken on the thread that drives the device.
    std::vector<std::string> DeviceThreadSteps()
    {
        // The filter runs under the lock too; the result keeps the steps' order.
        std::lock_guard<std::mutex> lock(m_StepMutex);
        std::vector<std::string> steps;
        for (const std::string& step : m_Steps)
            if (step.find("(off the device thread)") == std::string::npos)
                steps.push_back(step);
        return steps;
    }
    // Set before the upload starts, since CreateTextureAsync reads it off the device's thread
    // without a lock.
    bool m_RefuseAhead = false;
    // Guards m_HoldLevels and m_HeldLevelUploads. m_StepMutex is separate, so steps can still be
    // noted while an upload is held.
    std::mutex m_HoldMutex;
    std::condition_variable m_HoldChanged;
    bool m_HoldLevels = false;
    int32_t m_HeldLevelUploads = 0;
    // IDs that hold a texture. Tests add to it directly to pretend that an ID was in use before.
    std::set<uint32_t> m_Entries;
    std::map<uint32_t, std::vector<uint8_t>> m_Levels;
    // Tests that read this without the lock do so once their request is done, when no job adds to
    // it any more.
    std::vector<std::string> m_Steps;
    std::mutex m_StepMutex;
    std::vector<std::unique_ptr<AheadDesc>> m_DestroyedDescs;
    // The thread that constructs the device, which is the one that runs the test, since the
    // fixture holds the device as a member.
    std::thread::id m_DeviceThread = std::this_thread::get_id();

private:
    void Keep(const char* kind, TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t mips)
    {
        // Copies size bytes from data, so the size passed has to be the full extent of the upload
        // and not that of one face or element.
        m_Uploads.push_back(Upload{kind, texture.m_ID, std::vector<uint8_t>(data, data + size), width, mips});
    }
};

// Not zero, so an upload that ignored the file offset would start with the filler bytes and fail
// the comparisons.
constexpr uint32_t kStreamOffset = 16;

// The table's rows reach the fixture's helpers through a reference: they are public.
class AsyncTextureUploadTest : public testing::Test
{
public:
    void SetUp() override
    {
        // The caps are shared by the whole process, so they are saved before the first change and
        // put back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().has3DTexture = true;
        GetGraphicsCaps().has2DArrayTexture = true;
        // The 100x100 textures below are expected to arrive 128 wide under this setting.
        GetGraphicsCaps().npotLevel = 1;
    }
    void TearDown() override
    {
        // Destroyed first, because a texture whose upload is still pending queues a release, which
        // the slices after it then run.
        DestroyTestTextures(m_Objects);
        // Releases still queued run before the device goes.
        Slices(4);
        // Restored last, so the remaining uploads and releases still run under the caps the test
        // chose.
        GetGraphicsCaps() = m_SavedCaps;
    }
    template<typename T>
    T& Make()
    {
        // The object is noted in m_Objects, so the reference is good until DestroyTestTextures
        // runs on that list.
        return MakeTestTexture<T>(m_Objects);
    }
    // Writes the bytes at kStreamOffset of a new file and names that range as the texture's pixels.
    void StreamFrom(Texture& texture, const std::string& name, const uint8_t* bytes, size_t size, bool write = true)
    {
        const std::string path = m_Directory / name;
        // Without writing, the texture names a file that does not exist, as the missing-file test
        // needs.
        if (write)
        {
            // The filler comes first and the pixels follow: 1024 bytes of pixels make a file of
            // 1040 bytes.
            std::vector<uint8_t> file(kStreamOffset, 0xEE);
            file.insert(file.end(), bytes, bytes + size);
            EXPECT_TRUE(vfs_test::WriteWholeFile(path, file));
        }
        StreamingInfo info;
        info.path = path.c_str();
        info.offset = kStreamOffset;
        // The range holds the pixels alone, without the filler in front. The size is narrowed to
        // 32 bits, so test data has to stay below 4 GiB.
        info.size = uint32_t(size);
        texture.SetStreamData(info);
    }
    void StreamStore(Texture2D& texture, const std::string& name)
    {
        const SharedTextureData& data = *texture.GetSharedTextureData();
        // Writes what the texture stores at this moment, so a test has to fill its pixels before
        // calling this.
        StreamFrom(texture, name, data.GetData(), size_t(data.GetImageSize()) * size_t(data.GetImageCount()));
    }
    // Waits on the device's thread (this one) until the request is done.
    void Wait(const AsyncUploadHandle& handle)
    {
        // Default settings are enough; the wait itself drives the manager, so no slices are needed
        // beside it.
        AsyncUploadBufferSettings settings;
        m_Device.WaitForAsyncUpload(handle, &settings);
    }
    void Slices(int32_t count)
    {
        // Runs exactly this many updates on the calling thread. The file read goes on elsewhere,
        // so a fixed count does not promise that an upload has arrived.
        AsyncUploadBufferSettings settings;
        for (int32_t i = 0; i < count; ++i)
            GetAsyncUploadManager().TimeSlicedUpdate(m_Device, 100, settings);
    }
    static std::string Messages(const ScopedLogCapture& capture)
    {
        std::string text;
        // Entries are joined with line breaks, so a test can search for part of a message without
        // knowing how many were logged.
        for (const CapturedLogEntry& entry : capture.GetEntries())
            text += entry.message + "\n";
        return text;
    }

    // Declared before m_Scope, which is built from it: members are destroyed in reverse order, so
    // the scope goes while the device still exists.
    UploadCapturingDevice m_Device;
    AsyncUploadTestScope m_Scope{m_Device};
    vfs_test::TempDirectory m_Directory;
    std::vector<InstanceID> m_Objects;
    GraphicsCaps m_SavedCaps;
};

// Face f, level l of a cube of RGBA32 faces: every byte 16 f + l.
std::vector<uint8_t> CubeFaces(int32_t side, int32_t levels, int32_t firstLevel)
{
    std::vector<uint8_t> bytes;
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t level = firstLevel; level < levels; ++level)
        {
            // Held at 1, so a small level never has a zero edge: side 256 gives 1 at level 8.
            const int32_t edge = std::max(side >> level, 1);
            // The level number is the absolute one, even when leading levels are left out.
            // CubeFaces(256, 9, 2) starts face 1 with a 64x64 level of bytes 18. The largest value
            // there is 16 * 5 + 8 = 88, and values stay distinct between faces while there are at
            // most 16 levels.
            bytes.insert(bytes.end(), size_t(edge) * edge * 4, uint8_t(16 * face + level));
        }
    return bytes;
}
} // namespace

// One row per kind of upload: what the device receives once the request is done.
TEST_F(AsyncTextureUploadTest, EachKindArrivesOnTheDeviceAsItsUploadPathShapesIt)
{
    struct Case
    {
        // Shown through SCOPED_TRACE, so a failure names its row.
        const char* name;
        // Makes the streamed texture, starts its upload and answers what the device must have seen.
        std::function<void(AsyncTextureUploadTest&, ScopedLogCapture&)> run;
    };
    // The lambdas capture nothing and get the fixture as a parameter. An ASSERT inside one leaves
    // that lambda alone, so the later rows still run.
    const Case cases[] = {
        {"a full-chain cube with two levels skipped arrives gathered, 64 square with 7 levels",
         [](AsyncTextureUploadTest& test, ScopedLogCapture& capture) {
             Cubemap& cube = test.Make<Cubemap>();
             // A mip count of -1 asks for the full chain: 256 down to 1 is nine levels, as the
             // next check confirms.
             ASSERT_TRUE(cube.InitTexture(256, 256, kFormatRGBA8_UNorm, Texture2D::kMipChain, -1));
             ASSERT_EQ(9, cube.GetMipmapCount());
             const std::vector<uint8_t> file = CubeFaces(256, 9, 0);
             // Each face is 4 * 87381 = 349524 bytes, 2097144 for the file. A mismatch would shift
             // every face after the first, so it stops the row here.
             ASSERT_EQ(size_t(cube.GetImageDataSize()) * 6, file.size());
             test.StreamFrom(cube, "cube.resS", file.data(), file.size());
             // Skipping two levels turns 256 into 256 >> 2 = 64 and leaves 9 - 2 = 7 levels. The
             // faces are then no longer contiguous in the file, so they have to be gathered.
             cube.StartAsyncUpload(2);
             test.Wait(cube.GetAsyncUploadHandle());
             const auto uploads = test.m_Device.UploadsOf(cube.GetTextureID());
             ASSERT_EQ(1u, uploads.size());
             EXPECT_EQ("Cube", uploads[0].kind);
             EXPECT_EQ(64, uploads[0].width);
             EXPECT_EQ(7, uploads[0].mipCount);
             // Faces in order, each from its third level down.
             EXPECT_TRUE(uploads[0].bytes == CubeFaces(256, 9, 2));
             EXPECT_EQ("", Messages(capture));
         }},
        {"a cube whose faces do not hold their full chain arrives without skipping levels",
         [](AsyncTextureUploadTest& test, ScopedLogCapture& capture) {
             Cubemap& cube = test.Make<Cubemap>();
             // Three levels instead of the nine of a full chain, which is the condition that turns
             // skipping off.
             ASSERT_TRUE(cube.InitTexture(256, 256, kFormatRGBA8_UNorm, Texture2D::kMipChain, 3));
             ASSERT_EQ(3, cube.GetMipmapCount());
             // Each face: its three levels, then the rest of the face's stored size.
             std::vector<uint8_t> file;
             for (int32_t face = 0; face < 6; ++face)
             {
                 for (int32_t level = 0; level < 3; ++level)
                     file.insert(file.end(), size_t(256 >> level) * size_t(256 >> level) * 4, uint8_t(16 * face + level));
                 // Pads the face with zeros up to its stored size, so that face f starts at f
                 // times that size, where the upload expects it.
                 file.resize(size_t(face + 1) * size_t(cube.GetImageDataSize()), 0);
             }
             test.StreamFrom(cube, "short.resS", file.data(), file.size());
             // Two levels are asked for as in the row above; the checks below show that the
             // request is not followed and the file arrives whole.
             cube.StartAsyncUpload(2);
             test.Wait(cube.GetAsyncUploadHandle());
             const auto uploads = test.m_Device.UploadsOf(cube.GetTextureID());
             ASSERT_EQ(1u, uploads.size()) << Messages(capture);
             EXPECT_EQ(256, uploads[0].width);
             EXPECT_EQ(3, uploads[0].mipCount);
             EXPECT_TRUE(uploads[0].bytes == file);
             EXPECT_EQ("", Messages(capture));
         }},
        {"a Crunch cube is refused cleanly by the decoder stand-in: nothing reaches the device",
         [](AsyncTextureUploadTest& test, ScopedLogCapture& capture) {
             Cubemap& cube = test.Make<Cubemap>();
             // The qualified name picks the base class's overload, which takes the image count as
             // well; the 6 is one image per face.
             ASSERT_TRUE(cube.Texture2D::InitTexture(256, 256, 28, Texture2D::kMipChain, 6, -1));
             const std::vector<uint8_t> blob(4096, 0x5A);
             test.StreamFrom(cube, "crunch.resS", blob.data(), blob.size());
             cube.StartAsyncUpload(2);
             test.Wait(cube.GetAsyncUploadHandle());
             EXPECT_TRUE(test.m_Device.UploadsOf(cube.GetTextureID()).empty());
             const std::string messages = Messages(capture);
             // Both messages are expected: the decoding job reports its failure, and the upload
             // then reports that it sent nothing. The wait above still ends.
             EXPECT_NE(std::string::npos, messages.find("DoDeCruncherJob failed.")) << messages;
             EXPECT_NE(std::string::npos, messages.find("AsyncResourceUpload failed.")) << messages;
         }},
        {"a 3D texture on a device without 3D finishes without upload and without message",
         [](AsyncTextureUploadTest& test, ScopedLogCapture& capture) {
             Texture3D& volume = test.Make<Texture3D>();
             ASSERT_TRUE(volume.InitTexture(8, 8, 8, kFormatRGBA8_UNorm, 0, 1));
             test.StreamFrom(volume, "volume.resS", volume.GetPixelData(), size_t(volume.GetDataSize()));
             // Turned off after the texture is set up, so the upload alone meets the missing
             // support. It stays off for the rows that follow; a 3D row added after this one would
             // have to turn it on again.
             GetGraphicsCaps().has3DTexture = false;
             volume.StartAsyncUpload(0);
             const AsyncUploadHandle handle = volume.GetAsyncUploadHandle();
             test.Wait(handle);
             // The request has to finish even though nothing is uploaded, or whoever waits on it
             // would never get on.
             EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(handle));
             EXPECT_TRUE(test.m_Device.UploadsOf(volume.GetTextureID()).empty());
             EXPECT_EQ("", Messages(capture));
         }},
        {"usage mode 6 uploads one texture from the padded image",
         [](AsyncTextureUploadTest& test, ScopedLogCapture& capture) {
             Texture2D& texture = test.Make<Texture2D>();
             ASSERT_TRUE(texture.InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kMipChain, 1, -1));
             // Set before the upload starts, because the job's items are chosen by usage mode.
             texture.SetUsageMode(6);
             test.StreamStore(texture, "hdr.resS");
             texture.StartAsyncUpload(0);
             test.Wait(texture.GetAsyncUploadHandle());
             const auto uploads = test.m_Device.UploadsOf(texture.GetTextureID());
             ASSERT_EQ(1u, uploads.size());
             // 100 is padded to the next power of two, 128.
             EXPECT_EQ(128, uploads[0].width);
             // The one item goes to the texture's own ID, so the second ID must stay without an
             // upload.
             EXPECT_TRUE(test.m_Device.UploadsOf(texture.GetSecondTextureID()).empty());
             EXPECT_EQ("", Messages(capture));
         }},
        {"another usage mode uploads the scaled image and the padded one under the second ID",
         [](AsyncTextureUploadTest& test, ScopedLogCapture& capture) {
             Texture2D& texture = test.Make<Texture2D>();
             ASSERT_TRUE(texture.InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kMipChain, 1, -1));
             test.StreamStore(texture, "padded.resS");
             // Asked for by the unscaled getter, because GetTextureID answers the second ID for
             // such a texture, as checked below.
             const TextureID first = texture.GetUnscaledTextureID();
             texture.StartAsyncUpload(0);
             test.Wait(texture.GetAsyncUploadHandle());
             const auto scaled = test.m_Device.UploadsOf(first);
             const auto padded = test.m_Device.UploadsOf(texture.GetSecondTextureID());
             ASSERT_EQ(1u, scaled.size());
             ASSERT_EQ(1u, padded.size());
             // Both copies are 128 wide, so the width does not tell them apart; the ID each went
             // to does.
             EXPECT_EQ(128, scaled[0].width);
             EXPECT_EQ(128, padded[0].width);
             EXPECT_EQ(texture.GetSecondTextureID().m_ID, texture.GetTextureID().m_ID);
             EXPECT_EQ("", Messages(capture));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        c.run(*this, capture);
        DestroyTestTextures(m_Objects);
        // IDs return to a shared pool when textures go, so a later row may get the same ID; old
        // uploads left here would be counted as its own.
        m_Device.m_Uploads.clear();
    }
}

TEST_F(AsyncTextureUploadTest, AMissingResourceFileIsNamedEndsTheWaitAndLeavesNoDeviceData)
{
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    texture.SetName("Missing");
    // Just the size matters: with write set to false these bytes never reach a file.
    const std::vector<uint8_t> none(16 * 16 * 4);
    StreamFrom(texture, "missing.resS", none.data(), none.size(), false);
    ScopedLogCapture capture;
    texture.DidReloadFromFile();
    // True means that the wait is over and not that pixels arrived: a failed read has to end it as
    // well, or loading would hang on a missing file.
    EXPECT_TRUE(texture.UploadFromPendingData()) << "the wait ends";
    EXPECT_TRUE(texture.IsPendingDataArrived());
    // The message has to carry both the texture's name and the full path.
    const std::string expected = "async texture load: failed to load Missing from " + (m_Directory / "missing.resS");
    EXPECT_NE(std::string::npos, Messages(capture).find(expected)) << Messages(capture);
    EXPECT_TRUE(m_Device.UploadsOf(texture.GetTextureID()).empty());
}

TEST_F(AsyncTextureUploadTest, UploadFromPendingDataWaitsForItsRequestAndTheHandleAnswersIt)
{
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    ImageReference level;
    ASSERT_TRUE(texture.GetWritableImageReference(level, 0, 0));
    // Filled before StreamStore copies the store to the file, so a byte of 0x42 on the device
    // proves that it came through the stream.
    std::memset(level.GetImageData(), 0x42, 16 * 16 * 4);
    StreamStore(texture, "pending.resS");
    texture.DidReloadFromFile();
    const AsyncUploadHandle handle = GetAsyncUploadHandle(texture);
    ASSERT_TRUE(handle.IsValid()) << "the awake queue sees the upload in flight";
    // Holds even if the read is already through, because the device's part runs inside a slice or
    // a wait on this thread.
    EXPECT_FALSE(GetAsyncUploadManager().IsRequestDone(handle)) << "nothing uploads outside a time slice";
    EXPECT_TRUE(texture.UploadFromPendingData());
    EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(handle));
    const auto uploads = m_Device.UploadsOf(texture.GetTextureID());
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(std::vector<uint8_t>(16 * 16 * 4, 0x42), uploads[0].bytes);
    // Accepts either outcome: the texture may have dropped its handle or may still hold one whose
    // request is done.
    EXPECT_FALSE(GetAsyncUploadHandle(texture).IsValid() && !GetAsyncUploadManager().IsRequestDone(GetAsyncUploadHandle(texture)));
}

// A request the device finishes on its third slice, as a slow upload would.
struct SlowRequest
{
    int32_t calls = 0;
    static int32_t Upload(GfxDevice&, const AsyncUploadDataView& view)
    {
        // The manager passes the pointer back untouched, so the SlowRequest has to outlive its
        // request.
        SlowRequest& request = *static_cast<SlowRequest*>(view.userData);
        // Calls one and two ask for another slice and the third is done. Answering for the next
        // slice keeps it to one call per slice.
        return ++request.calls < 3 ? kAsyncUploadAgainNextSlice : kAsyncUploadDone;
    }
};

TEST_F(AsyncTextureUploadTest, AReleaseDeletesBothTexturesInTheSliceItsPendingRequestIsDone)
{
    SlowRequest slow;
    AsyncUploadCallbacks callbacks;
    // No read callback is set, so this upload callback alone decides when the request is done.
    callbacks.upload = &SlowRequest::Upload;
    callbacks.userData = &slow;
    const AsyncUploadHandle pending = GetAsyncUploadManager().QueueUploadRequest("", 0, 0, 0, callbacks);
    const TextureID first = m_Device.CreateTextureID();
    const TextureID second = m_Device.CreateTextureID();
    ScheduleTextureRelease(first, second, pending);
    for (int32_t slice = 1; slice <= 3; ++slice)
    {
        SCOPED_TRACE(slice);
        Slices(1);
        const bool done = GetAsyncUploadManager().IsRequestDone(pending);
        // With the callback above this is false, false, true over the three slices.
        EXPECT_EQ(slice == 3, done);
        // Compared with done instead of a fixed slice, so a deletion one slice early or one slice
        // late fails.
        EXPECT_EQ(done, m_Device.Deleted(first));
        EXPECT_EQ(done, m_Device.Deleted(second));
    }
}

TEST_F(AsyncTextureUploadTest, ATextureDestroyedWhileItsUploadIsPendingLeavesItsTexturesToTheRelease)
{
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    StreamStore(texture, "destroyed.resS");
    texture.DidReloadFromFile();
    // The handle and the ID are taken before the destruction, after which the texture reference
    // dangles.
    const AsyncUploadHandle pending = texture.GetAsyncUploadHandle();
    const TextureID id = texture.GetTextureID();
    DestroyTestTextures(m_Objects);
    EXPECT_TRUE(m_Device.m_Calls.empty()) << "nothing is deleted while the upload still writes to it";
    // The device deletes the ID before uploading to it; the release's deletion comes after.
    const std::string deletion = "DeleteTexture(" + std::to_string(id.m_ID) + ")";
    const auto deletedAfterUpload = [&] {
        const auto& calls = m_Device.m_Calls;
        // rfind with position 0 tests for a prefix, since the rest of the recorded call holds
        // arguments that do not matter here.
        const auto upload = std::find_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("UploadTexture2D(", 0) == 0; });
        // The search starts at the upload, so the deletion that comes before it does not satisfy
        // the check.
        return upload != calls.end() && std::find(upload, calls.end(), deletion) != calls.end();
    };
    // The read runs on its own thread: slices go on until the upload and the release are through.
    for (int32_t i = 0; i < 400 && !deletedAfterUpload(); ++i)
    {
        Slices(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(pending));
    // The upload still goes through once although its texture is gone; the ID stays reserved until
    // the release deletes it.
    EXPECT_EQ(1u, m_Device.UploadsOf(id).size());
    EXPECT_TRUE(deletedAfterUpload()) << testing::PrintToString(m_Device.m_Calls);
}

TEST_F(AsyncTextureUploadTest, ADeviceThatMakesTexturesAheadCreatesThemOffItsThreadIntoIDsWithoutEntriesAndRegistersThemUnderTheTexturesOwn)
{
    GetGraphicsCaps().createsTexturesOffMainThread = true;
    for (const bool hadEntry : {false, true})
    {
        // The expected list covers one round, so the steps of the round before must not remain.
        m_Device.m_Steps.clear();
        Texture2D& texture = Make<Texture2D>();
        ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
        ImageReference level;
        ASSERT_TRUE(texture.GetWritableImageReference(level, 0, 0));
        // The rounds use different bytes, so levels left under a reused ID cannot pass for the new
        // upload.
        std::memset(level.GetImageData(), hadEntry ? 0x24 : 0x42, 16 * 16 * 4);
        const uint32_t own = texture.GetTextureID().m_ID;
        if (hadEntry)
            m_Device.m_Entries.insert(own);
        StreamStore(texture, hadEntry ? "ahead-again.resS" : "ahead.resS");
        texture.DidReloadFromFile();
        EXPECT_TRUE(texture.UploadFromPendingData()) << hadEntry;
        EXPECT_TRUE(m_Device.UploadsOf(texture.GetTextureID()).empty()) << "nothing is uploaded on the device's thread";
        EXPECT_EQ(own, texture.GetTextureID().m_ID);
        ASSERT_FALSE(m_Device.m_Steps.empty());
        // Made ahead under the texture's ID, or a fresh one when the texture's has an entry; the
        // fresh ID's texture then moves to the texture's own.
        const std::string made = m_Device.m_Steps[0].substr(std::strlen("desc "), m_Device.m_Steps[0].find(' ', 5) - 5);
        // The first round expects the texture's own ID rather than the parsed one, so a needless
        // fresh ID would show in the list too.
        const std::string id = hadEntry ? made : std::to_string(own);
        EXPECT_EQ(hadEntry, made != std::to_string(own)) << made;
        // Order matters: the levels are applied, the handle is destroyed, and then the texture is
        // registered. There are no job workers here, so the levels go up on the device's thread
        // and "apply" has no suffix.
        std::vector<std::string> expected{"desc " + id + " 16x16 mips 1 (off the device thread)",
                                          "create " + id + " (off the device thread)",
                                          "apply " + id,
                                          "handle",
                                          "register " + id};
        // The move comes after registration, since the fresh ID must hold the texture before it
        // can be handed over.
        if (hadEntry)
            expected.push_back("replace " + std::to_string(own) + " " + id);
        EXPECT_EQ(expected, m_Device.m_Steps);
        // Checked under the texture's own ID in both rounds: registered there directly, or swapped
        // in from the fresh ID.
        EXPECT_EQ(std::vector<uint8_t>(16 * 16 * 4, hadEntry ? 0x24 : 0x42), m_Device.m_Levels[own]) << hadEntry;
        if (hadEntry)
        {
            EXPECT_TRUE(m_Device.Deleted(TextureID(uint32_t(std::stoul(made))))) << "the fresh ID goes with the texture it held before";
        }
        // Each case's texture goes before the next: its IDs return to the process-wide pool in order.
        DestroyTestTextures(m_Objects);
    }
}

TEST_F(AsyncTextureUploadTest, ATextureTheDeviceRefusesToMakeAheadIsReportedAndKeepsWhatItsIDHeld)
{
    GetGraphicsCaps().createsTexturesOffMainThread = true;
    m_Device.m_RefuseAhead = true;
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    const uint32_t own = texture.GetTextureID().m_ID;
    m_Device.m_Entries.insert(own);
    // Four marker bytes that no upload here would produce, so a change to what the ID held is
    // noticed.
    m_Device.m_Levels[own] = {1, 2, 3, 4};
    StreamStore(texture, "refused.resS");
    ScopedLogCapture capture;
    texture.DidReloadFromFile();
    // The refusal ends the wait just as a success does; the failure shows in the log.
    EXPECT_TRUE(texture.UploadFromPendingData());
    EXPECT_NE(std::string::npos, Messages(capture).find("AsyncResourceUpload failed.")) << Messages(capture);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), m_Device.m_Levels[own]);
    // Description, creation and drop: a refused texture has no level upload and no handle to
    // destroy.
    ASSERT_EQ(3u, m_Device.m_Steps.size());
    // Cuts the ID out of "create 12 (off the device thread)": it starts after the seven characters
    // of "create " and ends at the next space.
    const std::string fresh = m_Device.m_Steps[1].substr(std::strlen("create "), m_Device.m_Steps[1].find(' ', 7) - 7);
    EXPECT_NE(std::to_string(own), fresh);
    EXPECT_EQ("drop " + fresh + " (off the device thread)", m_Device.m_Steps[2]) << "nothing is registered";
    EXPECT_TRUE(m_Device.Deleted(TextureID(uint32_t(std::stoul(fresh))))) << "the fresh ID goes";
    EXPECT_FALSE(m_Device.Deleted(texture.GetTextureID())) << "the texture keeps what its ID held";
}

// The level upload of a texture made ahead runs on a job; while that job is held the device's
// thread answers "again next slice" (the slice returns at once instead of spending its budget) and
// registers nothing. Once the job is done the next slice registers the texture.
TEST_F(AsyncTextureUploadTest, WhileALevelUploadMadeAheadIsRunningTheDeviceThreadWaitsForTheNextSliceAndRegistersNothing)
{
    // Job workers for this test only; the held level upload is let go before they stop.
    struct OwnJobs
    {
        // Initialised before the constructor's body runs, so it records whether a job system was
        // there already; one that was there is left running.
        bool owns = !JobSystemExists();
        OwnJobs()
        {
            if (owns)
                InitializeJobSystem();
        }
        ~OwnJobs()
        {
            if (!owns)
                return;
            StopJobSystemWorkers();
            ShutdownJobSystem();
        }
    } jobs;
    GetGraphicsCaps().createsTexturesOffMainThread = true;
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1));
    ImageReference level;
    ASSERT_TRUE(texture.GetWritableImageReference(level, 0, 0));
    std::memset(level.GetImageData(), 0x37, 16 * 16 * 4);
    const uint32_t id = texture.GetTextureID().m_ID;
    StreamStore(texture, "held.resS");
    // Set before the upload starts, or the level upload could be over before the hold applies.
    m_Device.HoldLevelUploads(true);
    struct Release
    {
        UploadCapturingDevice& device;
        // Declared after jobs and so destroyed first: if an ASSERT leaves the test early, the held
        // job is let go before its workers are stopped.
        ~Release() { device.HoldLevelUploads(false); }
    } release{m_Device};
    texture.DidReloadFromFile();
    const AsyncUploadHandle handle = texture.GetAsyncUploadHandle();
    bool held = false;
    // Slices drive the request until its level upload is on a worker. At up to 5 ms a round this
    // gives up after about ten seconds.
    for (int32_t i = 0; i < 2000 && !held; ++i)
    {
        Slices(1);
        held = m_Device.WaitForAHeldLevelUpload(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(held) << testing::PrintToString(m_Device.AllSteps());

    AsyncUploadBufferSettings settings;
    for (int32_t slice = 0; slice < 3; ++slice)
    {
        SCOPED_TRACE(slice);
        const auto start = std::chrono::steady_clock::now();
        // The large budget makes the difference visible: a slice that kept asking the held request
        // would use it up and miss the time limit below.
        GetAsyncUploadManager().TimeSlicedUpdate(m_Device, 20000, settings);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the request waits for the next slice";
        EXPECT_FALSE(GetAsyncUploadManager().IsRequestDone(handle));
        // The held "apply" runs on a job and is filtered out, so an empty list means that this
        // thread has neither destroyed the handle nor registered anything.
        EXPECT_EQ(std::vector<std::string>{}, m_Device.DeviceThreadSteps()) << "nothing is finished or registered";
        EXPECT_EQ(0u, m_Device.m_Entries.count(id));
    }

    m_Device.HoldLevelUploads(false);
    for (int32_t i = 0; i < 2000 && !GetAsyncUploadManager().IsRequestDone(handle); ++i)
    {
        Slices(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(handle));
    // No "apply" appears among these, because it ran on the worker.
    EXPECT_EQ((std::vector<std::string>{"handle", "register " + std::to_string(id)}), m_Device.DeviceThreadSteps());
    EXPECT_EQ(1u, m_Device.m_Entries.count(id));
    EXPECT_EQ(std::vector<uint8_t>(16 * 16 * 4, 0x37), m_Device.m_Levels[id]);
    // Destroyed here and not left to TearDown, which runs after jobs has shut the job system down.
    DestroyTestTextures(m_Objects);
}

// A texture with a second ID has two items made ahead. Without job workers each item's levels go
// up at once: the device's thread answers "again this slice" after the first item and "done"
// after the second, so the one slice that reaches the request finishes both and registers them.
TEST_F(AsyncTextureUploadTest, BothItemsOfATextureWithASecondIDMadeAheadAreFinishedInOneSlice)
{
    // With workers the two applies would run off this thread, and the exact list at the end would
    // not hold.
    ASSERT_FALSE(JobSystemExists()) << "the levels go up at once only without job workers";
    GetGraphicsCaps().createsTexturesOffMainThread = true;
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kMipChain, 1, -1));
    StreamStore(texture, "second.resS");
    // Taken by the unscaled getter, so it names the first item's ID whatever GetTextureID answers.
    const std::string first = std::to_string(texture.GetUnscaledTextureID().m_ID);
    texture.StartAsyncUpload(0);
    const AsyncUploadHandle handle = texture.GetAsyncUploadHandle();
    const std::string second = std::to_string(texture.GetSecondTextureID().m_ID);
    ASSERT_NE(first, second);
    AsyncUploadBufferSettings settings;
    bool reached = false;
    for (int32_t i = 0; i < 2000 && !reached; ++i)
    {
        // The budget is large enough that both items fit in one slice, so a request left
        // unfinished would mean a wrong answer after the first item.
        GetAsyncUploadManager().TimeSlicedUpdate(m_Device, 20000, settings);
        // The loop stops at the first slice in which the device's thread did something; no further
        // slice can hide an item put off until later.
        reached = !m_Device.DeviceThreadSteps().empty();
        if (!reached)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(reached);
    EXPECT_TRUE(GetAsyncUploadManager().IsRequestDone(handle)) << "done in the slice that reached it";
    // Both items are applied and their handles destroyed before either is registered, so the two
    // IDs change together at the end of the request.
    EXPECT_EQ((std::vector<std::string>{"apply " + first, "handle", "apply " + second, "handle", "register " + first, "register " + second}),
              m_Device.DeviceThreadSteps());
    EXPECT_EQ(1u, m_Device.m_Entries.count(uint32_t(std::stoul(first))));
    EXPECT_EQ(1u, m_Device.m_Entries.count(uint32_t(std::stoul(second))));
}

#pragma once
// The layout of every command of the threaded device's command stream, in one table. The writer
// (GfxCommandWriter) and the reader (GfxCommandReader) both walk these field lists, so the two
// sides cannot disagree about where an argument lives.
//
// A command is a 32-bit id followed by its fields. Each field yields one value while it is written
// or read (a block yields one per member, an absent optional field yields an empty value), so a
// field can name an earlier value as "n values back": counts, sizes and conditions refer back that
// way. Commands are named after the device operation that writes them.
#include <cstddef>
#include <cstdint>

enum class GfxField : uint8_t
{
    kEnd,
    kInt32,     // 4 bytes (also float and uint32)
    kBool,      // first byte of a 32-bit slot
    kInt64,     // 8 bytes at the next multiple of 8 (unaligned with kGfxFieldUnaligned)
    kPointer,   // like kInt64
    kBlock,     // one write of size bytes; its members follow, each with its offset in the block
    kMember32,  // block member: 4 bytes at offset
    kMember8,   // block member: 1 byte at offset
    kMember16,  // block member: 2 bytes at offset
    kMember64,  // block member: 8 bytes at offset (int64 or pointer)
    kMemberRaw, // block member: size bytes at offset, copied whole
    kArray,     // count x size bytes (count from ref, times ref2 when given), padded to 4
    kData,      // the buffer-data rule: by pointer, inline or streamed
    kStreamed,  // always streamed: an int32 length and 4096-byte chunks
    kRepeat,    // the next size fields repeat count (from ref) times
};

// Field flags.
enum : uint8_t
{
    kGfxFieldAlign8 = 1 << 0,        // blocks and arrays: start at the next multiple of 8
    kGfxFieldUnaligned = 1 << 1,     // 64-bit values and pointer arrays: at the current position
    kGfxFieldIfNonZero = 1 << 2,     // present only when the value at cond is not 0
    kGfxFieldIfBit0 = 1 << 3,        // present only when bit 0 of the value at cond is set
    kGfxFieldIfNotBit0 = 1 << 4,     // present only when bit 0 of the value at cond is clear
    kGfxFieldPointerIfZero = 1 << 5, // data: a size of 0 means the data goes by pointer
    kGfxFieldSizeOfBuffer = 1 << 6,  // data: the size is that of the GfxBuffer at ref
};

struct GfxFieldSpec
{
    GfxField kind = GfxField::kEnd;
    uint8_t flags = 0;
    uint16_t size = 0;     // bytes, element size, multiplier of the count, or repeated field count
    uint16_t offset = 0;   // block members only
    uint8_t ref = 0;       // values back to the count or size
    uint8_t ref2 = 0;      // values back to a second count factor (0: none)
    uint8_t cond = 0;      // values back to the condition (with a condition flag)
    uint8_t byPointer = 0; // data: values back to the flags whose bit 0 sends the data by pointer
};

namespace GfxFields
{
constexpr GfxFieldSpec I32()
{
    return {GfxField::kInt32};
}
constexpr GfxFieldSpec Bool()
{
    return {GfxField::kBool};
}
constexpr GfxFieldSpec I64(uint8_t flags = 0)
{
    return {GfxField::kInt64, flags};
}
constexpr GfxFieldSpec Ptr(uint8_t flags = 0)
{
    return {GfxField::kPointer, flags};
}
constexpr GfxFieldSpec PtrU()
{
    return {GfxField::kPointer, kGfxFieldUnaligned};
}
constexpr GfxFieldSpec Block(uint16_t size, uint8_t flags = 0)
{
    return {GfxField::kBlock, flags, size};
}
constexpr GfxFieldSpec M32(uint16_t offset)
{
    return {GfxField::kMember32, 0, 4, offset};
}
constexpr GfxFieldSpec M8(uint16_t offset)
{
    return {GfxField::kMember8, 0, 1, offset};
}
constexpr GfxFieldSpec M16(uint16_t offset)
{
    return {GfxField::kMember16, 0, 2, offset};
}
constexpr GfxFieldSpec M64(uint16_t offset)
{
    return {GfxField::kMember64, 0, 8, offset};
}
constexpr GfxFieldSpec Raw(uint16_t offset, uint16_t size)
{
    return {GfxField::kMemberRaw, 0, size, offset};
}
constexpr GfxFieldSpec Array(uint8_t ref, uint16_t elementSize, uint8_t flags = 0)
{
    return {GfxField::kArray, flags, elementSize, 0, ref};
}
constexpr GfxFieldSpec ArrayIf(uint8_t ref, uint16_t elementSize, uint8_t cond, uint8_t flags)
{
    return {GfxField::kArray, flags, elementSize, 0, ref, 0, cond};
}
constexpr GfxFieldSpec Data(uint8_t ref, uint8_t byPointer = 0, uint8_t flags = 0)
{
    return {GfxField::kData, flags, 1, 0, ref, 0, 0, byPointer};
}
constexpr GfxFieldSpec Streamed(uint8_t ref, uint8_t ref2, uint8_t cond)
{
    return {GfxField::kStreamed, kGfxFieldIfNonZero, 1, 0, ref, ref2, cond};
}
constexpr GfxFieldSpec Repeat(uint8_t ref, uint16_t fieldCount)
{
    return {GfxField::kRepeat, 0, fieldCount, 0, ref};
}
}

// When the client writes a command instead of calling the real device.
enum GfxCommandWhen : uint8_t
{
    kGfxWhenRecording,
    kGfxWhenThreaded,
    kGfxWhenThreadedOrRecording,
    kGfxWhenAlways,
    kGfxWhenByOtherWriter,
    kGfxWhenNever,
    kGfxWhenOffDeviceThread,
};

// What follows writing: nothing (a later command publishes it), submit, or submit and wait.
enum GfxCommandAfter : uint8_t
{
    kGfxAfterNothing,
    kGfxAfterSubmit,
    kGfxAfterWait,
    kGfxAfterWaitWhenAsked,
};

// The table: id, name, when written, what follows, fields. The names are those of the device
// operations; where the stream's own name differs it is noted.
// clang-format off
#define GFX_COMMAND_TABLE(X) \
    X(10001, InvalidateState, kGfxWhenRecording, kGfxAfterNothing) \
    X(10002, SetDeviceIntSetting, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10003, Clear, kGfxWhenRecording, kGfxAfterSubmit, Block(28), M32(0), M32(4), M32(8), M32(12), M32(16), M32(20), M32(24)) \
    X(10004, SetInvertCulling, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10005, SetForceCullMode, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10006, SetInvertProjectionMatrix, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10007, BlendBarrier, kGfxWhenRecording, kGfxAfterNothing) \
    X(10008, CreateBlendState, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10009, CreateDepthState, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10010, CreateStencilState, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10011, CreateRasterState, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10012, SetBlendState, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    X(10013, SetDepthState, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    X(10014, SetStencilState, kGfxWhenRecording, kGfxAfterNothing, Ptr(), I32()) \
    X(10015, SetRasterState, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    X(10016, SetSRGBWrite, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10017, SetWorldMatrix, kGfxWhenRecording, kGfxAfterNothing, Block(64), Raw(0, 64)) \
    X(10018, SetViewMatrix, kGfxWhenRecording, kGfxAfterNothing, Block(64), Raw(0, 64)) \
    X(10019, SetProjectionMatrix, kGfxWhenRecording, kGfxAfterNothing, Block(64), Raw(0, 64)) \
    X(10020, UpdateViewProjectionMatrix, kGfxWhenRecording, kGfxAfterNothing) \
    X(10021, SetStereoMatrix, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), Block(64), Raw(0, 64)) \
    X(10022, UpdateStereoViewProjection, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10023, SetStereoActiveEyes, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10024, PushStereoMatrices, kGfxWhenRecording, kGfxAfterNothing) \
    X(10025, PopStereoMatrices, kGfxWhenRecording, kGfxAfterNothing) \
    /* the stream's SetFrontFaceFlip */ \
    X(10026, SetOddNegativeScale, kGfxWhenRecording, kGfxAfterNothing, Bool()) \
    X(10027, SetViewport, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), I32(), I32()) \
    X(10028, SetStereoEyeViewport, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), I32(), I32(), I32()) \
    X(10029, SetStereoEyeScissorRects, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), I32(), I32(), I32(), I32(), I32(), I32()) \
    X(10030, SetScissorRect, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), I32(), I32()) \
    X(10031, DisableScissor, kGfxWhenRecording, kGfxAfterNothing) \
    X(10032, SetTextures, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), Array(1, 16)) \
    /* the stream's SetStagePointers */ \
    X(10033, SetSamplers, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), Array(1, 8, kGfxFieldUnaligned)) \
    X(10034, SetTextureParams, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, I32(), Block(40), Raw(0, 40)) \
    X(10035, SetShaderPropertiesCopied, kGfxWhenRecording, kGfxAfterNothing, I64(), Array(1, 1)) \
    X(10036, SetShaderPropertiesShared, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    X(10037, SetShadersMainThread, kGfxWhenRecording, kGfxAfterSubmit, Block(96, kGfxFieldAlign8), \
      M64(0), M64(8), M64(16), M64(24), M64(32), M64(40), M64(48), M64(56), M64(64), M64(72), M64(80), M64(88), \
      GfxFieldSpec{GfxField::kInt32, kGfxFieldIfNonZero, 0, 0, 0, 0, 12}, ArrayIf(1, 1, 13, kGfxFieldIfNonZero), \
      GfxFieldSpec{GfxField::kInt32, kGfxFieldIfNonZero, 0, 0, 0, 0, 13}, ArrayIf(1, 1, 14, kGfxFieldIfNonZero), \
      GfxFieldSpec{GfxField::kInt32, kGfxFieldIfNonZero, 0, 0, 0, 0, 14}, ArrayIf(1, 1, 15, kGfxFieldIfNonZero), \
      GfxFieldSpec{GfxField::kInt32, kGfxFieldIfNonZero, 0, 0, 0, 0, 15}, ArrayIf(1, 1, 16, kGfxFieldIfNonZero), \
      GfxFieldSpec{GfxField::kInt32, kGfxFieldIfNonZero, 0, 0, 0, 0, 16}, ArrayIf(1, 1, 17, kGfxFieldIfNonZero), \
      GfxFieldSpec{GfxField::kInt32, kGfxFieldIfNonZero, 0, 0, 0, 0, 17}, ArrayIf(1, 1, 18, kGfxFieldIfNonZero)) \
    /* the stream's ReleaseShaderProgram */ \
    X(10038, DestroySubProgram, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10039, UpdateConstantBuffer, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M64(8), Data(1)) \
    X(10040, SetConstantBuffers, kGfxWhenRecording, kGfxAfterNothing, I64(), Array(1, 8, kGfxFieldAlign8), Array(2, 8, kGfxFieldAlign8), I32()) \
    /* the stream's UpdateAndFreeConstantBuffers */ \
    X(10041, UpdateConstantBuffers, kGfxWhenRecording, kGfxAfterNothing, Block(24, kGfxFieldAlign8), Raw(0, 16), M64(16), \
      Array(1, 8, kGfxFieldAlign8), Array(2, 8, kGfxFieldAlign8), Array(3, 8, kGfxFieldAlign8)) \
    X(10042, SetupStereoConstantBuffer, kGfxWhenRecording, kGfxAfterNothing, Block(24, kGfxFieldAlign8), M32(0), M32(4), M32(8), M64(16)) \
    /* the stream's EndGeometryJobs, CompleteGraphicsJobs and EndGeometryJob */ \
    X(10043, WaitForGeometryJobs, kGfxWhenThreaded, kGfxAfterSubmit, I32()) \
    X(10044, EndGraphicsJobs, kGfxWhenNever, kGfxAfterNothing) \
    X(10045, PutGeometryJobFence, kGfxWhenThreaded, kGfxAfterNothing, I32()) \
    /* the stream's TransientBufferCommand and DrawDynamicGeometry */ \
    X(10046, AllocateTransientBufferSpace, kGfxWhenThreaded, kGfxAfterSubmit, Block(24, kGfxFieldAlign8), M32(0), M64(8), M32(16)) \
    X(10047, DrawBuffersTransient, kGfxWhenThreaded, kGfxAfterSubmit, Block(96, kGfxFieldAlign8), Raw(0, 32), Raw(32, 32), M32(64), M32(68), \
      M32(72), M64(80), M64(88), Array(2, 32)) \
    X(10048, ScheduleGeometryJobs, kGfxWhenThreaded, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M32(8), Array(1, 48, kGfxFieldAlign8)) \
    X(10049, ScheduleDynamicVBOGeometryJob, kGfxWhenThreaded, kGfxAfterSubmit, Block(112, kGfxFieldAlign8), M32(0), M64(8), M64(16), M64(24), \
      M64(32), M32(40), Raw(48, 32), Raw(80, 32)) \
    X(10051, BeginDynamicBatching, kGfxWhenThreaded, kGfxAfterNothing, Block(48, kGfxFieldAlign8), M32(0), M32(4), M32(8), M64(16), M64(24), \
      M64(32), M32(40)) \
    X(10052, DynamicBatchMesh, kGfxWhenThreaded, kGfxAfterSubmit, Block(112, kGfxFieldAlign8), Raw(0, 64), M64(64), M32(72), M32(76), M64(80), \
      M32(88), M64(92), M32(100), M32(104)) \
    X(10053, EndDynamicBatching, kGfxWhenThreaded, kGfxAfterSubmit, I32()) \
    /* the stream's AddBatchStats */ \
    X(10054, AddSetPassCallStat, kGfxWhenThreaded, kGfxAfterNothing) \
    /* the stream's ReleaseSharedObjectA, B and C */ \
    X(10055, ReleaseSharedMeshData, kGfxWhenThreaded, kGfxAfterNothing, Ptr()) \
    X(10056, ReleaseSharedTextureData, kGfxWhenThreaded, kGfxAfterNothing, Ptr()) \
    X(10057, ReleaseSharedObject, kGfxWhenThreaded, kGfxAfterNothing, Ptr()) \
    /* the stream's SubmitTransientResource, ReleaseTransientResource, ExecuteTransientResource, DrawInstancedBatch */ \
    X(10058, InsertGPUFence, kGfxWhenThreaded, kGfxAfterSubmit, Ptr()) \
    X(10059, ReleaseGPUFence, kGfxWhenThreaded, kGfxAfterSubmit, Ptr()) \
    X(10060, WaitOnGPUFence, kGfxWhenThreaded, kGfxAfterSubmit, I64(), Ptr()) \
    X(10061, SubmitAsyncWork, kGfxWhenThreaded, kGfxAfterSubmit, Block(48, kGfxFieldAlign8), M32(0), M64(8), M64(16), M32(24), M32(28), M64(32), \
      M32(40), Array(7, 8, kGfxFieldAlign8)) \
    /* the stream's UpdateBufferFromData */ \
    X(10062, UpdateSkinPoseBuffer, kGfxWhenThreaded, kGfxAfterSubmit, I64(), Ptr()) \
    X(10063, CreateRenderColorSurface, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M32(0), M64(8)) \
    X(10064, CreateRenderDepthSurface, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M32(0), M64(8)) \
    /* the stream's SetSurfaceFlagA/B, SetSurfaceContentsA/B and SetSurfaceDimensions */ \
    X(10065, ReleaseTempColorSurface, kGfxWhenRecording, kGfxAfterNothing, Ptr(), Bool()) \
    X(10066, ReleaseTempDepthSurface, kGfxWhenRecording, kGfxAfterNothing, Ptr(), Bool()) \
    X(10067, AcquireTempColorSurface, kGfxWhenRecording, kGfxAfterNothing, Ptr(), I32(), I32(), Bool(), I32()) \
    X(10068, AcquireTempDepthSurface, kGfxWhenRecording, kGfxAfterNothing, Ptr(), Bool(), I32(), I32(), Bool(), I32()) \
    X(10069, SetRenderSurfaceScale, kGfxWhenRecording, kGfxAfterNothing, Ptr(), I32(), I32()) \
    X(10070, AliasRenderSurfaceTexture, kGfxWhenRecording, kGfxAfterNothing, Ptr(), I32()) \
    X(10071, DestroyRenderSurface, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    /* the stream's SetSurfaceValue */ \
    X(10072, UpdateDynamicResolutionScale, kGfxWhenRecording, kGfxAfterNothing, I64()) \
    X(10073, DiscardContents, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10074, SetRenderTargetsImpl, kGfxWhenRecording, kGfxAfterSubmit, Block(112, kGfxFieldAlign8), Raw(0, 112)) \
    X(10075, ResolveColorSurface, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), Ptr()) \
    X(10076, ResolveDepthIntoTexture, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M64(8)) \
    X(10077, SetBackBufferColorDepthSurface, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), Ptr(), Ptr(), Ptr()) \
    /* the stream's SetSurfaceMipLevel */ \
    X(10078, SetRenderSurfaceFlags, kGfxWhenRecording, kGfxAfterNothing, Block(16, kGfxFieldAlign8), M64(0), M32(8)) \
    X(10079, GenerateMips, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10080, RegisterNativeTexture, kGfxWhenRecording, kGfxAfterSubmit, Block(24, kGfxFieldAlign8), M32(0), M64(8), M32(16)) \
    X(10081, UnregisterNativeTexture, kGfxWhenRecording, kGfxAfterSubmit, I32()) \
    X(10082, UploadTexture2D, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(36), M32(0), M32(4), M32(8), M32(12), M32(16), M32(20), \
      M32(24), M32(28), M32(32), Data(7, 2)) \
    X(10083, UploadTextureSubData2D, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(36), M32(0), M32(4), M32(8), M32(12), M32(16), \
      M32(20), M32(24), M32(28), M32(32), Data(8, 1)) \
    X(10084, UploadTextureCube, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(28), M32(0), M32(4), M32(8), M32(12), M32(16), M32(20), \
      M32(24), Data(6, 1)) \
    X(10085, UploadTexture3D, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(32), M32(0), M32(4), M32(8), M32(12), M32(16), M32(20), \
      M32(24), M32(28), Data(7, 1)) \
    X(10086, UploadTexture2DArray, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(40, kGfxFieldAlign8), M32(0), M64(8), M32(16), M32(20), \
      M32(24), M32(28), M32(32), M32(36), GfxFieldSpec{GfxField::kData, 0, 1, 0, 7, 4, 0, 1}) \
    X(10087, UploadTextureCubeArray, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(40, kGfxFieldAlign8), M32(0), M64(8), M32(16), \
      M32(20), M32(24), M32(28), M32(32), GfxFieldSpec{GfxField::kData, 0, 6, 0, 6, 4, 0, 1}) \
    X(10088, DeleteTexture, kGfxWhenRecording, kGfxAfterSubmit, I32()) \
    /* the stream's CreateSparseTexture and UploadSparseTextureTile */ \
    X(10089, CreateExternalTextureFromNative, kGfxWhenRecording, kGfxAfterWait, Block(32, kGfxFieldAlign8), M32(0), M32(4), M32(8), M32(12), \
      M32(16), M64(24)) \
    X(10090, UpdateExternalTextureFromNative, kGfxWhenRecording, kGfxAfterSubmit, Block(24), M32(0), M32(4), M32(8), M32(12), M32(16), M32(20), \
      Data(1)) \
    X(10091, CopyTexture, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, I32(), I32()) \
    X(10092, CopyTextureElement, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(32), Raw(0, 32)) \
    X(10093, CopyTextureRegion, kGfxWhenThreadedOrRecording, kGfxAfterSubmit, Block(68), Raw(0, 68)) \
    /* the stream's BeginFrameStats */ \
    X(10094, FinishFrameCommands, kGfxWhenRecording, kGfxAfterSubmit) \
    X(10095, BeginFrame, kGfxWhenRecording, kGfxAfterNothing) \
    X(10096, EndFrame, kGfxWhenRecording, kGfxAfterNothing) \
    X(10097, ExecuteOnRenderThread, kGfxWhenRecording, kGfxAfterSubmit, I64(), I64()) \
    X(10098, PresentFrameIndex, kGfxWhenRecording, kGfxAfterSubmit, Block(12), M8(0), M32(4), M32(8)) \
    X(10099, ExecuteFrameCallbacks, kGfxWhenRecording, kGfxAfterSubmit, I64(), Array(1, 8, kGfxFieldAlign8)) \
    X(10100, HandleInvalidState, kGfxWhenNever, kGfxAfterNothing) \
    X(10101, FlushCommands, kGfxWhenRecording, kGfxAfterSubmit) \
    X(10102, FinishRendering, kGfxWhenRecording, kGfxAfterWait) \
    X(10103, InsertCPUFence, kGfxWhenThreaded, kGfxAfterSubmit) \
    X(10104, ImmediateVertex, kGfxWhenRecording, kGfxAfterSubmit, Block(12), M32(0), M32(4), M32(8)) \
    X(10105, ImmediateNormal, kGfxWhenRecording, kGfxAfterNothing, Block(12), M32(0), M32(4), M32(8)) \
    X(10106, ImmediateColor, kGfxWhenRecording, kGfxAfterNothing, Block(16), M32(0), M32(4), M32(8), M32(12)) \
    X(10107, ImmediateTexCoordAll, kGfxWhenRecording, kGfxAfterNothing, Block(12), M32(0), M32(4), M32(8)) \
    X(10108, ImmediateTexCoord, kGfxWhenRecording, kGfxAfterNothing, Block(16), M32(0), M32(4), M32(8), M32(12)) \
    X(10109, ImmediateBegin, kGfxWhenRecording, kGfxAfterSubmit, I32(), I32()) \
    X(10110, ImmediateEnd, kGfxWhenRecording, kGfxAfterSubmit) \
    X(10111, ReadbackImage, kGfxWhenRecording, kGfxAfterWait, Block(32, kGfxFieldAlign8), M32(0), M32(4), M32(8), M32(12), M64(16), M64(24)) \
    /* the stream's ReadbackImageRegion */ \
    X(10112, ReadPixels, kGfxWhenRecording, kGfxAfterWait, Block(40, kGfxFieldAlign8), M64(0), M32(8), M32(12), M32(16), M32(20), M32(24), \
      M32(28), M64(32)) \
    X(10113, GrabIntoRenderTexture, kGfxWhenRecording, kGfxAfterSubmit, Block(32, kGfxFieldAlign8), M64(0), M64(8), M32(16), M32(20), M32(24), \
      M32(28)) \
    X(10114, ActivateGraphicsContext, kGfxWhenRecording, kGfxAfterWait, I64(), Ptr(), Ptr()) \
    X(10115, ResetFrameStats, kGfxWhenRecording, kGfxAfterNothing) \
    /* the stream's BeginFrameStatsTiming, EndFrameStatsTiming, SaveFrameStats, RestoreFrameStats */ \
    X(10116, BeginFrameStats, kGfxWhenRecording, kGfxAfterNothing) \
    X(10117, EndFrameStats, kGfxWhenRecording, kGfxAfterNothing) \
    X(10118, SaveStats, kGfxWhenRecording, kGfxAfterNothing) \
    X(10119, RestoreStats, kGfxWhenRecording, kGfxAfterNothing) \
    X(10120, SynchronizeStats, kGfxWhenThreaded, kGfxAfterNothing) \
    X(10121, SetGlobalDepthBias, kGfxWhenRecording, kGfxAfterNothing, I32(), I32()) \
    /* the stream's SetDeviceFlagB */ \
    X(10122, SetWireframe, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10123, Quit, kGfxWhenAlways, kGfxAfterWait) \
    X(10124, UpdateBuffer, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), Bool(), I32(), \
      GfxFieldSpec{GfxField::kData, kGfxFieldSizeOfBuffer | kGfxFieldIfNonZero, 1, 0, 3, 0, 2, 1}) \
    X(10125, DeleteBuffer, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    /* the stream's UpdateBufferData */ \
    X(10126, InitializeBuffer, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M32(8), M32(12), \
      GfxFieldSpec{GfxField::kData, kGfxFieldSizeOfBuffer | kGfxFieldIfNonZero, 1, 0, 3, 0, 1, 2}) \
    X(10127, EndBufferWrite, kGfxWhenRecording, kGfxAfterSubmit, Block(24, kGfxFieldAlign8), M64(0), M64(8), M64(16), Data(1)) \
    X(10128, UpdateBufferRanges, kGfxWhenRecording, kGfxAfterSubmit, Block(32, kGfxFieldAlign8), M64(0), M32(8), M32(12), M64(16), M64(24), \
      GfxFieldSpec{GfxField::kPointer, kGfxFieldIfBit0, 0, 0, 0, 0, 4}, GfxFieldSpec{GfxField::kInt64, kGfxFieldIfNotBit0, 0, 0, 0, 0, 5}, \
      GfxFieldSpec{GfxField::kArray, kGfxFieldIfNotBit0, 8, 0, 5, 0, 6}, GfxFieldSpec{GfxField::kArray, kGfxFieldIfNotBit0, 1, 0, 2, 0, 7}) \
    X(10129, DrawSRPBatch, kGfxWhenRecording, kGfxAfterSubmit, Block(80, kGfxFieldAlign8), Raw(0, 80)) \
    /* the stream's DrawBuffers */ \
    X(10131, DrawBuffersStereoAware, kGfxWhenThreaded, kGfxAfterSubmit, Block(24, kGfxFieldAlign8), M64(0), M8(8), M8(9), M16(10), M32(12), \
      M64(16), Array(3, 8, kGfxFieldAlign8), ArrayIf(4, 4, 5, kGfxFieldIfNonZero), Array(4, 32)) \
    X(10132, DrawBuffersIndirect, kGfxWhenThreaded, kGfxAfterSubmit, Block(40, kGfxFieldAlign8), M64(0), M8(8), M8(9), M16(10), M64(16), \
      M32(24), M32(28), M32(32), Array(5, 8, kGfxFieldAlign8), ArrayIf(6, 4, 7, kGfxFieldIfNonZero)) \
    X(10133, DynamicVBOReleaseChunk, kGfxWhenByOtherWriter, kGfxAfterSubmit, Block(88, kGfxFieldAlign8), M32(0), M32(4), M32(8), M32(12), \
      Raw(16, 72), Streamed(5, 4, 5), Streamed(4, 3, 4)) \
    /* the draw parameters travel by value: callers keep them on their stack, gone before the replay */ \
    X(10134, DynamicVBODrawChunk, kGfxWhenByOtherWriter, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M32(8)) \
    X(10135, DynamicVBOFrameMaintenance, kGfxWhenByOtherWriter, kGfxAfterSubmit) \
    X(10136, CallDisplayList, kGfxWhenByOtherWriter, kGfxAfterSubmit, Ptr()) \
    X(10137, EndOfList, kGfxWhenAlways, kGfxAfterNothing) \
    X(10145, AllocRenderSurface, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), Bool()) \
    X(10146, CopyRenderSurfaceDesc, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), Ptr()) \
    X(10147, DeallocRenderSurface, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10148, ReleaseThreadOwnership, kGfxWhenThreaded, kGfxAfterWait) \
    X(10149, AcquireThreadOwnership, kGfxWhenThreaded, kGfxAfterWait) \
    /* the stream's BeginProfileEvent and EndProfileEvent */ \
    X(10150, PushDebugGroup, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    X(10151, PopDebugGroup, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    /* the stream's SetNativeValue */ \
    X(10160, IssuePluginEvent, kGfxWhenRecording, kGfxAfterSubmit, I32()) \
    X(10161, IssuePluginCustomTextureUpdate, kGfxWhenRecording, kGfxAfterSubmit, I64(), Block(48), Raw(0, 48)) \
    /* the stream's PluginBlockCommand and PluginDataCommand */ \
    X(10162, IssuePluginCustomEvent, kGfxWhenRecording, kGfxAfterSubmit, I64(), Block(32), Raw(0, 32)) \
    X(10163, IssuePluginEventAndData, kGfxWhenRecording, kGfxAfterSubmit, I64(), I32(), I64(), Data(1, 0, kGfxFieldPointerIfZero)) \
    X(10164, IssuePluginEventCallback, kGfxWhenRecording, kGfxAfterSubmit, I64(), I32()) \
    /* the stream's UpdateBufferSubData and ReadBufferData */ \
    X(10165, SetComputeBufferData, kGfxWhenRecording, kGfxAfterSubmit, I64(), I64(), I64(), Data(2)) \
    X(10166, GetComputeBufferData, kGfxWhenRecording, kGfxAfterWait, I64(), I64(), I64(), Ptr()) \
    X(10167, SetComputeBufferCounterValue, kGfxWhenRecording, kGfxAfterNothing, I64(), I32()) \
    X(10168, CopyComputeBufferCount, kGfxWhenRecording, kGfxAfterNothing, I64(), Ptr(), I32()) \
    X(10169, CopyBuffer, kGfxWhenRecording, kGfxAfterNothing, I64(), Ptr()) \
    X(10170, CreateAsyncReadbackData, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10171, DeleteAsyncReadbackData, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10172, RequestAsyncReadback, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), Block(56), Raw(0, 56), I32()) \
    X(10173, UpdateAsyncReadbackData, kGfxWhenRecording, kGfxAfterWaitWhenAsked, Ptr(), Bool(), I32()) \
    X(10174, SetRandomWriteTargetTexture, kGfxWhenRecording, kGfxAfterNothing, I32(), I32()) \
    X(10175, SetRandomWriteTargetBuffer, kGfxWhenRecording, kGfxAfterNothing, I32(), I32()) \
    X(10176, ClearRandomWriteTargets, kGfxWhenRecording, kGfxAfterNothing) \
    X(10177, CreateComputeProgram, kGfxWhenRecording, kGfxAfterSubmit, Block(24, kGfxFieldAlign8), M64(0), M64(8), M64(16), Array(2, 1), \
      Array(2, 1)) \
    X(10178, DestroyComputeProgram, kGfxWhenRecording, kGfxAfterSubmit, Ptr()) \
    X(10179, ResolveComputeProgramResources, kGfxWhenRecording, kGfxAfterWait, Block(40, kGfxFieldAlign8), M64(0), M64(8), M64(16), M64(24), \
      M8(32)) \
    X(10180, CreateComputeConstantBuffers, kGfxWhenRecording, kGfxAfterSubmit, I32(), Array(1, 8, kGfxFieldAlign8)) \
    X(10181, DestroyComputeConstantBuffers, kGfxWhenRecording, kGfxAfterSubmit, I32(), Array(1, 8, kGfxFieldAlign8)) \
    X(10182, UpdateComputeConstantBuffers, kGfxWhenRecording, kGfxAfterSubmit, I32(), I32(), Repeat(2, 4), Ptr(), I32(), I32(), I32(), I64(), \
      Data(1)) \
    X(10183, DestroyComputeBuffer, kGfxWhenRecording, kGfxAfterNothing, Ptr()) \
    X(10184, UpdateComputeResources, kGfxWhenRecording, kGfxAfterNothing, \
      I32(), Array(1, 4), Array(2, 4), Array(3, 4), Array(4, 4), \
      I32(), Array(1, 4), Array(2, 4), \
      I32(), Array(1, 4), Array(2, 4), Array(3, 8, kGfxFieldUnaligned), \
      I32(), Array(1, 4), Array(2, 4), Array(3, 4), Array(4, 1), Array(5, 4), Array(6, 8, kGfxFieldUnaligned)) \
    X(10185, DispatchComputeProgram, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), I32(), I32(), I32()) \
    X(10186, DispatchComputeProgramIndirect, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), I32(), I32()) \
    /* the stream's DrawNullGeometry, DrawNullGeometryIndirect, DrawIndexedNullGeometry and its indirect form */ \
    X(10187, DrawProcedural, kGfxWhenRecording, kGfxAfterSubmit, I32(), I32(), I32()) \
    X(10188, DrawProceduralIndirect, kGfxWhenRecording, kGfxAfterSubmit, I32(), I32(), I32()) \
    X(10189, DrawProceduralIndexed, kGfxWhenRecording, kGfxAfterSubmit, I32(), Ptr(), I32(), I32(), I32()) \
    X(10190, DrawProceduralIndexedIndirect, kGfxWhenRecording, kGfxAfterSubmit, I32(), Ptr(), I32(), I32()) \
    X(10192, DestroyGpuProgram, kGfxWhenOffDeviceThread, kGfxAfterSubmit, Ptr()) \
    /* the stream's SetDrawBuffers, DiscardFramebuffer, SetSinglePassStereoMode and SetExternalValue */ \
    X(10193, SetStereoTarget, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10194, BindDefaultFrameBuffer, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10195, SetSinglePassStereo, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10196, ForwardVRDeviceEvent, kGfxWhenRecording, kGfxAfterSubmit, I32(), I32()) \
    X(10197, BeginRenderPassImpl, kGfxWhenRecording, kGfxAfterSubmit, I64(), Repeat(1, 5), I64(), Array(1, 4), I64(), Array(1, 4), Bool(), \
      I64(), Array(1, 40, kGfxFieldAlign8), I32()) \
    X(10198, NextSubPassImpl, kGfxWhenRecording, kGfxAfterSubmit) \
    X(10199, EndRenderPassImpl, kGfxWhenRecording, kGfxAfterSubmit) \
    X(10200, ExecuteSavedState, kGfxWhenNever, kGfxAfterNothing) \
    X(10201, ReplayStream, kGfxWhenNever, kGfxAfterNothing) \
    X(10202, Return, kGfxWhenNever, kGfxAfterNothing) \
    X(10203, CreateGpuProgram, kGfxWhenOffDeviceThread, kGfxAfterSubmit) \
    X(10204, SetTextureName, kGfxWhenRecording, kGfxAfterNothing, I32(), I32(), Array(1, 1)) \
    X(10205, SetRenderSurfaceName, kGfxWhenRecording, kGfxAfterNothing, Block(16, kGfxFieldAlign8), M64(0), M32(8), Array(1, 1)) \
    X(10206, SetBufferName, kGfxWhenRecording, kGfxAfterNothing, Block(16, kGfxFieldAlign8), M64(0), M32(8), Array(1, 1)) \
    X(10207, SetGpuProgramName, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M32(8), Array(1, 1)) \
    X(10208, SetActiveDisplay, kGfxWhenRecording, kGfxAfterSubmit, I32(), Ptr(), Ptr()) \
    /* the stream's ExecuteExternalCommandA and B, SetComputeValue */ \
    X(10209, ExecuteAsyncUploads, kGfxWhenRecording, kGfxAfterSubmit, I32(), PtrU()) \
    X(10210, WaitForAsyncUpload, kGfxWhenRecording, kGfxAfterSubmit, Block(16, kGfxFieldAlign8), M64(0), M64(8), PtrU()) \
    X(10211, SetCommandQueueType, kGfxWhenRecording, kGfxAfterNothing, I32()) \
    X(10212, UpdateFrameCallbackBuffer, kGfxWhenRecording, kGfxAfterSubmit, Ptr(), I32(), I32()) \
    X(10213, ReleaseFrameCallbackBuffer, kGfxWhenRecording, kGfxAfterNothing, Ptr(), I32()) \
    X(10214, SetDeviceUserData, kGfxWhenRecording, kGfxAfterSubmit, PtrU()) \
    /* compute resources by buffer ID (10184 carries buffer pointers): the texture, buffer and */ \
    /* random-write records, each a count and the records whole */ \
    X(10215, UpdateComputeResourceIDs, kGfxWhenRecording, kGfxAfterNothing, I32(), Array(1, 16), I32(), Array(1, 8), I32(), Array(1, 24)) \
    X(10216, SetComputeUniform, kGfxWhenRecording, kGfxAfterNothing, Ptr(), Block(20), Raw(0, 20), I32(), Array(1, 1)) \
    X(10217, CreateSparseTexture, kGfxWhenRecording, kGfxAfterWait, Block(20), M32(0), M32(4), M32(8), M32(12), M32(16), Ptr()) \
    X(10218, UploadSparseTextureTile, kGfxWhenRecording, kGfxAfterSubmit, Block(20), M32(0), M32(4), M32(8), M32(12), M32(16), \
      ArrayIf(1, 1, 1, kGfxFieldIfNonZero)) \
    X(10219, RestartFrameTiming, kGfxWhenRecording, kGfxAfterSubmit)
// clang-format on

enum GfxCommandId : uint32_t
{
#define GFX_COMMAND_ENUM(id, name, ...) kGfxCmd_##name = id,
    GFX_COMMAND_TABLE(GFX_COMMAND_ENUM)
#undef GFX_COMMAND_ENUM
};

constexpr uint32_t kGfxFirstCommandId = 10001;
constexpr uint32_t kGfxLastCommandId = 10219;

struct GfxCommandInfo
{
    uint32_t id = 0;
    const char* name = nullptr;
    GfxCommandWhen when = kGfxWhenNever;
    GfxCommandAfter after = kGfxAfterNothing;
    const GfxFieldSpec* fields = nullptr; // ends with a kEnd field
};

// The command's entry, or null for an unassigned id or one outside the range.
const GfxCommandInfo* GetGfxCommandInfo(uint32_t id);
// Every assigned command in id order.
const GfxCommandInfo* GetGfxCommandTable(size_t& count);

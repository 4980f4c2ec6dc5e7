/*
 * Gives each built-in allocation category a fixed number, once as an enumerator and once as a
 * MemLabelId constant wrapping it. The enumerators serve where a plain constant is needed, as in
 * template arguments and table indexes, while the constants are what callers hand to the
 * allocation functions. The memory manager uses a built-in number as an index into its routing
 * table and turns a number at or past the count into a custom allocator slot. Order matters as
 * well as value, because the manager recognises the temporary group by comparing numbers.
 */
#pragma once
// Memory labels: every allocation names one. The number is the label's identifier, the
// name is printed in memory reports. Identifiers at or beyond kMemLabelCount are custom labels.
#include <cstdint>

// The fixed underlying type lets the enum hold any 32-bit value, so a custom identifier such as
// 200 can be stored although no enumerator has it. The built-in numbers run from 0 to 155 without
// gaps, since the routing loops visit each index below the count.
enum MemLabelIdentifier : int32_t
{
    // Zero doubles as the mark for "no alias" in the routing table, so GetAliasedLabel can never
    // redirect another label to this one.
    kMemTempLabelsId = 0,
    // Served first by the calling thread's temporary stack. When that gives nothing, the memory
    // manager retries the request under kMemTempOverflowId.
    kMemTempAllocId = 1,
    // Has no allocator of its own in the default setup: it keeps the general route that all labels
    // receive first, so temporary requests that miss the thread's stack end up on the general
    // heap.
    kMemTempOverflowId = 2,
    // Shares the four-frame linear allocator with kMemTempJob4FrameId, and is also the alias
    // recorded for kMemTempAllocId.
    kMemTempJobAllocId = 3,
    // Routed to a linear allocator created with lifetime 1 and with lifetime checks on.
    kMemTempJob1FrameId = 4,
    // As the one-frame label, but its separate allocator is created with lifetime 2.
    kMemTempJob2FrameId = 5,
    // Its allocator is created with lifetime 4 and also serves kMemTempJobAllocId, so both labels
    // draw on the same blocks.
    kMemTempJob4FrameId = 6,
    // Shares the allocator of kMemTempJobAsyncId, which is created with lifetime 15 and with
    // lifetime checks off.
    kMemTempBackgroundJobAllocId = 7,
    // The last label of the temporary group. The memory manager compares against this number, so a
    // new temporary label must be numbered below it, or the comparison must move with it.
    kMemTempJobAsyncId = 8,
    // The first number above the temporary group. From here on a free first asks the label's
    // allocator whether it owns the pointer, and searches the other allocators if it does not.
    kMemRegularLabelsId = 9,
    // Keeps the general route, as do the labels below that the default setup does not reroute.
    kMemDefaultId = 10,
    kMemPermanentId = 11,
    kMemLogId = 12,
    // Has an allocator of its own, which global new and delete may call directly while this label
    // is routed to it.
    kMemNewDeleteId = 13,
    kMemMallocFreeId = 14,
    kMemThreadId = 15,
    kMemPVSId = 16,
    kMemManagerId = 17,
    // The five labels from 18 to 22 are routed to the graphics heap one by one, not as a range, so
    // a geometry label added later needs its own entry in that list.
    kMemDynamicGeometryId = 18,
    kMemVertexDataId = 19,
    kMemImmediateGeometryId = 20,
    kMemGeometryId = 21,
    kMemBatchedGeometryId = 22,
    kMemParticlesId = 23,
    kMemVFXId = 24,
    // Also on the graphics heap, although its neighbours 24 and 26 stay on the general one.
    kMemTextureId = 25,
    kMemShaderId = 26,
    kMemMaterialId = 27,
    kMemTextureCacheId = 28,
    kMemGfxDeviceId = 29,
    kMemGfxThreadId = 30,
    kMemAnimationId = 31,
    kMemAudioId = 32,
    kMemAudioDataId = 33,
    kMemAudioProcessingId = 34,
    kMemAudioTempId = 35,
    kMemFMODOtherId = 36,
    kMemFMODStreamFileId = 37,
    kMemFMODStreamDecodeId = 38,
    kMemFMODSampleId = 39,
    kMemFontId = 40,
    kMemPhysicsId = 41,
    kMemPhysics2DId = 42,
    kMemSerializationId = 43,
    kMemInputId = 44,
    kMemIOId = 45,
    kMemIO2Id = 46,
    kMemThreadStackId = 47,
    kMemJobSchedulerId = 48,
    kMemTextAssetId = 49,
    kMemGarbageCollectorId = 50,
    kMemGLibId = 51,
    kMemGLibImageId = 52,
    kMemMonoId = 53,
    kMemMonoCodeId = 54,
    kMemScriptingNativeRuntimeId = 55,
    // Routed to a separate heap, so these blocks do not mix with general allocations.
    kMemBaseObjectId = 56,
    kMemResourceId = 57,
    kMemRendererId = 58,
    kMemTransformId = 59,
    kMemFileId = 60,
    kMemNetworkId = 61,
    kMemWebCamId = 62,
    kMemProfilerId = 63,
    kMemMemoryProfilerId = 64,
    kMemMemoryProfilerStringId = 65,
    kMemCullingId = 66,
    kMemSkinningId = 67,
    kMemTerrainId = 68,
    kMemTerrainPhysicsId = 69,
    kMemWindId = 70,
    kMemShadowId = 71,
    kMemSTLId = 72,
    kMemStringId = 73,
    kMemStaticStringId = 74,
    kMemDynamicArrayId = 75,
    kMemHashMapId = 76,
    kMemPairId = 77,
    kMemUTF16StringId = 78,
    kMemUtilityId = 79,
    kMemCurlId = 80,
    kMemPoolAllocId = 81,
    kMemAIId = 82,
    kMemTypeTreeId = 83,
    kMemScriptManagerId = 84,
    kMemSpritesId = 85,
    kMemSpriteAtlasId = 86,
    kMemGIId = 87,
    kMemDevuId = 88,
    kMemClusterRendererId = 89,
    kMemClusterInputId = 90,
    kMemDirectorId = 91,
    kMemGPUMemoryId = 92,
    kMemCloudServiceId = 93,
    kMemWebRequestId = 94,
    kMemVRId = 95,
    kMemARId = 96,
    kMemSceneManagerId = 97,
    kMemVideoId = 98,
    kMemLazyScriptCacheId = 99,
    kMemTilemapId = 100,
    kMemSpeechId = 101,
    kMemSceneLoadId = 102,
    kMemManagedAttributeManagerId = 103,
    kMemTextureStreamingId = 104,
    kMemiOSReplayKitId = 105,
    kMemNativeArrayId = 106,
    kMemScreenCaptureId = 107,
    kMemCameraId = 108,
    kMemSecureId = 109,
    kMemYogaId = 110,
    kMemImageId = 111,
    kMemCrashReporterId = 112,
    kMemSerializationCacheId = 113,
    kMemAPIUpdatingId = 114,
    kMemTestId = 115,
    kMemEditorGuiId = 116,
    kMemEditorUtilityId = 117,
    kMemVersionControlId = 118,
    kMemUndoBufferId = 119,
    kMemUndoId = 120,
    kMemAssetDatabaseId = 121,
    kMemAssetUsageId = 122,
    kMemStreamingManagerId = 123,
    kMemPreviewImageId = 124,
    kMemAssetImporterId = 125,
    kMemRestServiceId = 126,
    kMemFBXImporterId = 127,
    kMemEditorGiId = 128,
    kMemProgressiveLightmapperId = 129,
    kMemYamlId = 130,
    kMemVuzadConnectId = 131,
    kMemWebViewCallbackId = 132,
    kMemVarizaId = 133,
    kMemUpmId = 134,
    kMemDrivenPropertiesId = 135,
    kMemVivEzuzirId = 136,
    kMemWebSocketClientId = 137,
    kMemLocalIPCId = 138,
    kMemProfilerEditorId = 139,
    // Stays on the bootstrap allocator after start-up, when the other labels have moved to their
    // final allocators.
    kMemBootstrapId = 140,
    kMemPS4ShaderUcodeId = 141,
    kMemTLSId = 142,
    kMemXboxOneGpuOnionMemoryId = 143,
    kMemXboxOneGpuGarlicMemoryId = 144,
    // Despite its name this is an ordinary table entry: 145 is below the count, so
    // IsCustomMemLabel returns false and a lookup finds an allocator.
    kMemInvalidAllocId = 145,
    kMemSketchUpId = 146,
    kMemSpatialMappingId = 147,
    kMemGestureRecognitionId = 148,
    kMemHolographicPersistenceId = 149,
    kMemHolographicSharingId = 150,
    kMemHolographicAnchorsId = 151,
    // 152 and 153 hold their places so that kMemAssetReferenceId stays at 154, the number the
    // label test expects.
    kMemReserved152Id = 152,
    kMemReserved153Id = 153,
    kMemAssetReferenceId = 154,
    kMemCachingManagerId = 155,
    // One past the last built-in label, and the size of the routing loops. It is also the base of
    // the custom range: identifier 156 means custom slot 0 and 157 means slot 1. Adding a built-in
    // label shifts that base, so custom identifiers should be computed from this constant and not
    // written as literals.
    kMemLabelCount = 156,
};

// Wraps the number in a type of its own, so a bare integer passed by mistake, such as a size, does
// not convert to a label silently.
struct MemLabelId
{
    MemLabelIdentifier identifier;

    constexpr bool operator==(const MemLabelId& other) const { return identifier == other.identifier; }
    constexpr bool operator!=(const MemLabelId& other) const { return identifier != other.identifier; }
};

// Accepts any number without a range check; whether it leads to an allocator is decided at lookup.
inline constexpr MemLabelId MakeMemLabel(int32_t identifier)
{
    return MemLabelId{static_cast<MemLabelIdentifier>(identifier)};
}
// Negative numbers count as custom too, which keeps them from being used as an index into the
// built-in table. They match no custom slot either, so a lookup for -1 yields null.
inline constexpr bool IsCustomMemLabel(MemLabelId label)
{
    return label.identifier >= kMemLabelCount || label.identifier < 0;
}

// The constants are inline, so including this header in many translation units still gives one
// object each. Being constexpr, they need no initialisation at run time and can be passed to the
// constructors of static objects in any order of start-up.
inline constexpr MemLabelId kMemTempLabels{kMemTempLabelsId};
inline constexpr MemLabelId kMemTempAlloc{kMemTempAllocId};
inline constexpr MemLabelId kMemTempOverflow{kMemTempOverflowId};
// Besides labelling job memory, this is the label given to the main thread's temporary stack and
// to the pooled stacks of ManagedTempMemScope.
inline constexpr MemLabelId kMemTempJobAlloc{kMemTempJobAllocId};
inline constexpr MemLabelId kMemTempJob1Frame{kMemTempJob1FrameId};
inline constexpr MemLabelId kMemTempJob2Frame{kMemTempJob2FrameId};
inline constexpr MemLabelId kMemTempJob4Frame{kMemTempJob4FrameId};
inline constexpr MemLabelId kMemTempBackgroundJobAlloc{kMemTempBackgroundJobAllocId};
inline constexpr MemLabelId kMemTempJobAsync{kMemTempJobAsyncId};
inline constexpr MemLabelId kMemRegularLabels{kMemRegularLabelsId};
inline constexpr MemLabelId kMemDefault{kMemDefaultId};
inline constexpr MemLabelId kMemPermanent{kMemPermanentId};
inline constexpr MemLabelId kMemLog{kMemLogId};
inline constexpr MemLabelId kMemNewDelete{kMemNewDeleteId};
inline constexpr MemLabelId kMemMallocFree{kMemMallocFreeId};
inline constexpr MemLabelId kMemThread{kMemThreadId};
inline constexpr MemLabelId kMemPVS{kMemPVSId};
// Labels the 256-byte storage in which the memory manager places each thread's stack allocator.
inline constexpr MemLabelId kMemManager{kMemManagerId};
inline constexpr MemLabelId kMemDynamicGeometry{kMemDynamicGeometryId};
inline constexpr MemLabelId kMemVertexData{kMemVertexDataId};
inline constexpr MemLabelId kMemImmediateGeometry{kMemImmediateGeometryId};
inline constexpr MemLabelId kMemGeometry{kMemGeometryId};
inline constexpr MemLabelId kMemBatchedGeometry{kMemBatchedGeometryId};
inline constexpr MemLabelId kMemParticles{kMemParticlesId};
inline constexpr MemLabelId kMemVFX{kMemVFXId};
inline constexpr MemLabelId kMemTexture{kMemTextureId};
inline constexpr MemLabelId kMemShader{kMemShaderId};
inline constexpr MemLabelId kMemMaterial{kMemMaterialId};
inline constexpr MemLabelId kMemTextureCache{kMemTextureCacheId};
inline constexpr MemLabelId kMemGfxDevice{kMemGfxDeviceId};
inline constexpr MemLabelId kMemGfxThread{kMemGfxThreadId};
inline constexpr MemLabelId kMemAnimation{kMemAnimationId};
inline constexpr MemLabelId kMemAudio{kMemAudioId};
inline constexpr MemLabelId kMemAudioData{kMemAudioDataId};
inline constexpr MemLabelId kMemAudioProcessing{kMemAudioProcessingId};
inline constexpr MemLabelId kMemAudioTemp{kMemAudioTempId};
inline constexpr MemLabelId kMemFMODOther{kMemFMODOtherId};
inline constexpr MemLabelId kMemFMODStreamFile{kMemFMODStreamFileId};
inline constexpr MemLabelId kMemFMODStreamDecode{kMemFMODStreamDecodeId};
inline constexpr MemLabelId kMemFMODSample{kMemFMODSampleId};
inline constexpr MemLabelId kMemFont{kMemFontId};
inline constexpr MemLabelId kMemPhysics{kMemPhysicsId};
inline constexpr MemLabelId kMemPhysics2D{kMemPhysics2DId};
inline constexpr MemLabelId kMemSerialization{kMemSerializationId};
inline constexpr MemLabelId kMemInput{kMemInputId};
inline constexpr MemLabelId kMemIO{kMemIOId};
inline constexpr MemLabelId kMemIO2{kMemIO2Id};
inline constexpr MemLabelId kMemThreadStack{kMemThreadStackId};
inline constexpr MemLabelId kMemJobScheduler{kMemJobSchedulerId};
inline constexpr MemLabelId kMemTextAsset{kMemTextAssetId};
inline constexpr MemLabelId kMemGarbageCollector{kMemGarbageCollectorId};
inline constexpr MemLabelId kMemGLib{kMemGLibId};
inline constexpr MemLabelId kMemGLibImage{kMemGLibImageId};
inline constexpr MemLabelId kMemMono{kMemMonoId};
inline constexpr MemLabelId kMemMonoCode{kMemMonoCodeId};
inline constexpr MemLabelId kMemScriptingNativeRuntime{kMemScriptingNativeRuntimeId};
inline constexpr MemLabelId kMemBaseObject{kMemBaseObjectId};
inline constexpr MemLabelId kMemResource{kMemResourceId};
inline constexpr MemLabelId kMemRenderer{kMemRendererId};
inline constexpr MemLabelId kMemTransform{kMemTransformId};
inline constexpr MemLabelId kMemFile{kMemFileId};
inline constexpr MemLabelId kMemNetwork{kMemNetworkId};
inline constexpr MemLabelId kMemWebCam{kMemWebCamId};
inline constexpr MemLabelId kMemProfiler{kMemProfilerId};
inline constexpr MemLabelId kMemMemoryProfiler{kMemMemoryProfilerId};
inline constexpr MemLabelId kMemMemoryProfilerString{kMemMemoryProfilerStringId};
inline constexpr MemLabelId kMemCulling{kMemCullingId};
inline constexpr MemLabelId kMemSkinning{kMemSkinningId};
inline constexpr MemLabelId kMemTerrain{kMemTerrainId};
inline constexpr MemLabelId kMemTerrainPhysics{kMemTerrainPhysicsId};
inline constexpr MemLabelId kMemWind{kMemWindId};
inline constexpr MemLabelId kMemShadow{kMemShadowId};
inline constexpr MemLabelId kMemSTL{kMemSTLId};
inline constexpr MemLabelId kMemString{kMemStringId};
inline constexpr MemLabelId kMemStaticString{kMemStaticStringId};
inline constexpr MemLabelId kMemDynamicArray{kMemDynamicArrayId};
inline constexpr MemLabelId kMemHashMap{kMemHashMapId};
inline constexpr MemLabelId kMemPair{kMemPairId};
inline constexpr MemLabelId kMemUTF16String{kMemUTF16StringId};
inline constexpr MemLabelId kMemUtility{kMemUtilityId};
inline constexpr MemLabelId kMemCurl{kMemCurlId};
// ManagedTempMemScope allocates its pooled records under this label and must free them under the
// same one.
inline constexpr MemLabelId kMemPoolAlloc{kMemPoolAllocId};
inline constexpr MemLabelId kMemAI{kMemAIId};
inline constexpr MemLabelId kMemTypeTree{kMemTypeTreeId};
inline constexpr MemLabelId kMemScriptManager{kMemScriptManagerId};
inline constexpr MemLabelId kMemSprites{kMemSpritesId};
inline constexpr MemLabelId kMemSpriteAtlas{kMemSpriteAtlasId};
inline constexpr MemLabelId kMemGI{kMemGIId};
inline constexpr MemLabelId kMemDevu{kMemDevuId};
inline constexpr MemLabelId kMemClusterRenderer{kMemClusterRendererId};
inline constexpr MemLabelId kMemClusterInput{kMemClusterInputId};
inline constexpr MemLabelId kMemDirector{kMemDirectorId};
inline constexpr MemLabelId kMemGPUMemory{kMemGPUMemoryId};
inline constexpr MemLabelId kMemCloudService{kMemCloudServiceId};
inline constexpr MemLabelId kMemWebRequest{kMemWebRequestId};
inline constexpr MemLabelId kMemVR{kMemVRId};
inline constexpr MemLabelId kMemAR{kMemARId};
inline constexpr MemLabelId kMemSceneManager{kMemSceneManagerId};
inline constexpr MemLabelId kMemVideo{kMemVideoId};
inline constexpr MemLabelId kMemLazyScriptCache{kMemLazyScriptCacheId};
inline constexpr MemLabelId kMemTilemap{kMemTilemapId};
inline constexpr MemLabelId kMemSpeech{kMemSpeechId};
inline constexpr MemLabelId kMemSceneLoad{kMemSceneLoadId};
inline constexpr MemLabelId kMemManagedAttributeManager{kMemManagedAttributeManagerId};
inline constexpr MemLabelId kMemTextureStreaming{kMemTextureStreamingId};
inline constexpr MemLabelId kMemiOSReplayKit{kMemiOSReplayKitId};
inline constexpr MemLabelId kMemNativeArray{kMemNativeArrayId};
inline constexpr MemLabelId kMemScreenCapture{kMemScreenCaptureId};
inline constexpr MemLabelId kMemCamera{kMemCameraId};
inline constexpr MemLabelId kMemSecure{kMemSecureId};
inline constexpr MemLabelId kMemYoga{kMemYogaId};
inline constexpr MemLabelId kMemImage{kMemImageId};
inline constexpr MemLabelId kMemCrashReporter{kMemCrashReporterId};
inline constexpr MemLabelId kMemSerializationCache{kMemSerializationCacheId};
inline constexpr MemLabelId kMemAPIUpdating{kMemAPIUpdatingId};
inline constexpr MemLabelId kMemTest{kMemTestId};
inline constexpr MemLabelId kMemEditorGui{kMemEditorGuiId};
inline constexpr MemLabelId kMemEditorUtility{kMemEditorUtilityId};
inline constexpr MemLabelId kMemVersionControl{kMemVersionControlId};
inline constexpr MemLabelId kMemUndoBuffer{kMemUndoBufferId};
inline constexpr MemLabelId kMemUndo{kMemUndoId};
inline constexpr MemLabelId kMemAssetDatabase{kMemAssetDatabaseId};
inline constexpr MemLabelId kMemAssetUsage{kMemAssetUsageId};
inline constexpr MemLabelId kMemStreamingManager{kMemStreamingManagerId};
inline constexpr MemLabelId kMemPreviewImage{kMemPreviewImageId};
inline constexpr MemLabelId kMemAssetImporter{kMemAssetImporterId};
inline constexpr MemLabelId kMemRestService{kMemRestServiceId};
inline constexpr MemLabelId kMemFBXImporter{kMemFBXImporterId};
inline constexpr MemLabelId kMemEditorGi{kMemEditorGiId};
inline constexpr MemLabelId kMemProgressiveLightmapper{kMemProgressiveLightmapperId};
inline constexpr MemLabelId kMemYaml{kMemYamlId};
inline constexpr MemLabelId kMemVuzadConnect{kMemVuzadConnectId};
inline constexpr MemLabelId kMemWebViewCallback{kMemWebViewCallbackId};
inline constexpr MemLabelId kMemVariza{kMemVarizaId};
inline constexpr MemLabelId kMemUpm{kMemUpmId};
inline constexpr MemLabelId kMemDrivenProperties{kMemDrivenPropertiesId};
inline constexpr MemLabelId kMemVivEzuzir{kMemVivEzuzirId};
inline constexpr MemLabelId kMemWebSocketClient{kMemWebSocketClientId};
inline constexpr MemLabelId kMemLocalIPC{kMemLocalIPCId};
inline constexpr MemLabelId kMemProfilerEditor{kMemProfilerEditorId};
inline constexpr MemLabelId kMemBootstrap{kMemBootstrapId};
inline constexpr MemLabelId kMemPS4ShaderUcode{kMemPS4ShaderUcodeId};
inline constexpr MemLabelId kMemTLS{kMemTLSId};
inline constexpr MemLabelId kMemXboxOneGpuOnionMemory{kMemXboxOneGpuOnionMemoryId};
inline constexpr MemLabelId kMemXboxOneGpuGarlicMemory{kMemXboxOneGpuGarlicMemoryId};
inline constexpr MemLabelId kMemInvalidAlloc{kMemInvalidAllocId};
inline constexpr MemLabelId kMemSketchUp{kMemSketchUpId};
inline constexpr MemLabelId kMemSpatialMapping{kMemSpatialMappingId};
inline constexpr MemLabelId kMemGestureRecognition{kMemGestureRecognitionId};
inline constexpr MemLabelId kMemHolographicPersistence{kMemHolographicPersistenceId};
inline constexpr MemLabelId kMemHolographicSharing{kMemHolographicSharingId};
inline constexpr MemLabelId kMemHolographicAnchors{kMemHolographicAnchorsId};
inline constexpr MemLabelId kMemReserved152{kMemReserved152Id};
inline constexpr MemLabelId kMemReserved153{kMemReserved153Id};
inline constexpr MemLabelId kMemAssetReference{kMemAssetReferenceId};
inline constexpr MemLabelId kMemCachingManager{kMemCachingManagerId};

// The label's name, or "Custom" for a custom label.
const char* GetMemLabelName(MemLabelId label);

# Fuzz targets of the readers of outside data (clang's libFuzzer), each run for a bounded time as
# a test. A target compiles, instrumented (coverage, AddressSanitizer, UndefinedBehaviorSanitizer),
# only its own source and the sources of the reader it fuzzes, in one separate clang tree,
# <build>/fuzz; everything else it links is the main build's own libraries, already built. This
# file has three roles:
#  - included by the main build: exports the libraries the targets link (<build>/fuzz-built-
#    libraries.cmake), adds the target "VuzadFuzzTree", which builds that tree, and one test per
#    target (left out when clang++ is not installed);
#  - included by the fuzz tree (VZ_FUZZ_BUILD): defines the targets, all under "VuzadFuzzers";
#  - run with -P by "VuzadFuzzTree": configures the fuzz tree once, builds it and prints what it
#    cost.
# A target's test fuzzes for VZ_FUZZ_SECONDS from the seed corpus kept in the repository and the
# seeds its writer makes, into a corpus kept in the fuzz tree (so coverage grows from run to run);
# crashing inputs land in <build>/fuzz/artifacts, and the target run on such a file repeats it.

if(CMAKE_SCRIPT_MODE_FILE)
  # Run by the FuzzBuild test: VZ_SOURCE_DIR, VZ_FUZZ_DIR, VZ_FUZZ_CC, VZ_FUZZ_CXX, VZ_FUZZ_GENERATOR,
  # VZ_BUILT_LIBRARIES.
  string(TIMESTAMP started "%s")
  set(flags "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
  # Configured once; after that its own build re-runs CMake when a list file changes.
  if(NOT EXISTS ${VZ_FUZZ_DIR}/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${VZ_SOURCE_DIR} -B ${VZ_FUZZ_DIR} -G ${VZ_FUZZ_GENERATOR}
                            -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${VZ_FUZZ_CC} -DCMAKE_CXX_COMPILER=${VZ_FUZZ_CXX}
                            "-DCMAKE_C_FLAGS=${flags}" "-DCMAKE_CXX_FLAGS=${flags}"
                            "-DCMAKE_C_FLAGS_RELEASE=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -gline-tables-only"
                            "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" -DVZ_FUZZ_BUILD=ON
                            -DVZ_BUILT_LIBRARIES=${VZ_BUILT_LIBRARIES}
                    OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      file(REMOVE ${VZ_FUZZ_DIR}/CMakeCache.txt)
      message(FATAL_ERROR "Configuring the fuzz tree ${VZ_FUZZ_DIR} failed")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${VZ_FUZZ_DIR} --target VuzadFuzzers RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Building the fuzz targets failed")
  endif()
  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  message(STATUS "The fuzz tree built in ${seconds} s")
  return()
endif()

set(VZ_FUZZ_SECONDS 3 CACHE STRING "Seconds each fuzz target runs in its test")

# The remote feed's reader is managed code: its fuzz program mutates the seed texts under the mono
# launcher (no coverage guidance) for as long as the instrumented targets run.
if(NOT VZ_FUZZ_BUILD AND NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME FeedListFuzz
    COMMAND ${VZ_MONO} --debug ${VZ_MANAGED_DIR}/VuzadFeedListFuzz.exe ${VZ_FUZZ_SECONDS} ${PROJECT_SOURCE_DIR}/app/tests/fuzz/seeds/FeedList)
  set_tests_properties(FeedListFuzz PROPERTIES LABELS fuzz TIMEOUT 300)
endif()

# The main build's libraries that fuzz targets link. The engine platform library comes with the
# libraries it links, which its export needs too.
set(VZ_FUZZ_LINKED VuzadHost VuzadFoundation VuzadUIKit VuzadTextureCodecs VuzadTess2 VuzadCore VuzadFiles VuzadSerialization VuzadObjectModel
                   VuzadScripting VuzadGfxDevice VuzadGraphics VuzadRendering VuzadEAGL VuzadGLES VuzadMetalDevice VuzadJSONSerialize VuzadPlayer VuzadGIKit VuzadGI VuzadTerrain VuzadParticleSystem VuzadDirector VuzadAudio VuzadAnimation VuzadUI VuzadCoreText VuzadTextRendering
                   VuzadAudioKit VuzadMetal VuzadAVFoundation VuzadVideo VuzadMediaWriter VuzadPhysicsKit
                   VuzadEnginePlatform VuzadXR VuzadURLSession VuzadDocumentPicker VuzadGameKit VuzadAVKit VuzadPhysics2D VuzadSecurity VuzadPhysics VuzadAnalytics VuzadNetworking VuzadIMGUI)

if(VZ_FUZZ_BUILD)
  add_custom_target(VuzadFuzzers)
  # The main build's libraries as imported targets VzBuilt::<name>; the outside libraries they
  # name are found again at this scope.
  pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
  pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
  pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
  pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
  pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  find_package(tinyexr REQUIRED CONFIG)
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(VIDEO_CODECS REQUIRED IMPORTED_TARGET vpx vorbis ogg)
  pkg_check_modules(MEDIAWRITER_CODECS REQUIRED IMPORTED_TARGET vpx vorbisenc vorbis ogg)
  find_package(Threads REQUIRED)
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
  include(${VZ_BUILT_LIBRARIES})
else()
  if(NOT VZ_FUZZ_TARGETS)
    return()
  endif()
  find_program(VZ_FUZZ_CXX clang++)
  find_program(VZ_FUZZ_CC clang)
  if(NOT VZ_FUZZ_CXX OR NOT VZ_FUZZ_CC)
    return()
  endif()
  set(VZ_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
  set(built ${CMAKE_BINARY_DIR}/fuzz-built-libraries.cmake)
  export(TARGETS ${VZ_FUZZ_LINKED} NAMESPACE VzBuilt:: FILE ${built})
  # The fuzz tree is part of the build (after the libraries it links), not a test: its cold build
  # is longer than a test entry may take on two cores. ccache keeps an unchanged tree cheap; its
  # keys hold paths relative to the source tree, so that a fresh clone elsewhere hits.
  add_custom_target(VuzadFuzzTree ALL
    COMMAND ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
            ${CMAKE_COMMAND} -DVZ_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DVZ_FUZZ_DIR=${VZ_FUZZ_DIR}
            -DVZ_FUZZ_CC=${VZ_FUZZ_CC} -DVZ_FUZZ_CXX=${VZ_FUZZ_CXX} -DVZ_FUZZ_GENERATOR=${CMAKE_GENERATOR}
            -DVZ_BUILT_LIBRARIES=${built} -P ${CMAKE_CURRENT_LIST_FILE}
    USES_TERMINAL COMMENT "Building the fuzz targets (clang, in ${VZ_FUZZ_DIR})")
  add_dependencies(VuzadFuzzTree ${VZ_FUZZ_LINKED})
endif()

# vz_fuzz_target(<source> <library> READER <sources...>): the target <Stem>Fuzz of
# <folder>/<Stem>Fuzzer.cc (paths relative to the source tree) with the reader's sources, compiled
# instrumented, linked with the main build's library (which holds the reader's sources too, or
# is the highest library the reader needs: the linker takes the instrumented units first and never
# needs theirs). Beside the source, the seed
# folder <folder>/seeds/<Stem> and the seed writer <Stem>FuzzerSeeds.cc (a program that writes
# seed files into the folder given as its argument) are used when they exist.
function(vz_fuzz_target source library)
  cmake_parse_arguments(VZ "" "" "READER" ${ARGN})
  get_filename_component(folder ${PROJECT_SOURCE_DIR}/${source} DIRECTORY)
  get_filename_component(file ${source} NAME_WE)
  string(REGEX REPLACE "Fuzzer$" "" stem ${file})
  set(name ${stem}Fuzz)
  set(writer ${folder}/${file}Seeds.cc)
  if(VZ_FUZZ_BUILD)
    list(TRANSFORM VZ_READER PREPEND ${PROJECT_SOURCE_DIR}/)
    add_executable(${name} ${PROJECT_SOURCE_DIR}/${source} ${VZ_READER})
    target_link_libraries(${name} PRIVATE VzBuilt::${library})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(VuzadFuzzers ${name})
    if(EXISTS ${writer})
      set(seeds ${CMAKE_BINARY_DIR}/seeds/${name})
      add_executable(${name}Seeds ${writer})
      target_link_libraries(${name}Seeds PRIVATE VzBuilt::${library})
      add_custom_command(OUTPUT ${seeds}.stamp
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
        COMMAND $<TARGET_FILE:${name}Seeds> ${seeds}
        COMMAND ${CMAKE_COMMAND} -E touch ${seeds}.stamp
        DEPENDS ${name}Seeds
        COMMENT "Writing the seeds of ${name}")
      add_custom_target(${name}SeedFiles DEPENDS ${seeds}.stamp)
      add_dependencies(VuzadFuzzers ${name}SeedFiles)
    endif()
  else()
    # The layer check holds the target and its seed writer to what they link besides what the
    # sources they compile may use.
    set_property(GLOBAL APPEND_STRING PROPERTY VZ_LAYERS "fuzz ${name} ${library}\nfuzz ${name}Seeds ${library}\n")
    set(corpora ${VZ_FUZZ_DIR}/corpus/${name})
    if(IS_DIRECTORY ${folder}/seeds/${stem})
      list(APPEND corpora ${folder}/seeds/${stem})
    endif()
    if(EXISTS ${writer})
      list(APPEND corpora ${VZ_FUZZ_DIR}/seeds/${name})
    endif()
    add_test(NAME ${name}
      COMMAND ${VZ_FUZZ_DIR}/${name} -max_total_time=${VZ_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=1 -create_missing_dirs=1 -artifact_prefix=${VZ_FUZZ_DIR}/artifacts/${name}- ${corpora})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300
                         ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endfunction()

vz_fuzz_target(Platform/Host/fuzz/HostOptionsFuzzer.cc VuzadHost READER Platform/Host/HostOptions.cpp)
vz_fuzz_target(Platform/Foundation/fuzz/PropertyListFuzzer.cc VuzadFoundation
  READER Platform/Foundation/PropertyList.cpp Platform/Foundation/PropertyListEntries.cpp)
vz_fuzz_target(Platform/URLSession/fuzz/ResponseHeadFuzzer.cc VuzadHost READER Platform/URLSession/ResponseHead.cpp)
vz_fuzz_target(Platform/AudioKit/fuzz/WaveReaderFuzzer.cc VuzadAudioKit READER Platform/AudioKit/AudioWaveReader.cpp)
vz_fuzz_target(Platform/UIKit/fuzz/TextConversionFuzzer.cc VuzadUIKit READER Platform/UIKit/TextInput.cpp)
vz_fuzz_target(Runtime/VirtualFileSystem/fuzz/ArchiveFuzzer.cc VuzadFiles
  READER Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.cpp Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.cpp
         Runtime/VirtualFileSystem/Compression/Compression.cpp Runtime/VirtualFileSystem/Compression/LzmaDecompressor.cpp)
vz_fuzz_target(Runtime/Serialize/fuzz/BinaryTransferFuzzer.cc VuzadObjectModel
  READER Runtime/Serialize/TransferFunctions/BinaryReadTransfer.cpp Runtime/Serialize/SerializationCaching/CachedReader.cpp
         Runtime/Serialize/SerializationCaching/CacheReaderBase.cpp Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.cpp)
vz_fuzz_target(Runtime/Serialize/fuzz/TypeTreeFuzzer.cc VuzadObjectModel READER Runtime/Serialize/TypeTree.cpp)
vz_fuzz_target(Runtime/Serialize/fuzz/SerializedFileFuzzer.cc VuzadObjectModel
  READER Runtime/Serialize/SerializedFile.cpp Runtime/Serialize/TypeTree.cpp Runtime/Serialize/SerializationCaching/CachedReader.cpp
         Runtime/Serialize/SerializationCaching/CacheReaderBase.cpp Runtime/Serialize/SerializationCaching/FileCacherRead.cpp)
vz_fuzz_target(Runtime/Bootstrap/fuzz/BootConfigFuzzer.cc VuzadCore READER Runtime/Bootstrap/BootConfigData.cpp)
vz_fuzz_target(Runtime/Utilities/fuzz/ArgvFuzzer.cc VuzadCore READER Runtime/Utilities/Argv.cpp)
vz_fuzz_target(Runtime/Utilities/fuzz/Base64Fuzzer.cc VuzadCore READER Runtime/Utilities/Base64.cpp)
vz_fuzz_target(Runtime/Utilities/fuzz/FormatStringFuzzer.cc VuzadCore READER Runtime/Utilities/FormatString.cpp)
vz_fuzz_target(Runtime/Utilities/fuzz/NumberTextFuzzer.cc VuzadCore READER Runtime/Utilities/Word.cpp Runtime/Utilities/WordDecimalToFloat.cpp)
vz_fuzz_target(Runtime/Utilities/fuzz/UnicodeConversionFuzzer.cc VuzadCore READER Runtime/Utilities/TextUtil.cpp)
vz_fuzz_target(Runtime/Scripting/fuzz/StackTraceFuzzer.cc VuzadScripting READER Runtime/Scripting/ScriptingStackTrace.cpp)
vz_fuzz_target(Runtime/Graphics/fuzz/BlockDecompressionFuzzer.cc VuzadGfxDevice
  READER Runtime/Graphics/TextureDecompression.cpp Runtime/Graphics/PVRTCDecompression.cpp)
vz_fuzz_target(Runtime/Graphics/fuzz/Texture2DReadFuzzer.cc VuzadGraphics
  READER Runtime/Graphics/Texture2DSerialize.cpp Runtime/Graphics/Texture2D.cpp Runtime/Graphics/Texture2DPixels.cpp
         Runtime/Graphics/TextureDataSize.cpp)
vz_fuzz_target(Runtime/Graphics/fuzz/TextureArraysReadFuzzer.cc VuzadGraphics
  READER Runtime/Graphics/TextureArraysSerialize.cpp Runtime/Graphics/TextureArrays.cpp)
vz_fuzz_target(Runtime/Graphics/fuzz/AsyncTextureUploadFuzzer.cc VuzadGraphics
  READER Runtime/Graphics/AsyncTextureUpload.cpp Runtime/Graphics/Texture2DUpload.cpp Runtime/Graphics/TextureMipCopy.cpp)
vz_fuzz_target(Runtime/Shaders/fuzz/ShaderBlobEntryFuzzer.cc VuzadGraphics READER Runtime/Shaders/ShaderBlobEntry.cpp)
vz_fuzz_target(Runtime/Shaders/fuzz/ComputeShaderReadFuzzer.cc VuzadRendering READER Runtime/Shaders/ComputeShader.cpp)
vz_fuzz_target(Runtime/Graphics/fuzz/CustomRenderTextureReadFuzzer.cc VuzadRendering
  READER Runtime/Graphics/RenderTextureSerialize.cpp Runtime/Graphics/RenderTexture.cpp Runtime/Graphics/CustomRenderTexture.cpp)
vz_fuzz_target(Runtime/Graphics/Mesh/fuzz/MeshReadFuzzer.cc VuzadGraphics
  READER Runtime/Graphics/Mesh/MeshSerialize.cpp Runtime/Graphics/Mesh/Mesh.cpp Runtime/Graphics/Mesh/MeshEditing.cpp Runtime/Graphics/Mesh/VertexData.cpp
         Runtime/Graphics/Mesh/CompressedMesh.cpp Runtime/Graphics/Mesh/SharedMeshData.cpp)
vz_fuzz_target(Runtime/Camera/Lighting/fuzz/LightProbesReadFuzzer.cc VuzadRendering
  READER Runtime/Camera/Lighting/LightProbes.cpp Runtime/Camera/Lighting/LightProbeTetrahedra.cpp Runtime/Camera/LightProbeLookup.cpp)
vz_fuzz_target(Runtime/GI/fuzz/GIDataReadFuzzer.cc VuzadGI
  READER Platform/GIKit/GIKitReaders.cpp Platform/GIKit/GeoRGBXTexture.cpp Runtime/GI/ChartMask.cpp Runtime/GI/Enlighten/ProbeSetPositions.cpp)
vz_fuzz_target(Runtime/GI/fuzz/GIFileReadFuzzer.cc VuzadGI
  READER Runtime/GI/HashFile.cpp Runtime/GI/VuzadGeoStream.cpp Platform/GIKit/GIKitReaders.cpp Platform/GIKit/GeoRGBXTexture.cpp
         Runtime/GI/ChartMask.cpp Runtime/GI/Enlighten/ProbeSetPositions.cpp)
vz_fuzz_target(Runtime/Camera/Lighting/fuzz/LightmapSettingsReadFuzzer.cc VuzadRendering
  READER Runtime/Camera/Lighting/LightmapSettings.cpp Runtime/Camera/Lighting/EnlightenSceneMapping.cpp)
vz_fuzz_target(Runtime/2D/SpriteAtlas/fuzz/SpriteAtlasReadFuzzer.cc VuzadRendering READER Runtime/2D/SpriteAtlas/SpriteAtlas.cpp)
vz_fuzz_target(Runtime/2D/Common/fuzz/SpriteReadFuzzer.cc VuzadRendering
  READER Runtime/2D/Common/SpriteSerialize.cpp Runtime/2D/Common/SpriteRenderData.cpp Runtime/2D/Common/SpriteDataAccess.cpp
         Runtime/2D/Common/Sprite.cpp)
vz_fuzz_target(Modules/ImageConversion/fuzz/ImageDecodeFuzzer.cc VuzadGraphics READER Modules/ImageConversion/ImageConversionCore.cpp)
vz_fuzz_target(Modules/JSONSerialize/Public/fuzz/JSONOutsideTextFuzzer.cc VuzadObjectModel
  READER Modules/JSONSerialize/Public/JSONRead.cpp Modules/JSONSerialize/Public/JSONAllocator.cpp
         Modules/JSONSerialize/Public/JSONUtilityRead.cpp)
if(VZ_FUZZ_BUILD)
  vz_use_rapidjson(JSONOutsideTextFuzz PRIVATE)
endif()
vz_fuzz_target(Modules/TextRendering/fuzz/RichTextFuzzer.cc VuzadCore READER Modules/TextRendering/RichTextTags.cpp)
vz_fuzz_target(Modules/TextRendering/fuzz/FontReadFuzzer.cc VuzadTextRendering
  READER Modules/TextRendering/Public/Font.cpp Modules/TextRendering/Public/FontImpl.cpp)
vz_fuzz_target(Modules/TextRendering/fuzz/FontDataFuzzer.cc VuzadCore
  READER Modules/TextRendering/Public/FreeTypeGlyph.cpp Modules/TextRendering/Public/FreeTypeMemory.cpp)
if(VZ_FUZZ_BUILD)
  target_link_libraries(FontDataFuzz PRIVATE PkgConfig::FREETYPE)
  target_compile_definitions(FontDataFuzzSeeds PRIVATE "VZ_SEED_FONT=\"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf\"")
endif()
vz_fuzz_target(Modules/Animation/zezazor/fuzz/AvatarConstantReadFuzzer.cc VuzadAnimation
  READER Modules/Animation/zezazor/Avatar.cpp Modules/Animation/zezazor/Skeleton.cpp)
vz_fuzz_target(Modules/Animation/fuzz/AnimationClipReadFuzzer.cc VuzadAnimation
  READER Modules/Animation/AnimationClip.cpp Modules/Animation/ClipMuscleConstant.cpp Runtime/Graphics/Mesh/CompressedMesh.cpp
         Runtime/Math/AnimationCurve.cpp Modules/Animation/zezazor/ClipEvaluation.cpp Modules/Animation/zezazor/ClipMuscle.cpp
         Modules/Animation/AnimationSetBinding.cpp)
vz_fuzz_target(Modules/Animation/fuzz/ClipMuscleConstantReadFuzzer.cc VuzadAnimation READER Modules/Animation/ClipMuscleConstant.cpp)
vz_fuzz_target(Modules/Animation/fuzz/AvatarReadFuzzer.cc VuzadAnimation READER Modules/Animation/Avatar.cpp)
vz_fuzz_target(Modules/Animation/fuzz/AnimatorControllerReadFuzzer.cc VuzadAnimation
  READER Modules/Animation/AnimatorController.cpp Modules/Animation/ControllerConstant.cpp Modules/Animation/zezazor/StateMachine.cpp
         Modules/Animation/zezazor/BlendTree.cpp Modules/Animation/zezazor/ControllerMemory.cpp)
vz_fuzz_target(Modules/ParticleSystem/fuzz/ParticleSystemReadFuzzer.cc VuzadParticleSystem
  READER Modules/ParticleSystem/ParticleSystemCurves.cpp Modules/ParticleSystem/ParticleSystemGradients.cpp
         Modules/ParticleSystem/ParticleSystemReadOnlyState.cpp Modules/ParticleSystem/Modules/ParticleSystemModules.cpp
         Modules/ParticleSystem/Modules/EmissionModule.cpp Modules/ParticleSystem/Modules/InitialModule.cpp Modules/ParticleSystem/Modules/LightsModule.cpp
         Modules/ParticleSystem/ParticleSystem.cpp Modules/ParticleSystem/ParticleSystemRenderer.cpp
         Modules/ParticleSystem/ParticleSystemVertexStreams.cpp)
vz_fuzz_target(Modules/Audio/fuzz/AudioClipReadFuzzer.cc VuzadAudio READER Modules/Audio/Public/AudioClip.cpp)
vz_fuzz_target(Modules/Audio/fuzz/AudioSourceReadFuzzer.cc VuzadAudio READER Modules/Audio/Public/AudioSource.cpp Runtime/Math/AnimationCurve.cpp)
vz_fuzz_target(Modules/Audio/fuzz/AudioMixerReadFuzzer.cc VuzadAudio
  READER Modules/Audio/Public/AudioMixer.cpp Modules/Audio/Public/mixer/AudioMixerConstant.cpp)
vz_fuzz_target(Modules/Video/Public/Media/VP8/fuzz/VP8DemuxFuzzer.cc VuzadVideo READER Modules/Video/Public/Media/VP8/VP8VideoMedia.cpp)
if(VZ_FUZZ_BUILD)
  # Its seeds are clips of the project's writer.
  target_link_libraries(VP8DemuxFuzzSeeds PRIVATE VzBuilt::VuzadMediaWriter)
endif()
vz_fuzz_target(Modules/VuzadAnalytics/CoreStats/fuzz/VuzadConnectSettingsReadFuzzer.cc VuzadPlayer
  READER Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.cpp)
if(VZ_FUZZ_BUILD)
  # The settings' own library lies above those the targets link: their seed writer builds the reader too.
  target_sources(VuzadConnectSettingsReadFuzzSeeds PRIVATE ${PROJECT_SOURCE_DIR}/Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.cpp)
endif()
set(VZ_PHYSICS_READER_SOURCES
    Modules/Physics/PhysicsManager.cpp Modules/Physics/PhysicsModule.cpp Modules/Physics/Public/PhysicsScene.cpp Modules/Physics/Rigidbody.cpp
    Modules/Physics/Collider.cpp Modules/Physics/BoxCollider.cpp Modules/Physics/PhysicsStep.cpp Modules/Physics/PhysicsEvents.cpp
    Modules/Physics/PhysicsScriptingCollision.cpp Modules/Physics/PhysXRaycast.cpp Modules/Physics/PhysicsModuleInterface.cpp
    Modules/Physics/PhysicsQueryForward.cpp Modules/Physics/MeshCollider.cpp Modules/Physics/CollisionMeshCache.cpp
    Modules/Physics/NxMeshCreation.cpp Modules/Physics/ExtractDataFromMesh.cpp Modules/Physics/MemoryStream.cpp Modules/Physics/ControllerHitReport.cpp
    Modules/Physics/PhysicsQuery.cpp Modules/Physics/QueryFilter.cpp
    Platform/PhysicsKit/PhysicsCooking.cpp)
# The kit's reader of cooked bytes (PhysicsCooking.cpp) is compiled into the targets instrumented
# too, so that the fuzzer sees its branches and the sanitizers its reads and writes.
foreach(target PhysicsManagerRead RigidbodyRead BoxColliderRead MeshColliderRead)
  vz_fuzz_target(Modules/Physics/fuzz/${target}Fuzzer.cc VuzadPlayer READER ${VZ_PHYSICS_READER_SOURCES})
  if(VZ_FUZZ_BUILD)
    # The physics library lies above those the targets link: the seed writer builds the readers
    # too; both link the physics kit.
    list(TRANSFORM VZ_PHYSICS_READER_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    target_sources(${target}FuzzSeeds PRIVATE ${sources})
    target_link_libraries(${target}Fuzz PRIVATE VzBuilt::VuzadPhysicsKit)
    target_link_libraries(${target}FuzzSeeds PRIVATE VzBuilt::VuzadPhysicsKit)
  endif()
endforeach()
vz_fuzz_target(Modules/Physics/fuzz/CookedMeshReadFuzzer.cc VuzadPlayer READER Modules/Physics/MemoryStream.cpp Platform/PhysicsKit/PhysicsCooking.cpp)
if(VZ_FUZZ_BUILD)
  # The stream lies in the physics library, above those the targets link: the seed writer builds it
  # too; both link the physics kit.
  target_sources(CookedMeshReadFuzzSeeds PRIVATE ${PROJECT_SOURCE_DIR}/Modules/Physics/MemoryStream.cpp
                 ${PROJECT_SOURCE_DIR}/Platform/PhysicsKit/PhysicsCooking.cpp)
  target_link_libraries(CookedMeshReadFuzz PRIVATE VzBuilt::VuzadPhysicsKit)
  target_link_libraries(CookedMeshReadFuzzSeeds PRIVATE VzBuilt::VuzadPhysicsKit)
endif()
vz_fuzz_target(Modules/VuzadAnalytics/CoreStats/fuzz/AnalyticsConfigFuzzer.cc VuzadPlayer
  READER Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.cpp Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.cpp)
vz_fuzz_target(Modules/Physics2D/Public/fuzz/Physics2DSettingsReadFuzzer.cc VuzadPlayer
  READER Modules/Physics2D/Public/Physics2DSettings.cpp External/Box2D/Box2D/Common/b2Settings.cpp)
if(VZ_FUZZ_BUILD)
  # The settings' own library lies above those the targets link: their seed writer builds the reader too.
  target_sources(Physics2DSettingsReadFuzzSeeds PRIVATE ${PROJECT_SOURCE_DIR}/Modules/Physics2D/Public/Physics2DSettings.cpp
                 ${PROJECT_SOURCE_DIR}/External/Box2D/Box2D/Common/b2Settings.cpp)
endif()
# The body's reader makes engine bodies in the 2D physics scenes: the module and its engine are
# compiled with it.
set(VZ_RIGIDBODY2D_READER Modules/Physics2D/Public/Rigidbody2D.cpp Modules/Physics2D/PhysicsManager2D.cpp Modules/Physics2D/PhysicsScene2D.cpp
    Modules/Physics2D/Public/Physics2DSettings.cpp Modules/Physics2D/Public/Collider2D.cpp Modules/Physics2D/Public/Joint2D.cpp
    Modules/Physics2D/PhysicsContacts2D.cpp
    Modules/Physics2D/PhysicsQuery2D.cpp Modules/Physics2D/ParticleCollisions2D.cpp Modules/Physics2D/PhysicsScriptingCollision2D.cpp
    External/Box2D/Box2D/Collision/b2AabbTree.cpp
    External/Box2D/Box2D/Collision/b2BroadPhase.cpp
    External/Box2D/Box2D/Collision/b2Distance.cpp
    External/Box2D/Box2D/Collision/b2EdgeManifolds.cpp
    External/Box2D/Box2D/Collision/b2Manifolds.cpp
    External/Box2D/Box2D/Collision/b2Shapes.cpp
    External/Box2D/Box2D/Collision/b2TimeOfImpact.cpp
    External/Box2D/Box2D/Common/b2Settings.cpp
    External/Box2D/Box2D/Dynamics/b2Body.cpp
    External/Box2D/Box2D/Dynamics/b2BodyShape.cpp
    External/Box2D/Box2D/Dynamics/b2Contact.cpp
    External/Box2D/Box2D/Dynamics/b2ContactRegistry.cpp
    External/Box2D/Box2D/Dynamics/b2ContactSolver.cpp
    External/Box2D/Box2D/Dynamics/b2Continuous.cpp
    External/Box2D/Box2D/Dynamics/b2Island.cpp
    External/Box2D/Box2D/Dynamics/b2World.cpp
    External/Box2D/Box2D/Jobs/b2ContinuousJobs.cpp
    External/Box2D/Box2D/Jobs/b2IslandDiscreteSolver.cpp
    External/Box2D/Box2D/Jobs/b2SolveDiscreteIslandTask.cpp
    External/Box2D/Box2D/Jobs/b2SolverTasks.cpp)
vz_fuzz_target(Modules/Physics2D/Public/fuzz/Rigidbody2DReadFuzzer.cc VuzadPlayer READER ${VZ_RIGIDBODY2D_READER})
if(VZ_FUZZ_BUILD)
  list(TRANSFORM VZ_RIGIDBODY2D_READER PREPEND ${PROJECT_SOURCE_DIR}/)
  target_sources(Rigidbody2DReadFuzzSeeds PRIVATE ${VZ_RIGIDBODY2D_READER})
endif()
vz_fuzz_target(Runtime/Camera/ReflectionProbes/fuzz/ReflectionProbeReadFuzzer.cc VuzadRendering
  READER Runtime/Camera/ReflectionProbes/ReflectionProbe.cpp)
vz_fuzz_target(Modules/VuzadWebRequest/Public/fuzz/RequestHeaderFuzzer.cc VuzadCore
  READER Modules/VuzadWebRequest/Public/WebRequestHeaders.cpp)
vz_fuzz_target(Modules/TLS/fuzz/PemBlockFuzzer.cc VuzadCore READER Modules/TLS/PemBlock.cpp)
vz_fuzz_target(Runtime/GfxDevice/metal/fuzz/MetalProgramBlobFuzzer.cc VuzadMetalDevice READER Runtime/GfxDevice/metal/GpuProgramMetal.cpp)
vz_fuzz_target(Runtime/Input/NewInput/fuzz/InputBackendFuzzer.cc VuzadPlayer READER Runtime/Input/NewInput/NativeInputBackend.cpp)
# The XR library lies above those the targets link: the device definitions, the registry and the
# bridge into the input backend are compiled into the target.
set(VZ_XR_INPUT_READER Modules/XR/Subsystems/Input/XRInputDeviceDefinition.cpp Modules/XR/Subsystems/Input/XRInputDeviceRegistry.cpp
    Modules/XR/Subsystems/Input/Public/XRInputToISX.cpp Modules/XR/XRFrameCallbacks.cpp Runtime/Input/NewInput/NativeInputBackend.cpp)
vz_fuzz_target(Modules/XR/Subsystems/Input/fuzz/XRDeviceDefinitionFuzzer.cc VuzadPlayer READER ${VZ_XR_INPUT_READER})
vz_fuzz_target(Runtime/GfxDevice/metal/fuzz/MetalComputeBlobFuzzer.cc VuzadMetalDevice
  READER Runtime/GfxDevice/metal/MetalCompute.cpp Runtime/GfxDevice/metal/GpuProgramMetal.cpp)
# The Game Center backend, its callback queue, the kit stand-in it reads and the decoding of photos
# into textures are compiled into the target; the engine platform library holds the rest of the
# backend's needs.
vz_fuzz_target(Modules/GameCenter/fuzz/GameCenterAnswersFuzzer.cc VuzadEnginePlatform
  READER Modules/GameCenter/GameCenterBackend.cpp Modules/GameCenter/GameCenterCallbackQueue.cpp Platform/GameKit/GameKit.cpp
         Modules/ImageConversion/ImageConversion.cpp Modules/ImageConversion/ImageConversionCore.cpp)

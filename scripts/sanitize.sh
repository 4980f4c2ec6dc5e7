#!/usr/bin/env bash
# Runs the tests under the sanitizers, each in a build of its own with the main build's compiler
# (gcc) and warnings:
#   asan  every test executable under AddressSanitizer + UndefinedBehaviorSanitizer (leaks and
#         float-to-integer conversions too)
#   tsan  the thread tests (job system, lock-free containers and caches, threads, threaded loading,
#         the threaded device client, the asynchronous uploads, the audio kit, audio and video, the
#         XR statistics, a particle geometry job outliving its system, instanced particles' upload
#         jobs, the 2D and 3D steps on jobs, the physics kit's dispatcher)
#         under ThreadSanitizer
# Usage: scripts/sanitize.sh [asan] [tsan]   (both when none is named). Not part of ./test.sh.
# Build folders: VZ_ASAN_BUILD_DIR (build-asan), VZ_TSAN_BUILD_DIR (build-tsan); parallel build
# jobs and parallel test executables: VZ_SANITIZE_JOBS (every processor).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ASAN_DIR="${VZ_ASAN_BUILD_DIR:-$ROOT/build-asan}"
TSAN_DIR="${VZ_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
JOBS="${VZ_SANITIZE_JOBS:-$(nproc)}"
KINDS=("$@")
if [ ${#KINDS[@]} -eq 0 ]; then KINDS=(asan tsan); fi

"$ROOT/scripts/install-deps.sh"

# configure DIR SANITIZER_FLAGS (instrumented tests run a few times slower: their CTest time-outs are
# four times the measured ones; the fuzz targets have their own instrumented tree in the main build)
# gcc links the sanitizer runtime as a shared library: the executables, the test plugins they
# open and the system libraries they load all use its one copy of the allocator and interceptors.
configure() {
  local flags="$2 -fno-omit-frame-pointer"
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -g1" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1" \
    "-DCMAKE_EXE_LINKER_FLAGS=$2" "-DCMAKE_SHARED_LINKER_FLAGS=" \
    -DVZ_TEST_TIMEOUT_FACTOR=4 -DVZ_FUZZ_TARGETS=OFF > /dev/null
}

run_asan() {
  # gcc's undefined-behaviour group leaves out float-cast-overflow (a float or double converted to
  # an integer type that cannot hold it): it is named on its own, and halt_on_error below makes its
  # reports end the test as the rest of the group's do.
  configure "$ASAN_DIR" "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined"
  # The managed runtime keeps its JIT and metadata memory for the life of the process and frees
  # little of it at cleanup; its JIT frames also end the allocation stacks before any caller of
  # ours. Leaks whose allocation runs through it are therefore not reported, nor the one block the
  # system's message bus library keeps that SDL's video start opens. A managed GUI style owns its
  # native record until the runtime finalises the style, and the runtime does not finalise what is
  # still reachable at exit (the skins' error style stays in a static for the life of the
  # process), so the records made for managed styles are not reported either; every other leak is.
  # Blocks of the software GL driver (swrast_dri.so), whose allocation stacks end inside the
  # driver, are left unreferenced (about 180 KB) after a reflection probe's render textures are
  # made at a second size or given up for a target texture; they are not reported either.
  # The runtime's TLS library (libmono-btls-shared, loaded for a mail send over SMTPS) keeps blocks
  # in its globals for the life of the process, and the runtime unloads the library at cleanup, so
  # that the check, which runs after, finds them unreferenced and can name no module for them. The
  # test processes therefore run with a preloaded dlclose that leaves libraries loaded
  # (scripts/sanitize-keep-loaded.c): those blocks stay referenced, and a leak in any library
  # opened at run time keeps the library's name in its stack.
  # handle_segv=0: the managed runtime handles SIGSEGV itself (null references become managed
  # exceptions), and the debug allocator's guard-page tests expect the signal to end the process.
  # allocator_may_return_null=1: a failed system allocation returns null, so that the engine's
  # own out-of-memory handling runs as it does without the sanitizer.
  # verify_asan_link_order=0: the preloaded dlclose below comes before the sanitizer's runtime;
  # it defines nothing else, so every other interceptor still comes first.
  export ASAN_OPTIONS="detect_leaks=1:handle_segv=0:allocator_may_return_null=1:check_initialization_order=1:verify_asan_link_order=0"
  export LSAN_OPTIONS="suppressions=$ASAN_DIR/lsan-suppressions.txt:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The build runs the data builder, so it builds with the same options.
  mkdir -p "$ASAN_DIR"
  printf 'leak:libmonosgen-2.0.so\nleak:libdbus-1.so\nleak:libfontconfig.so\nleak:swrast_dri.so\nleak:GUIStyle_Internal_Create\n' > "$ASAN_DIR/lsan-suppressions.txt"
  cmake --build "$ASAN_DIR" -j "$JOBS"
  # Uninstrumented: it only replaces dlclose. The player and data builder processes the tests
  # start inherit the preload through the environment.
  gcc -shared -fPIC -O1 -o "$ASAN_DIR/libsanitize-keep-loaded.so" "$ROOT/scripts/sanitize-keep-loaded.c"
  # Left out under AddressSanitizer only:
  #  - MemoryManager.GlobalNewAndDeleteUseTheNewDeleteLabel: the sanitizer supplies the global
  #    operator new and delete itself, so the engine's replacements are never linked in.
  #  - MemoryManagerDeathTest.OutOfMemoryReportListsEveryAllocatorAndStops: the sanitizer prints
  #    its own warning about the failed system allocation before the engine's report, which the
  #    test requires to begin the output.
  export GTEST_FILTER="-MemoryManager.GlobalNewAndDeleteUseTheNewDeleteLabel:MemoryManagerDeathTest.OutOfMemoryReportListsEveryAllocatorAndStops"
  # The fuzz targets have their own instrumented tree and run with ./test.sh.
  (cd "$ASAN_DIR" && LD_PRELOAD="$ASAN_DIR/libsanitize-keep-loaded.so${LD_PRELOAD:+:$LD_PRELOAD}" \
     ctest --output-on-failure -j "$JOBS" -LE fuzz)
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS GTEST_FILTER
}

run_tsan() {
  # -Wno-tsan: gcc's notice, given at every std::atomic_thread_fence, that the sanitizer does not
  # model fences; it says nothing of the code.
  configure "$TSAN_DIR" "-fsanitize=thread -Wno-tsan"
  cmake --build "$TSAN_DIR" -j "$JOBS" --target VuzadCoreTests VuzadSerializationTests VuzadGfxDeviceTests VuzadPlayerTests \
    VuzadAudioKitTests VuzadAudioTests VuzadVideoTests VuzadGITests VuzadXRTests VuzadEnginePlatformTests VuzadParticleSystemTests \
    VuzadPhysics2DTests VuzadPhysicsTests VuzadPhysicsKitTests
  # The test of a thread that joins itself leaves that thread unjoined on purpose (the error path
  # under test); that one thread leak is expected.
  printf 'thread:Thread_JoiningItselfIsReported_Test\n' > "$TSAN_DIR/tsan-suppressions.txt"
  # Every test suite of the job system and the threads folders, the lock-free ring and the
  # lock-free graphics cache.
  local suites
  suites=$(grep -rhoE "^(TEST|TEST_F|TEST_P|TYPED_TEST)\([A-Za-z0-9_]+" "$ROOT/Runtime/Jobs" "$ROOT/Runtime/Threads" --include='*Tests.cpp' |
           sed -E 's/.*\(//' | sort -u | sed 's/$/.*/' | paste -sd: -)
  TSAN_OPTIONS="suppressions=$TSAN_DIR/tsan-suppressions.txt:second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadCoreTests" --gtest_brief=1 --gtest_filter="$suites:DynamicRingbuffer.*:GfxDoubleCache.*"
  # Loading on a loading thread while the main thread integrates, and the order in which look-ups
  # and integration take the manager's locks and the object-creation lock (the sanitizer reports
  # an inversion even when both orders are taken on one thread).
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadSerializationTests" --gtest_brief=1 --gtest_filter='PersistentManager*:PathNamePersistentManager*'
  # The threaded device client against a stand-in render thread and against the real render
  # thread: waits, presents, fences, thread hand-over, GPU-program creation, display lists and
  # the scripted frame of every threading mode; the asynchronous upload manager, whose reads
  # complete on the read thread (destroyed with a read in flight among them), and the texture
  # uploads over it (done flags set on the read thread, textures destroyed while in flight); the
  # reflection-probe culling jobs reading the probes' culling data while the main thread rebuilds it.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadGfxDeviceTests" --gtest_brief=1 \
    --gtest_filter='GfxDeviceClient*:GfxCommandStream*:GfxDeviceWorker*:GfxRangeScratch*:ThreadedClient*:GfxDeviceSetup*:VertexDeclarationCache*:AsyncUploadManager*:AsyncTextureUpload*:ProbeCulling*:AnchorTest.CullingJobs*'
  # The preload manager's loading thread, its awake ring and the collection of unused assets.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadPlayerTests" --gtest_brief=1 --gtest_filter='PreloadManager*:LoadOperation*:GarbageCollectSharedAssets*:NativeInputBackendThreads.*'
  # The GI kit's update thread and the engine's "EnlightenWorker" threads: hand-offs, solves, and
  # managers released with solves in flight.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadGITests" --gtest_brief=1 --gtest_filter='GIWorkerThreads.*:GIStandInSolver.*:GISystems*:GIFrames.*'
  # A particle geometry job on another thread holds the particles while their system lets go of
  # them; the job's release frees them. Instanced systems' upload jobs write their records on the
  # workers.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadParticleSystemTests" --gtest_brief=1 \
    --gtest_filter='ParticleGeometryJobs.ASystemDestroyedWhileItsJobRunsIsFreedByTheJob:ParticleRendererTest.InstancedMeshParticles*'
  # The 2D step on jobs: its range kernels, island-group stage chains and continuous search on the
  # workers while the calling thread searches islands and merges, on the standard scenes against
  # the serial step.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadPhysics2DTests" --gtest_brief=1 --gtest_filter='b2JobPathTest.*:b2SolverTasksTest.*:b2IslandGroupTest.*:b2ContinuousJobsTest.*'
  # The 3D step on jobs (the kit's step task and its completion on the workers while the calling
  # thread helps the queue and prepares the next step) and the kit's own dispatcher tests, every
  # test of each.
  TSAN_OPTIONS="second_deadlock_stack=1" "$TSAN_DIR/VuzadPhysicsTests" --gtest_brief=1
  TSAN_OPTIONS="second_deadlock_stack=1" "$TSAN_DIR/Platform/VuzadPhysicsKitTests" --gtest_brief=1
  # The XR statistics' plug-in threads set values while the main thread consolidates.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadXRTests" --gtest_brief=1 --gtest_filter='XRStatistics.*'
  # The Game Center callback queue: completion handlers queue from their own threads while the
  # main thread pumps.
  TSAN_OPTIONS="second_deadlock_stack=1" \
    "$TSAN_DIR/VuzadEnginePlatformTests" --gtest_brief=1 --gtest_filter='GameCenterQueue.*:GameCenterBackend.ImagesFinishingOnManyThreadsTriggerOnce'
  # The audio kit (its mixing thread, the SDL output's callback, the worker that opens streams), the
  # audio module over it (script filters and readers on the mixing thread) and video (decoding and
  # audio threads, the frame release queue), every test of each.
  # The software GL driver's own threads synchronise with the calling thread in ways the
  # uninstrumented driver does not show the sanitizer: races reported inside it are not ours.
  printf 'race:swrast_dri.so\n' > "$TSAN_DIR/tsan-gl-suppressions.txt"
  local binary
  for binary in Platform/VuzadAudioKitTests VuzadAudioTests VuzadVideoTests; do
    (cd "$TSAN_DIR" && TSAN_OPTIONS="suppressions=$TSAN_DIR/tsan-gl-suppressions.txt:second_deadlock_stack=1" "./$binary" --gtest_brief=1)
  done
}

for kind in "${KINDS[@]}"; do
  case "$kind" in
    asan) echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"; run_asan ;;
    tsan) echo "== ThreadSanitizer: job system, lock-free containers, threads, threaded loading, preloading, realtime GI, audio, video, 2D and 3D physics jobs"; run_tsan ;;
    *) echo "unknown sanitizer run '$kind' (asan, tsan)" >&2; exit 2 ;;
  esac
done
echo "sanitizer runs passed: ${KINDS[*]}"

using System;
using System.Runtime.InteropServices;
using Vuzad.Collections;
using Vuzad.Jobs;

namespace VuzadEngine.Rendering
{
    // The camera's level-of-detail parameters as the engine's culling gives them.
    [StructLayout(LayoutKind.Sequential)]
    public struct CameraLodParameters : IEquatable<CameraLodParameters>
    {
        public int isOrthographic;
        public Vector3 cameraPosition;
        public float fieldOfView;
        public float orthoSize;
        public int cameraPixelHeight;

        public bool Equals(CameraLodParameters other)
        {
            return isOrthographic == other.isOrthographic && cameraPosition.x == other.cameraPosition.x && cameraPosition.y == other.cameraPosition.y &&
                   cameraPosition.z == other.cameraPosition.z && fieldOfView.Equals(other.fieldOfView) && orthoSize.Equals(other.orthoSize) &&
                   cameraPixelHeight == other.cameraPixelHeight;
        }

        public override bool Equals(object obj) { return obj is CameraLodParameters && Equals((CameraLodParameters)obj); }

        public override int GetHashCode()
        {
            unchecked
            {
                int hash = isOrthographic;
                hash = (hash * 397) ^ cameraPosition.GetHashCode();
                hash = (hash * 397) ^ fieldOfView.GetHashCode();
                hash = (hash * 397) ^ orthoSize.GetHashCode();
                return (hash * 397) ^ cameraPixelHeight;
            }
        }
    }

    // One batch's share of the visible-instance list.
    [StructLayout(LayoutKind.Sequential)]
    public struct BatchVisibility
    {
        public int offset;
        public int instancesCount;
        public int visibleCount;
    }

    // What a culling callback works on: the engine's arrays, in place, and the camera's parameters.
    public struct BatchCullingContext
    {
        public readonly NativeArray<Plane> cullingPlanes;
        public readonly NativeArray<BatchVisibility> batchVisibility;
        public readonly NativeArray<int> visibleIndices;
        public readonly CameraLodParameters lodParameters;

        public BatchCullingContext(NativeArray<Plane> inCullingPlanes, NativeArray<BatchVisibility> inOutBatchVisibility, NativeArray<int> outVisibleIndices,
                                   CameraLodParameters inLodParameters)
        {
            cullingPlanes = inCullingPlanes;
            batchVisibility = inOutBatchVisibility;
            visibleIndices = outVisibleIndices;
            lodParameters = inLodParameters;
        }
    }

    // The record the engine fills for one culling pass: the fence of the callback's jobs, then its
    // three arrays and their counts.
    [StructLayout(LayoutKind.Sequential)]
    internal struct BatchRendererCullingOutput
    {
        public JobHandle cullingJobsFence;
        public IntPtr cullingPlanes;
        public IntPtr batchVisibility;
        public IntPtr visibleIndices;
        public int cullingPlanesCount;
        public int batchVisibilityCount;
        public int visibleIndicesCount;
    }

    // A group of renderers whose culling a script performs.
    public class BatchRendererGroup
    {
        public delegate JobHandle OnPerformCulling(BatchRendererGroup rendererGroup, BatchCullingContext cullingContext);

        readonly OnPerformCulling m_PerformCulling;

        public BatchRendererGroup(OnPerformCulling cullingCallback)
        {
            m_PerformCulling = cullingCallback;
        }

        // The engine calls this by name. The batched jobs are started whatever the callback does;
        // its exception then goes on to the engine.
        static unsafe void InvokeOnPerformCulling(BatchRendererGroup group, ref BatchRendererCullingOutput context, ref CameraLodParameters lodParameters)
        {
            try
            {
                NativeArray<Plane> planes = NativeArray<Plane>.WrapExistingData((void*)context.cullingPlanes, context.cullingPlanesCount, Allocator.Invalid);
                NativeArray<BatchVisibility> visibility =
                    NativeArray<BatchVisibility>.WrapExistingData((void*)context.batchVisibility, context.batchVisibilityCount, Allocator.Invalid);
                NativeArray<int> indices = NativeArray<int>.WrapExistingData((void*)context.visibleIndices, context.visibleIndicesCount, Allocator.Invalid);
                context.cullingJobsFence = group.m_PerformCulling(group, new BatchCullingContext(planes, visibility, indices, lodParameters));
            }
            finally
            {
                JobHandle.ScheduleBatchedJobs();
            }
        }
    }
}

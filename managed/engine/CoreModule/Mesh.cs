using System;
using System.Collections.Generic;
using VuzadEngine.Rendering;

namespace VuzadEngine.Rendering
{
    // The vertex channels, as the engine numbers them.
    public enum VertexAttribute
    {
        Position = 0,
        Normal = 1,
        Tangent = 2,
        Color = 3,
        TexCoord0 = 4,
        TexCoord1 = 5,
        TexCoord2 = 6,
        TexCoord3 = 7,
        TexCoord4 = 8,
        TexCoord5 = 9,
        TexCoord6 = 10,
        TexCoord7 = 11,
        BlendWeight = 12,
        BlendIndices = 13,
    }
}

namespace VuzadEngine
{
    public enum MeshTopology
    {
        Triangles = 0,
    }

    public partial class NoAllocHelpers
    {
        // The list's count; 0 for no list.
        public static int CountOrZero<T>(List<T> list)
        {
            return list == null ? 0 : list.Count;
        }
    }

    // Vertex channels and index buffers per sub-mesh. Lists go to the engine as their own backing
    // array and their count, never copied; a mesh scripts may not access logs an error and
    // changes nothing.
    public sealed partial class Mesh : Object
    {
        // How the engine reads a channel's elements.
        internal enum InternalVertexChannelType
        {
            Float = 0,
            Color = 2,
        }

        const string kCantAccessIndicesMessage = "Not allowed to access triangles/indices on mesh '{0}' (isReadable is false; Read/Write must be enabled in import settings)";
        const string kSubmeshOutOfRangeMessage = "Failed setting {0}. Submesh index is out of bounds.";
        const string kCantRecalculateBoundsMessage = "Not allowed to call RecalculateBounds() on mesh '{0}'";
        const string kUVIndexMessage = "The uv index is invalid. Must be in the range 0 to 7.";

        public Mesh()
        {
            Internal_Create(this);
        }

        internal static VertexAttribute UVChannelForIndex(int uvIndex)
        {
            if ((uint)uvIndex >= 8)
                throw new ArgumentException("Invalid uv index: " + uvIndex, "uvIndex");
            return (VertexAttribute)(uvIndex + (int)VertexAttribute.TexCoord0);
        }

        internal static int DefaultChannelDimension(VertexAttribute channel)
        {
            if (channel == VertexAttribute.Position || channel == VertexAttribute.Normal)
                return 3;
            if (channel >= VertexAttribute.TexCoord0 && channel <= VertexAttribute.TexCoord7)
                return 2;
            if (channel == VertexAttribute.Tangent || channel == VertexAttribute.Color)
                return 4;
            throw new ArgumentException("Invalid vertex channel: " + (int)channel, "channel");
        }

        void SetChannelArray(VertexAttribute channel, InternalVertexChannelType format, int dimension, Array values, int valuesCount)
        {
            if (canAccess)
                SetArrayForChannelImpl(channel, format, dimension, values, valuesCount);
            else
                PrintErrorCantAccessChannel(channel);
        }

        void SetChannelFromList<T>(VertexAttribute channel, List<T> list)
        {
            SetChannelFromList(channel, InternalVertexChannelType.Float, DefaultChannelDimension(channel), list);
        }

        void SetChannelFromList<T>(VertexAttribute channel, InternalVertexChannelType format, int dimension, List<T> list)
        {
            Array values = NoAllocHelpers.ExtractArrayFromList(list);
            SetChannelArray(channel, format, dimension, values, NoAllocHelpers.CountOrZero(list));
        }

        void SetUVsFromList<T>(int uvIndex, int dimension, List<T> list)
        {
            if ((uint)uvIndex >= 8)
            {
                Debug.LogError(kUVIndexMessage);
                return;
            }
            SetChannelFromList(UVChannelForIndex(uvIndex), InternalVertexChannelType.Float, dimension, list);
        }

        T[] GetAllocArrayFromChannel<T>(VertexAttribute channel)
        {
            return GetAllocArrayFromChannel<T>(channel, InternalVertexChannelType.Float, DefaultChannelDimension(channel));
        }

        T[] GetAllocArrayFromChannel<T>(VertexAttribute channel, InternalVertexChannelType format, int dimension)
        {
            if (!canAccess)
            {
                PrintErrorCantAccessChannel(channel);
                return new T[0];
            }
            if (HasChannel(channel))
                return (T[])GetAllocArrayFromChannelImpl(channel, format, dimension);
            return new T[0];
        }

        public Vector3[] vertices
        {
            get { return GetAllocArrayFromChannel<Vector3>(VertexAttribute.Position); }
        }

        public Vector3[] normals
        {
            get { return GetAllocArrayFromChannel<Vector3>(VertexAttribute.Normal); }
        }

        public Vector4[] tangents
        {
            get { return GetAllocArrayFromChannel<Vector4>(VertexAttribute.Tangent); }
        }

        public Vector2[] uv
        {
            get { return GetAllocArrayFromChannel<Vector2>(VertexAttribute.TexCoord0); }
        }

        public Vector2[] uv2
        {
            get { return GetAllocArrayFromChannel<Vector2>(VertexAttribute.TexCoord1); }
        }

        public Vector2[] uv3
        {
            get { return GetAllocArrayFromChannel<Vector2>(VertexAttribute.TexCoord2); }
        }

        public Vector2[] uv4
        {
            get { return GetAllocArrayFromChannel<Vector2>(VertexAttribute.TexCoord3); }
        }

        public Color32[] colors32
        {
            get { return GetAllocArrayFromChannel<Color32>(VertexAttribute.Color, InternalVertexChannelType.Color, 4); }
        }

        public void SetVertices(List<Vector3> inVertices)
        {
            SetChannelFromList(VertexAttribute.Position, inVertices);
        }

        public void SetNormals(List<Vector3> inNormals)
        {
            SetChannelFromList(VertexAttribute.Normal, inNormals);
        }

        public void SetTangents(List<Vector4> inTangents)
        {
            SetChannelFromList(VertexAttribute.Tangent, inTangents);
        }

        public void SetColors(List<Color32> inColors)
        {
            SetChannelFromList(VertexAttribute.Color, InternalVertexChannelType.Color, 4, inColors);
        }

        public void SetUVs(int channel, List<Vector2> uvs)
        {
            SetUVsFromList(channel, 2, uvs);
        }

        void PrintErrorCantAccessIndices()
        {
            Debug.LogError(string.Format(kCantAccessIndicesMessage, name));
        }

        bool CheckCanAccessSubmesh(int submesh, bool aboutTriangles)
        {
            if (!canAccess)
            {
                PrintErrorCantAccessIndices();
                return false;
            }
            if (submesh >= 0 && submesh < subMeshCount)
                return true;
            Debug.LogError(string.Format(kSubmeshOutOfRangeMessage, aboutTriangles ? "triangles" : "indices"), this);
            return false;
        }

        bool CheckCanAccessSubmeshTriangles(int submesh)
        {
            return CheckCanAccessSubmesh(submesh, true);
        }

        bool CheckCanAccessSubmeshIndices(int submesh)
        {
            return CheckCanAccessSubmesh(submesh, false);
        }

        public int[] GetIndices(int submesh)
        {
            return GetIndices(submesh, true);
        }

        public int[] GetIndices(int submesh, bool applyBaseVertex)
        {
            return CheckCanAccessSubmeshIndices(submesh) ? GetIndicesImpl(submesh, applyBaseVertex) : new int[0];
        }

        void SetTrianglesImpl(int submesh, Array triangles, int arraySize, bool calculateBounds, int baseVertex)
        {
            SetIndicesImpl(submesh, MeshTopology.Triangles, triangles, arraySize, calculateBounds, baseVertex);
        }

        public void SetTriangles(List<int> triangles, int submesh)
        {
            SetTriangles(triangles, submesh, true, 0);
        }

        public void SetTriangles(List<int> triangles, int submesh, bool calculateBounds, int baseVertex)
        {
            if (!CheckCanAccessSubmeshTriangles(submesh))
                return;
            Array values = NoAllocHelpers.ExtractArrayFromList(triangles);
            SetTrianglesImpl(submesh, values, NoAllocHelpers.CountOrZero(triangles), calculateBounds, baseVertex);
        }

        // The vertex layout is kept.
        public void Clear()
        {
            ClearImpl(true);
        }

        public void RecalculateBounds()
        {
            if (canAccess)
                RecalculateBoundsImpl();
            else
                Debug.LogError(string.Format(kCantRecalculateBoundsMessage, name));
        }
    }
}

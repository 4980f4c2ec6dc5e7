using System;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.Rendering;

namespace ScriptingTests
{
    // Managed callers of the mesh face over natives the test registers; each answers text.
    public static class MeshCalls
    {
        static string Outcome(Func<object> call)
        {
            try
            {
                return call().ToString();
            }
            catch (ArgumentException exception)
            {
                return exception.GetType().Name;
            }
        }

        // "<uv 7> <uv 8> <uv -1> <dimension 12> <dimension of uv 0>"
        public static string Channels()
        {
            return Outcome(() => (int)Mesh.UVChannelForIndex(7)) + " " + Outcome(() => Mesh.UVChannelForIndex(8)) + " " +
                   Outcome(() => Mesh.UVChannelForIndex(-1)) + " " + Outcome(() => Mesh.DefaultChannelDimension((VertexAttribute)12)) + " " +
                   Outcome(() => Mesh.DefaultChannelDimension(VertexAttribute.TexCoord0));
        }

        // Writes through lists and reads back; the natives record what reaches them.
        public static string Writes()
        {
            Mesh mesh = new Mesh();
            List<Vector3> positions = new List<Vector3>(100);
            positions.Add(new Vector3(1.0f, 0.0f, 0.0f));
            positions.Add(new Vector3(2.0f, 0.0f, 0.0f));
            positions.Add(new Vector3(3.0f, 0.0f, 0.0f));
            mesh.SetVertices(positions);
            List<Vector2> uvs = new List<Vector2>();
            uvs.Add(new Vector2(0.5f, 0.5f));
            mesh.SetUVs(8, uvs);
            mesh.SetUVs(-1, uvs);
            mesh.SetUVs(7, uvs);
            mesh.SetColors(new List<Color32>());
            mesh.SetTriangles(null, 0);
            mesh.Clear();
            int[] none = mesh.GetIndices(-1);
            int[] first = mesh.GetIndices(0);
            Vector4[] tangents = mesh.tangents;
            return none.Length + " " + first.Length + " " + tangents.Length;
        }

        // The channels of a mesh scripts may not access.
        public static string Inaccessible()
        {
            Mesh mesh = new Mesh();
            return mesh.vertices.Length + " " + mesh.colors32.Length;
        }

        // Bytes allocated by list writes after a warm-up round; -2 when the counter saw nothing
        // of an allocation made to check it.
        public static long ListWriteAllocation()
        {
            Mesh mesh = new Mesh();
            List<Vector3> positions = new List<Vector3>(8);
            positions.Add(new Vector3(1.0f, 2.0f, 3.0f));
            List<int> triangles = new List<int>(3);
            triangles.Add(0);
            long before = 0;
            for (int round = 0; round < 2; ++round)
            {
                if (round == 1)
                    before = GC.GetAllocatedBytesForCurrentThread();
                for (int i = 0; i < 1000; ++i)
                {
                    mesh.SetVertices(positions);
                    mesh.SetTriangles(triangles, 0);
                }
            }
            long allocated = GC.GetAllocatedBytesForCurrentThread() - before;
            long controlBefore = GC.GetAllocatedBytesForCurrentThread();
            Statics.Keep(new object[4]);
            return GC.GetAllocatedBytesForCurrentThread() == controlBefore ? -2 : allocated;
        }
    }
}

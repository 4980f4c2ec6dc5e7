using System;
using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // The UI's mesh builder: vertices kept as one pooled list per attribute (so filling a mesh is one
    // copy per attribute) plus a triangle index list. The lists are taken from the pools on first
    // use and go back on Dispose; a later use takes fresh ones.
    public class VertexHelper : IDisposable
    {
        // A mesh holds fewer vertices than this.
        const int kMaxVertices = 65000;
        const string kTooManyVerticesMessage = "Mesh can not have more than 65000 vertices";

        static readonly Vector4 s_DefaultTangent = new Vector4(1.0f, 0.0f, 0.0f, -1.0f);
        static readonly Vector3 s_DefaultNormal = Vector3.back;

        List<Vector3> m_Positions;
        List<Color32> m_Colors;
        List<Vector2> m_Uv0S;
        List<Vector2> m_Uv1S;
        List<Vector2> m_Uv2S;
        List<Vector2> m_Uv3S;
        List<Vector3> m_Normals;
        List<Vector4> m_Tangents;
        List<int> m_Indices;
        bool m_ListsInitialized;

        public VertexHelper()
        {
        }

        public VertexHelper(Mesh m)
        {
            InitializeListIfRequired();
            m_Positions.AddRange(m.vertices);
            m_Colors.AddRange(m.colors32);
            m_Uv0S.AddRange(m.uv);
            m_Uv1S.AddRange(m.uv2);
            m_Uv2S.AddRange(m.uv3);
            m_Uv3S.AddRange(m.uv4);
            m_Normals.AddRange(m.normals);
            m_Tangents.AddRange(m.tangents);
            m_Indices.AddRange(m.GetIndices(0));
        }

        void InitializeListIfRequired()
        {
            if (m_ListsInitialized)
                return;
            m_Positions = ListPool<Vector3>.Get();
            m_Colors = ListPool<Color32>.Get();
            m_Uv0S = ListPool<Vector2>.Get();
            m_Uv1S = ListPool<Vector2>.Get();
            m_Uv2S = ListPool<Vector2>.Get();
            m_Uv3S = ListPool<Vector2>.Get();
            m_Normals = ListPool<Vector3>.Get();
            m_Tangents = ListPool<Vector4>.Get();
            m_Indices = ListPool<int>.Get();
            m_ListsInitialized = true;
        }

        // Returns the lists to their pools (which empty them).
        public void Dispose()
        {
            if (!m_ListsInitialized)
                return;
            ListPool<Vector3>.Release(m_Positions);
            ListPool<Color32>.Release(m_Colors);
            ListPool<Vector2>.Release(m_Uv0S);
            ListPool<Vector2>.Release(m_Uv1S);
            ListPool<Vector2>.Release(m_Uv2S);
            ListPool<Vector2>.Release(m_Uv3S);
            ListPool<Vector3>.Release(m_Normals);
            ListPool<Vector4>.Release(m_Tangents);
            ListPool<int>.Release(m_Indices);
            m_Positions = null;
            m_Colors = null;
            m_Uv0S = null;
            m_Uv1S = null;
            m_Uv2S = null;
            m_Uv3S = null;
            m_Normals = null;
            m_Tangents = null;
            m_Indices = null;
            m_ListsInitialized = false;
        }

        public void Clear()
        {
            if (!m_ListsInitialized)
                return;
            m_Positions.Clear();
            m_Colors.Clear();
            m_Uv0S.Clear();
            m_Uv1S.Clear();
            m_Uv2S.Clear();
            m_Uv3S.Clear();
            m_Normals.Clear();
            m_Tangents.Clear();
            m_Indices.Clear();
        }

        public int vertexCount
        {
            get { return m_Positions != null ? m_Positions.Count : 0; }
        }

        public int indexCount
        {
            get { return m_Indices != null ? m_Indices.Count : 0; }
        }

        public void ReadVertex(ref UIVertex vertex, int i)
        {
            InitializeListIfRequired();
            vertex.position = m_Positions[i];
            vertex.color = m_Colors[i];
            vertex.uv0 = m_Uv0S[i];
            vertex.uv1 = m_Uv1S[i];
            vertex.uv2 = m_Uv2S[i];
            vertex.uv3 = m_Uv3S[i];
            vertex.normal = m_Normals[i];
            vertex.tangent = m_Tangents[i];
        }

        public void WriteVertex(UIVertex vertex, int i)
        {
            InitializeListIfRequired();
            m_Positions[i] = vertex.position;
            m_Colors[i] = vertex.color;
            m_Uv0S[i] = vertex.uv0;
            m_Uv1S[i] = vertex.uv1;
            m_Uv2S[i] = vertex.uv2;
            m_Uv3S[i] = vertex.uv3;
            m_Normals[i] = vertex.normal;
            m_Tangents[i] = vertex.tangent;
        }

        // The mesh is cleared first; with too many vertices it stays empty and the call fails.
        public void FillMesh(Mesh mesh)
        {
            InitializeListIfRequired();
            mesh.Clear();
            if (m_Positions.Count >= kMaxVertices)
                throw new ArgumentException(kTooManyVerticesMessage);
            mesh.SetVertices(m_Positions);
            mesh.SetColors(m_Colors);
            mesh.SetUVs(0, m_Uv0S);
            mesh.SetUVs(1, m_Uv1S);
            mesh.SetUVs(2, m_Uv2S);
            mesh.SetUVs(3, m_Uv3S);
            mesh.SetNormals(m_Normals);
            mesh.SetTangents(m_Tangents);
            mesh.SetTriangles(m_Indices, 0);
            mesh.RecalculateBounds();
        }

        public void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 uv3, Vector3 normal, Vector4 tangent)
        {
            InitializeListIfRequired();
            m_Positions.Add(position);
            m_Colors.Add(color);
            m_Uv0S.Add(uv0);
            m_Uv1S.Add(uv1);
            m_Uv2S.Add(uv2);
            m_Uv3S.Add(uv3);
            m_Normals.Add(normal);
            m_Tangents.Add(tangent);
        }

        public void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
        {
            AddVertex(position, color, uv0, uv1, Vector2.zero, Vector2.zero, normal, tangent);
        }

        public void AddVertex(Vector3 position, Color32 color, Vector2 uv0)
        {
            AddVertex(position, color, uv0, Vector2.zero, s_DefaultNormal, s_DefaultTangent);
        }

        public void AddVertex(UIVertex v)
        {
            AddVertex(v.position, v.color, v.uv0, v.uv1, v.uv2, v.uv3, v.normal, v.tangent);
        }

        public void AddTriangle(int idx0, int idx1, int idx2)
        {
            InitializeListIfRequired();
            m_Indices.Add(idx0);
            m_Indices.Add(idx1);
            m_Indices.Add(idx2);
        }

        // Four corners and the two triangles between them; uv2 and uv3 of the corners are not kept.
        public void AddQuad(UIVertex[] verts)
        {
            int startIndex = vertexCount;
            for (int i = 0; i < 4; i++)
                AddVertex(verts[i].position, verts[i].color, verts[i].uv0, verts[i].uv1, verts[i].normal, verts[i].tangent);
            AddTriangle(startIndex, startIndex + 1, startIndex + 2);
            AddTriangle(startIndex + 2, startIndex + 3, startIndex);
        }

        // The records replace the vertices; the indices are appended as given.
        public void AddVertexStream(List<UIVertex> verts, List<int> indices)
        {
            InitializeListIfRequired();
            if (verts != null)
                CanvasRenderer.SplitVertexStreamsOnly(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals, m_Tangents);
            if (indices != null)
                m_Indices.AddRange(indices);
        }

        // The records replace the vertices, every three forming a triangle.
        public void AddTriangleStream(List<UIVertex> verts)
        {
            if (verts == null)
                return;
            InitializeListIfRequired();
            CanvasRenderer.SplitVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals, m_Tangents, m_Indices);
        }

        // The list becomes a plain triangle list: one record per index, shared vertices repeated.
        public void GetTriangleStream(List<UIVertex> stream)
        {
            if (stream == null)
                return;
            InitializeListIfRequired();
            CanvasRenderer.CreateVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals, m_Tangents, m_Indices);
        }
    }
}

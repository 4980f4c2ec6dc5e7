using System;
using System.Collections.Generic;
using VuzadEngine;
using Object = VuzadEngine.Object;

namespace AssetFaceTests
{
    // Calls of bindings that answer a new array or fill a list, each over objects of its own; the
    // test makes the allocations fail around a call. Each answers "<length>" or the raised
    // exception's type.
    public static class ArrayAllocations
    {
        static readonly List<Object> s_Made = new List<Object>();

        static string Outcome(Func<Array> call)
        {
            try
            {
                Array answer = call();
                return answer == null ? "null" : answer.Length.ToString();
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName;
            }
        }

        static Texture2D NewTexture()
        {
            Texture2D texture = new Texture2D(4, 2, TextureFormat.RGBA32, false);
            texture.SetPixels32(new Color32[8], 0);
            return texture;
        }

        static Mesh NewMesh()
        {
            Mesh mesh = new Mesh();
            mesh.SetVertices(new List<Vector3> { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) });
            mesh.SetColors(new List<Color32> { new Color32(), new Color32(), new Color32() });
            mesh.SetTriangles(new List<int> { 0, 1, 2 }, 0);
            return mesh;
        }

        static Sprite NewSprite()
        {
            return Sprite.Create(NewTexture(), new Rect(0, 0, 4, 2), new Vector2(0.5f, 0.5f));
        }

        // The calls by name; the objects they read are made before the call (the test fails the
        // allocations only around the call itself). Null for a name not listed.
        public static Func<Array> Call(string name)
        {
            return Resources(name) ?? Interface(name) ?? Objects(name);
        }

        // The game objects the calls made, destroyed.
        public static void Release()
        {
            foreach (Object made in s_Made)
                Object.DestroyImmediate(made);
            s_Made.Clear();
        }

        static Func<Array> Resources(string name)
        {
            switch (name)
            {
                case "Texture2D.GetPixels":
                {
                    Texture2D texture = NewTexture();
                    return () => texture.GetPixels();
                }
                case "Texture2D.GetPixels32":
                {
                    Texture2D texture = NewTexture();
                    return () => texture.GetPixels32();
                }
                case "Texture2D.GetRawTextureData":
                {
                    Texture2D texture = NewTexture();
                    return () => texture.GetRawTextureData();
                }
                case "ImageConversion.EncodeToPNG":
                {
                    Texture2D texture = NewTexture();
                    return () => ImageConversion.EncodeToPNG(texture);
                }
                case "Mesh.vertices":
                {
                    Mesh mesh = NewMesh();
                    return () => mesh.vertices;
                }
                case "Mesh.colors32":
                {
                    Mesh mesh = NewMesh();
                    return () => mesh.colors32;
                }
                case "Mesh.GetIndices":
                {
                    Mesh mesh = NewMesh();
                    return () => mesh.GetIndices(0);
                }
                case "Sprite.vertices":
                {
                    Sprite sprite = NewSprite();
                    return () => sprite.vertices;
                }
                case "Sprite.triangles":
                {
                    Sprite sprite = NewSprite();
                    return () => sprite.triangles;
                }
                case "Sprite.uv":
                {
                    Sprite sprite = NewSprite();
                    return () => sprite.uv;
                }
                case "Gradient.colorKeys":
                {
                    Gradient gradient = new Gradient();
                    return () => gradient.colorKeys;
                }
            }
            return null;
        }

        static List<UIVertex> Records(int count)
        {
            List<UIVertex> records = new List<UIVertex>();
            for (int i = 0; i < count; ++i)
                records.Add(UIVertex.simpleVert);
            return records;
        }

        static Func<Array> Interface(string name)
        {
            List<Vector3> positions = new List<Vector3>();
            List<Color32> colors = new List<Color32>();
            List<Vector2>[] uv = { new List<Vector2>(), new List<Vector2>(), new List<Vector2>(), new List<Vector2>() };
            List<Vector3> normals = new List<Vector3>();
            List<Vector4> tangents = new List<Vector4>();
            switch (name)
            {
                case "CanvasRenderer.SplitVertexStreams":
                {
                    List<UIVertex> records = Records(3);
                    List<int> indices = new List<int>();
                    return () =>
                    {
                        CanvasRenderer.SplitVertexStreams(records, positions, colors, uv[0], uv[1], uv[2], uv[3], normals, tangents, indices);
                        return indices.ToArray();
                    };
                }
                case "CanvasRenderer.CreateVertexStream":
                {
                    CanvasRenderer.SplitVertexStreamsOnly(Records(3), positions, colors, uv[0], uv[1], uv[2], uv[3], normals, tangents);
                    List<int> indices = new List<int> { 0, 1, 2, 1 };
                    List<UIVertex> records = new List<UIVertex>();
                    return () =>
                    {
                        CanvasRenderer.CreateVertexStream(records, positions, colors, uv[0], uv[1], uv[2], uv[3], normals, tangents, indices);
                        return records.ToArray();
                    };
                }
            }
            return null;
        }

        static Func<Array> Objects(string name)
        {
            GameObject gameObject = new GameObject("array allocations");
            s_Made.Add(gameObject);
            switch (name)
            {
                case "GameObject.GetComponents":
                    return () => gameObject.GetComponents(typeof(Component));
                case "Component.GetComponents":
                {
                    List<Component> found = new List<Component>();
                    return () =>
                    {
                        gameObject.transform.GetComponents(typeof(Component), found);
                        return found.ToArray();
                    };
                }
                case "Object.FindObjectsOfType":
                    return () => Object.FindObjectsOfType(typeof(Transform));
                case "Renderer.materials":
                {
                    MeshRenderer renderer = gameObject.AddComponent<MeshRenderer>();
                    return () => renderer.materials;
                }
            }
            return null;
        }

        public static string Run(Func<Array> call)
        {
            return Outcome(call);
        }
    }
}

using System;
using System.Collections.Generic;
using VuzadEngine;

namespace AssetFaceTests
{
    // Calls of bindings that answer a new array, each over objects of its own; the test makes
    // the allocations fail around a call. Each answers "<length>" or the raised exception's type.
    public static class ArrayAllocations
    {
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
        // allocations only around the call itself).
        public static Func<Array> Call(string name)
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

        public static string Run(Func<Array> call)
        {
            return Outcome(call);
        }
    }
}

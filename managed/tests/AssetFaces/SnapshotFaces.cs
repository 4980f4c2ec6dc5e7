using System;
using VuzadEngine;
using VuzadEngine.Profiling.Memory.Experimental;

namespace AssetFaceTests
{
    // The memory snapshot's metadata with a screenshot, and the raw data of the engine's textures.
    public static class SnapshotFaces
    {
        static Action<SnapshotMetadata> s_Filler;

        // Listens with a filler that shows the texture as the screenshot; null stops listening.
        public static void ShowScreenshot(Texture2D screenshot)
        {
            if (s_Filler != null)
                MemoryProfiler.createMetaData -= s_Filler;
            s_Filler = null;
            if (screenshot == null)
                return;
            s_Filler = metadata =>
            {
                metadata.platform = "ios";
                metadata.screenshot = screenshot;
            };
            MemoryProfiler.createMetaData += s_Filler;
        }

        // "<length>|<bytes>" of the texture's raw data.
        public static string RawData(Texture2D texture)
        {
            byte[] data = texture.GetRawTextureData();
            return data.Length + "|" + BitConverter.ToString(data);
        }
    }
}

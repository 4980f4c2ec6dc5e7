using System;
using VuzadEngine.Assertions;

namespace VuzadEngine.Profiling.Memory.Experimental
{
    // What the listeners of a memory snapshot tell about it.
    public class SnapshotMetadata
    {
        public string content;
        public string platform;
        public Texture2D screenshot;
    }

    // The managed side of a memory snapshot: the engine asks for its metadata blob and reports its
    // end by name.
    public sealed class MemoryProfiler
    {
        static Action<string, bool> s_SnapshotFinished;

        public static event Action<SnapshotMetadata> createMetaData;

        // Called once, when the next snapshot ends.
        public static void SetSnapshotFinishedCallback(Action<string, bool> finishCallback)
        {
            s_SnapshotFinished = finishCallback;
        }

        // Engine entry: the metadata the listeners fill in, as the blob the snapshot stores; empty
        // without listeners. Integers are 32-bit little-endian, texts UTF-16 code units.
        static byte[] PrepareMetadata()
        {
            Action<SnapshotMetadata> listeners = createMetaData;
            if (listeners == null)
                return new byte[0];
            SnapshotMetadata metadata = new SnapshotMetadata();
            listeners(metadata);
            string content = metadata.content ?? "";
            string platform = metadata.platform ?? "";
            byte[] raw = null;
            int size = 2 * (content.Length + platform.Length) + 12;
            if (metadata.screenshot)
            {
                raw = metadata.screenshot.GetRawTextureData();
                size += raw.Length + 12;
            }
            byte[] blob = new byte[size];
            int offset = WriteIntToByteArray(blob, 0, content.Length);
            offset = WriteStringToByteArray(blob, offset, content);
            offset = WriteIntToByteArray(blob, offset, platform.Length);
            offset = WriteStringToByteArray(blob, offset, platform);
            if (raw != null)
            {
                offset = WriteIntToByteArray(blob, offset, raw.Length);
                Array.Copy(raw, 0, blob, offset, raw.Length);
                offset += raw.Length;
                offset = WriteIntToByteArray(blob, offset, metadata.screenshot.width);
                offset = WriteIntToByteArray(blob, offset, metadata.screenshot.height);
                offset = WriteIntToByteArray(blob, offset, (int)metadata.screenshot.format);
            }
            else
            {
                offset = WriteIntToByteArray(blob, offset, 0);
            }
            Assert.AreEqual(blob.Length, offset);
            return blob;
        }

        // Engine entry: the callback is cleared before it runs, so it may set the next one.
        static void FinalizeSnapshot(string path, bool result)
        {
            Action<string, bool> finished = s_SnapshotFinished;
            if (finished == null)
                return;
            s_SnapshotFinished = null;
            finished(path, result);
        }

        internal static int WriteIntToByteArray(byte[] array, int offset, int value)
        {
            for (int i = 0; i < 4; ++i)
                array[offset + i] = (byte)(value >> (8 * i));
            return offset + 4;
        }

        internal static int WriteStringToByteArray(byte[] array, int offset, string value)
        {
            foreach (char unit in value)
            {
                array[offset++] = (byte)unit;
                array[offset++] = (byte)(unit >> 8);
            }
            return offset;
        }
    }
}

namespace VuzadEngine
{
    // A reflection probe's class-wide events, raised by the engine by name.
    public sealed partial class ReflectionProbe : Behaviour
    {
        public static event Action<ReflectionProbe, int> reflectionProbeChanged;
        public static event Action<Cubemap> defaultReflectionSet;

        // Engine entry.
        static void CallReflectionProbeEvent(ReflectionProbe probe, int probeEvent)
        {
            Action<ReflectionProbe, int> handler = reflectionProbeChanged;
            if (handler != null)
                handler(probe, probeEvent);
        }

        // Engine entry.
        static void CallSetDefaultReflection(Cubemap defaultReflectionCubemap)
        {
            Action<Cubemap> handler = defaultReflectionSet;
            if (handler != null)
                handler(defaultReflectionCubemap);
        }
    }

    // The data a scene's preloading walks; the engine names its method so that it stays in the
    // build.
    public sealed class PreloadData : Object
    {
        static void PreloadDataDontStripMe()
        {
        }
    }
}

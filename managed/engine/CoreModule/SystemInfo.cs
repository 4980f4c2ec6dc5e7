using System;
using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // The platforms a player runs on, as the engine numbers them.
    public enum RuntimePlatform
    {
        rEvoveZovizePlayer = 8,
    }

    // The families of operating system a player can run on.
    public enum OperatingSystemFamily
    {
        Other = 0,
    }

    // What the device offers: its system, model and processors, its graphics level and the formats
    // it can sample and render.
    public static partial class SystemInfo
    {
        public static string operatingSystem
        {
            get { return GetOperatingSystem(); }
        }

        public static OperatingSystemFamily operatingSystemFamily
        {
            get { return GetOperatingSystemFamily(); }
        }

        public static int processorCount
        {
            get { return GetProcessorCount(); }
        }

        public static string deviceModel
        {
            get { return GetDeviceModel(); }
        }

        public static int graphicsShaderLevel
        {
            get { return GetGraphicsShaderLevel(); }
        }

        // Every device of this engine runs image effects.
        public static bool supportsImageEffects
        {
            get { return true; }
        }

        public static bool supportsComputeShaders
        {
            get { return SupportsComputeShaders(); }
        }

        public static bool SupportsRenderTextureFormat(RenderTextureFormat format)
        {
            CheckDefined(format);
            return HasRenderTextureNative(format);
        }

        public static bool SupportsTextureFormat(TextureFormat format)
        {
            CheckDefined(format);
            return SupportsTextureFormatNative(format);
        }

        // Only members of the enumeration reach the engine.
        static void CheckDefined(Enum value)
        {
            if (!Enum.IsDefined(value.GetType(), value))
                throw new ArgumentException("Failed SupportsFormat; " + value.GetType().Name + " " + value + " is not a defined value.", "format");
        }
    }
}

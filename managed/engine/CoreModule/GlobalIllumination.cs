using System;
using System.Runtime.InteropServices;
using Vuzad.Collections;
using VuzadEngine.Rendering;

namespace VuzadEngine.Experimental.GlobalIllumination
{
    public enum GILightKind : byte
    {
        Directional = 0,
        Point = 1,
        Spot = 2,
        Rectangle = 3,
        Disc = 4,
    }

    // 3: a light of a kind this code does not extract, which the engine skips.
    public enum GILightMode : byte
    {
        Realtime = 0,
        Unknown = 3,
    }

    public enum GIFalloff : byte
    {
        Legacy = 3,
        None = 4,
    }

    // A colour normalised so that its largest channel is 1, with the scale as intensity; black is
    // all zeros.
    [StructLayout(LayoutKind.Sequential)]
    public struct GILinearColor
    {
        public float red;
        public float green;
        public float blue;
        public float intensity;

        public static GILinearColor Convert(Color color, float intensity)
        {
            Color scaled;
            if (GraphicsSettings.lightsUseLinearIntensity)
            {
                Color linear = color.linear;
                scaled = new Color(linear.r * intensity, linear.g * intensity, linear.b * intensity, linear.a);
            }
            else
            {
                scaled = new Color(color.r * intensity, color.g * intensity, color.b * intensity, color.a).linear;
            }
            float largest = scaled.maxColorComponent;
            if (!(largest > 0.0f))
                return Black();
            float scale = 1.0f / largest;
            GILinearColor result;
            result.red = scaled.r * scale;
            result.green = scaled.g * scale;
            result.blue = scaled.b * scale;
            result.intensity = largest;
            return result;
        }

        public static GILinearColor Black()
        {
            return new GILinearColor();
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GIDirectionalLight
    {
        public int instanceID;
        public bool shadow;
        public GILightMode mode;
        public Vector3 direction;
        public GILinearColor color;
        public GILinearColor indirectColor;
        public float penumbraWidthRadian;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GIPointLight
    {
        public int instanceID;
        public bool shadow;
        public GILightMode mode;
        public Vector3 position;
        public GILinearColor color;
        public GILinearColor indirectColor;
        public float range;
        public float sphereRadius;
        public GIFalloff falloff;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GISpotLight
    {
        public int instanceID;
        public bool shadow;
        public GILightMode mode;
        public Vector3 position;
        public Quaternion orientation;
        public GILinearColor color;
        public GILinearColor indirectColor;
        public float range;
        public float sphereRadius;
        public float coneAngle;
        public float innerConeAngle;
        public GIFalloff falloff;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GIRectangleLight
    {
        public int instanceID;
        public bool shadow;
        public GILightMode mode;
        public Vector3 position;
        public Quaternion orientation;
        public GILinearColor color;
        public GILinearColor indirectColor;
        public float range;
        public float width;
        public float height;
        public GIFalloff falloff;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GIDiscLight
    {
        public int instanceID;
        public bool shadow;
        public GILightMode mode;
        public Vector3 position;
        public Quaternion orientation;
        public GILinearColor color;
        public GILinearColor indirectColor;
        public float range;
        public float radius;
        public GIFalloff falloff;
    }

    // One light as the engine reads it: 88 bytes in this order.
    [StructLayout(LayoutKind.Sequential)]
    public struct LightDataGI
    {
        public int instanceId;
        public GILinearColor color;
        public GILinearColor indirectColor;
        public Quaternion orientation;
        public Vector3 position;
        public float range;
        public float coneAngle;
        public float innerConeAngle;
        public float shapeA;
        public float shapeB;
        public GILightKind lightKind;
        public GILightMode bakeMode;
        public byte castsShadows;
        public GIFalloff falloff;

        void Init(int id, bool shadows, GILightMode lightMode, GILinearColor direct, GILinearColor indirect, GILightKind kind, Quaternion rotation,
                  Vector3 place, float lightRange, float cone, float innerCone, float a, float b, GIFalloff lightFalloff)
        {
            instanceId = id;
            castsShadows = (byte)(shadows ? 1 : 0);
            bakeMode = lightMode;
            color = direct;
            indirectColor = indirect;
            lightKind = kind;
            orientation = rotation;
            position = place;
            range = lightRange;
            coneAngle = cone;
            innerConeAngle = innerCone;
            shapeA = a;
            shapeB = b;
            falloff = lightFalloff;
        }

        // Looks along the light's direction with up (0, 1, 0), from no position.
        public void InitDirectional(ref GIDirectionalLight light)
        {
            Quaternion look = Quaternion.identity;
            look.SetLookRotation(light.direction, Vector3.up);
            Init(light.instanceID, light.shadow, light.mode, light.color, light.indirectColor, GILightKind.Directional, look, Vector3.zero, 0.0f, 0.0f,
                 0.0f, light.penumbraWidthRadian, 0.0f, GIFalloff.None);
        }

        public void InitPoint(ref GIPointLight light)
        {
            Init(light.instanceID, light.shadow, light.mode, light.color, light.indirectColor, GILightKind.Point, Quaternion.identity, light.position,
                 light.range, 0.0f, 0.0f, light.sphereRadius, 0.0f, light.falloff);
        }

        public void InitSpot(ref GISpotLight light)
        {
            Init(light.instanceID, light.shadow, light.mode, light.color, light.indirectColor, GILightKind.Spot, light.orientation, light.position,
                 light.range, light.coneAngle, light.innerConeAngle, light.sphereRadius, 0.0f, light.falloff);
        }

        public void InitRectangle(ref GIRectangleLight light)
        {
            Init(light.instanceID, light.shadow, light.mode, light.color, light.indirectColor, GILightKind.Rectangle, light.orientation, light.position,
                 light.range, 0.0f, 0.0f, light.width, light.height, light.falloff);
        }

        public void InitDisc(ref GIDiscLight light)
        {
            Init(light.instanceID, light.shadow, light.mode, light.color, light.indirectColor, GILightKind.Disc, light.orientation, light.position,
                 light.range, 0.0f, 0.0f, light.radius, 0.0f, light.falloff);
        }

        // A light of a kind not extracted: only its identifier and mode change.
        public void InitNoBake(int lightInstanceID)
        {
            instanceId = lightInstanceID;
            bakeMode = GILightMode.Unknown;
        }
    }

    // The light's settings in the forms the records keep.
    public static class GILightExtraction
    {
        const float kDegreesToRadians = 0.017453292f;

        public static GILinearColor ExtractIndirect(Light light)
        {
            return GILinearColor.Convert(light.color, light.intensity * light.bounceIntensity);
        }

        public static float ExtractInnerCone(Light light)
        {
            return 2.0f * Mathf.Atan(Mathf.Tan(light.spotAngle * 0.5f * kDegreesToRadians) * 46.0f * 0.015625f);
        }

        // What every record starts with: identifier, shadows, mode (realtime) and both colours.
        static void ExtractCommon(Light light, out int id, out bool shadows, out GILightMode mode, out GILinearColor color, out GILinearColor indirect)
        {
            id = light.GetInstanceID();
            mode = GILightMode.Realtime;
            shadows = light.shadows != LightShadows.None;
            color = GILinearColor.Convert(light.color, light.intensity);
            indirect = ExtractIndirect(light);
        }

        public static void ExtractDirectional(Light light, ref GIDirectionalLight record)
        {
            ExtractCommon(light, out record.instanceID, out record.shadow, out record.mode, out record.color, out record.indirectColor);
            record.direction = light.transform.forward;
            record.penumbraWidthRadian = 0.0f;
        }

        public static void ExtractPoint(Light light, ref GIPointLight record)
        {
            ExtractCommon(light, out record.instanceID, out record.shadow, out record.mode, out record.color, out record.indirectColor);
            record.position = light.transform.position;
            record.range = light.range;
            record.sphereRadius = 0.0f;
            record.falloff = GIFalloff.Legacy;
        }

        public static void ExtractSpot(Light light, ref GISpotLight record)
        {
            ExtractCommon(light, out record.instanceID, out record.shadow, out record.mode, out record.color, out record.indirectColor);
            ExtractPlacement(light, out record.position, out record.orientation, out record.range);
            record.sphereRadius = 0.0f;
            record.coneAngle = light.spotAngle * kDegreesToRadians;
            record.innerConeAngle = ExtractInnerCone(light);
            record.falloff = GIFalloff.Legacy;
        }

        public static void ExtractRectangle(Light light, ref GIRectangleLight record)
        {
            ExtractCommon(light, out record.instanceID, out record.shadow, out record.mode, out record.color, out record.indirectColor);
            ExtractPlacement(light, out record.position, out record.orientation, out record.range);
            record.width = 0.0f;
            record.height = 0.0f;
            record.falloff = GIFalloff.Legacy;
        }

        public static void ExtractDisc(Light light, ref GIDiscLight record)
        {
            ExtractCommon(light, out record.instanceID, out record.shadow, out record.mode, out record.color, out record.indirectColor);
            ExtractPlacement(light, out record.position, out record.orientation, out record.range);
            record.radius = 0.0f;
            record.falloff = GIFalloff.Legacy;
        }

        static void ExtractPlacement(Light light, out Vector3 position, out Quaternion orientation, out float range)
        {
            position = light.transform.position;
            orientation = light.transform.rotation;
            range = light.range;
        }
    }

    // The engine's entry for the light data of realtime global illumination: it hands the lights and
    // a buffer of one record per light to the current callback.
    public static class Lightmapping
    {
        public delegate void RequestLightsCallback(Light[] requests, NativeArray<LightDataGI> lightsOutput);

        static readonly RequestLightsCallback defaultRequestLights = ExtractLights;
        static RequestLightsCallback requestLightsCallback = defaultRequestLights;

        public static void SetDelegate(RequestLightsCallback del)
        {
            requestLightsCallback = del != null ? del : defaultRequestLights;
        }

        public static RequestLightsCallback GetDelegate()
        {
            return requestLightsCallback;
        }

        public static void ResetDelegate()
        {
            requestLightsCallback = defaultRequestLights;
        }

        static unsafe void RequestLights(Light[] lights, IntPtr outLightsPtr, int outLightsCount)
        {
            NativeArray<LightDataGI> output = NativeArray<LightDataGI>.WrapExistingData((void*)outLightsPtr, outLightsCount, Allocator.None);
            requestLightsCallback(lights, output);
        }

        // One work record, zeroed once: an unlisted kind keeps the previous entry's values.
        static void ExtractLights(Light[] requests, NativeArray<LightDataGI> lightsOutput)
        {
            GIDirectionalLight directional = new GIDirectionalLight();
            GIPointLight point = new GIPointLight();
            GISpotLight spot = new GISpotLight();
            GIRectangleLight rectangle = new GIRectangleLight();
            GIDiscLight disc = new GIDiscLight();
            LightDataGI entry = new LightDataGI();
            for (int i = 0; i < requests.Length; ++i)
            {
                Light light = requests[i];
                switch (light.type)
                {
                    case LightType.Spot:
                        GILightExtraction.ExtractSpot(light, ref spot);
                        entry.InitSpot(ref spot);
                        break;
                    case LightType.Directional:
                        GILightExtraction.ExtractDirectional(light, ref directional);
                        entry.InitDirectional(ref directional);
                        break;
                    case LightType.Point:
                        GILightExtraction.ExtractPoint(light, ref point);
                        entry.InitPoint(ref point);
                        break;
                    case LightType.Rectangle:
                        GILightExtraction.ExtractRectangle(light, ref rectangle);
                        entry.InitRectangle(ref rectangle);
                        break;
                    case LightType.Disc:
                        GILightExtraction.ExtractDisc(light, ref disc);
                        entry.InitDisc(ref disc);
                        break;
                    default: entry.InitNoBake(light.GetInstanceID()); break;
                }
                lightsOutput[i] = entry;
            }
        }
    }
}

using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

// The test assembly reads the cache's reference counts.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine.UI
{
    // The shared, reference-counted copies of materials that carry stencil settings: one copy per
    // distinct base material and settings, alive while someone holds it.
    public static class StencilMaterial
    {
        // Engine stencil operations, comparisons and colour write masks used by the masks.
        public const int kKeep = 0;
        public const int kZero = 1;
        public const int kReplace = 2;
        public const int kEqual = 3;
        public const int kAlways = 8;
        public const int kAllChannels = 15;
        public const int kNoChannels = 0;

        // The stencil properties of the UI shaders, in the order they are checked.
        static readonly string[] s_StencilProperties = { "_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask" };
        const string kAlphaClipProperty = "_UseUIAlphaClip";
        const string kAlphaClipKeyword = "VUZAD_UI_ALPHACLIP";
        const string kMissingPropertyPrefix = "Material ";
        const string kMissingPropertyText = " doesn't have {0} property; it is drawn without the stencil.";
        const string kCopyNameFormat = "Stencil Id:{0}, Op:{1}, Comp:{2}, WriteMask:{3}, ReadMask:{4}, ColorMask:{5} AlphaClip:{6} ({7})";

        class StencilCacheEntry
        {
            public Material baseMat;
            public Material customMat;
            public int count;
            public int stencilId;
            public int operation;
            public int compareFunction = kAlways;
            public int readMask;
            public int writeMask;
            public bool useAlphaClip;
            public int colorMask;
        }

        static readonly List<StencilCacheEntry> s_List = new List<StencilCacheEntry>();

        [Obsolete("Pass the stencil operation, comparison and colour write mask.", true)]
        public static Material Add(Material baseMat, int stencilID) { return null; }

        public static Material Add(Material baseMat, int stencilID, int operation, int compareFunction, int colorWriteMask)
        {
            return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
        }

        public static Material Add(Material baseMat, int stencilID, int operation, int compareFunction, int colorWriteMask, int readMask, int writeMask)
        {
            if ((stencilID <= 0 && colorWriteMask == kAllChannels) || baseMat == null)
                return baseMat;
            for (int i = 0; i < s_StencilProperties.Length; i++)
            {
                if (!baseMat.HasProperty(s_StencilProperties[i]))
                {
                    Debug.LogWarning(kMissingPropertyPrefix + baseMat.name + string.Format(kMissingPropertyText, s_StencilProperties[i]), baseMat);
                    return baseMat;
                }
            }
            for (int i = 0; i < s_List.Count; ++i)
            {
                StencilCacheEntry existing = s_List[i];
                if (existing.baseMat == baseMat && existing.stencilId == stencilID && existing.operation == operation && existing.compareFunction == compareFunction &&
                    existing.readMask == readMask && existing.writeMask == writeMask && existing.colorMask == colorWriteMask)
                {
                    ++existing.count;
                    return existing.customMat;
                }
            }

            StencilCacheEntry entry = new StencilCacheEntry();
            entry.count = 1;
            entry.baseMat = baseMat;
            entry.customMat = new Material(baseMat);
            entry.customMat.hideFlags = Graphic.kHiddenForever;
            entry.stencilId = stencilID;
            entry.operation = operation;
            entry.compareFunction = compareFunction;
            entry.readMask = readMask;
            entry.writeMask = writeMask;
            entry.colorMask = colorWriteMask;
            entry.useAlphaClip = operation != kKeep && writeMask > 0;
            entry.customMat.name = string.Format(kCopyNameFormat, stencilID, operation, compareFunction, writeMask, readMask, colorWriteMask, entry.useAlphaClip, baseMat.name);

            int[] values = { stencilID, operation, compareFunction, readMask, writeMask, colorWriteMask };
            for (int i = 0; i < s_StencilProperties.Length; i++)
                entry.customMat.SetInt(s_StencilProperties[i], values[i]);
            entry.customMat.SetInt(kAlphaClipProperty, entry.useAlphaClip ? 1 : 0);
            if (entry.useAlphaClip)
                entry.customMat.EnableKeyword(kAlphaClipKeyword);
            else
                entry.customMat.DisableKeyword(kAlphaClipKeyword);
            s_List.Add(entry);
            return entry.customMat;
        }

        // Releases one reference; the copy is destroyed with its last one.
        public static void Remove(Material customMat)
        {
            if (customMat == null)
                return;
            for (int i = 0; i < s_List.Count; ++i)
            {
                StencilCacheEntry entry = s_List[i];
                if (entry.customMat != customMat)
                    continue;
                if (--entry.count == 0)
                {
                    UIDestroy.SafeDestroyImmediate(entry.customMat);
                    entry.baseMat = null;
                    s_List.RemoveAt(i);
                }
                return;
            }
        }

        public static void ClearAll()
        {
            for (int i = 0; i < s_List.Count; ++i)
            {
                UIDestroy.SafeDestroyImmediate(s_List[i].customMat);
                s_List[i].baseMat = null;
            }
            s_List.Clear();
        }

        // The reference count of the copy, 0 when it is not cached.
        internal static int ReferencesOf(Material customMat)
        {
            for (int i = 0; i < s_List.Count; ++i)
            {
                if (s_List[i].customMat == customMat)
                    return s_List[i].count;
            }
            return 0;
        }
    }
}

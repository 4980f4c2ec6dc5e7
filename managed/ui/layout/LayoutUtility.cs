using System;
using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // An object's min, preferred and flexible sizes, resolved from the size providers on it: the
    // highest priority with an opinion wins, and within one priority the largest value.
    public static class LayoutUtility
    {
        static readonly Func<ILayoutSizeProvider, float> s_MinWidth = e => e.minWidth;
        static readonly Func<ILayoutSizeProvider, float> s_MinHeight = e => e.minHeight;
        static readonly Func<ILayoutSizeProvider, float> s_PreferredWidth = e => e.preferredWidth;
        static readonly Func<ILayoutSizeProvider, float> s_PreferredHeight = e => e.preferredHeight;
        static readonly Func<ILayoutSizeProvider, float> s_FlexibleWidth = e => e.flexibleWidth;
        static readonly Func<ILayoutSizeProvider, float> s_FlexibleHeight = e => e.flexibleHeight;

        public static float MinSizeOf(RectTransform rect, int axis)
        {
            return ResolveLayoutProperty(rect, axis == 0 ? s_MinWidth : s_MinHeight, 0.0f);
        }

        // Never below the min size of the same axis.
        public static float PreferredSizeOf(RectTransform rect, int axis)
        {
            return System.Math.Max(MinSizeOf(rect, axis), ResolveLayoutProperty(rect, axis == 0 ? s_PreferredWidth : s_PreferredHeight, 0.0f));
        }

        public static float FlexibleSizeOf(RectTransform rect, int axis)
        {
            return ResolveLayoutProperty(rect, axis == 0 ? s_FlexibleWidth : s_FlexibleHeight, 0.0f);
        }

        public static float ResolveLayoutProperty(RectTransform rect, Func<ILayoutSizeProvider, float> property, float defaultValue)
        {
            ILayoutSizeProvider source;
            return ResolveLayoutProperty(rect, property, defaultValue, out source);
        }

        // The default when no active provider has a value of 0 or more; source is the provider
        // whose value won, or none.
        public static float ResolveLayoutProperty(RectTransform rect, Func<ILayoutSizeProvider, float> property, float defaultValue, out ILayoutSizeProvider source)
        {
            source = null;
            if (rect == null)
                return 0.0f;
            float min = defaultValue;
            int maxPriority = int.MinValue;
            List<Component> components = ListPool<Component>.Get();
            rect.GetComponents(typeof(ILayoutSizeProvider), components);
            for (int i = 0; i < components.Count; i++)
            {
                ILayoutSizeProvider layoutComp = components[i] as ILayoutSizeProvider;
                Behaviour behaviour = components[i] as Behaviour;
                if (behaviour != null && !behaviour.isActiveAndEnabled)
                    continue;
                int priority = layoutComp.layoutPriority;
                if (priority < maxPriority)
                    continue;
                float prop = property(layoutComp);
                if (prop < 0)
                    continue;
                if (priority > maxPriority)
                {
                    min = prop;
                    maxPriority = priority;
                    source = layoutComp;
                }
                else if (prop > min)
                {
                    min = prop;
                    source = layoutComp;
                }
            }
            ListPool<Component>.Release(components);
            return min;
        }
    }
}

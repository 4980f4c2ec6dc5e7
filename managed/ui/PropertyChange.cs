using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // The setters of UI components store a new value only when it really differs and tell the
    // caller whether they did.
    public static class PropertyChange
    {
        public static bool SetValue<T>(ref T currentValue, T newValue) where T : struct
        {
            if (EqualityComparer<T>.Default.Equals(currentValue, newValue))
                return false;
            currentValue = newValue;
            return true;
        }

        public static bool SetReference<T>(ref T currentValue, T newValue) where T : class
        {
            if ((currentValue == null && newValue == null) || (currentValue != null && currentValue.Equals(newValue)))
                return false;
            currentValue = newValue;
            return true;
        }

        // The layout groups' rule: the current value's own equality against the new one, so every
        // NaN equals every NaN and 0 equals -0; true when the value was stored and the layout is
        // to be marked dirty.
        public static bool SetLayoutProperty<T>(ref T currentValue, T newValue)
        {
            if ((currentValue == null && newValue == null) || (currentValue != null && currentValue.Equals(newValue)))
                return false;
            currentValue = newValue;
            return true;
        }
    }
}

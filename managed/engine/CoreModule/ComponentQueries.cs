using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The stack record the one-component queries hand to the engine: the engine writes the found
    // component (or null) into the word just before the marker, so the answer comes back typed
    // without a cast, a box or an allocation.
    [StructLayout(LayoutKind.Sequential)]
    internal struct ComponentFastPathRecord<T>
    {
        public T component;
        public IntPtr marker;
    }

    // The typed component queries of a component; those over a hierarchy go through its game object.
    public partial class Component
    {
        public unsafe T GetComponent<T>()
        {
            ComponentFastPathRecord<T> record = default(ComponentFastPathRecord<T>);
            GetComponentFastPath(typeof(T), new IntPtr(&record.marker));
            return record.component;
        }

        public T GetComponentInChildren<T>()
        {
            return (T)(object)GetComponentInChildren(typeof(T), false);
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive)
        {
            return OwningGameObject().GetComponentsInChildren<T>(includeInactive);
        }

        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results)
        {
            OwningGameObject().GetComponentsInChildren<T>(includeInactive, results);
        }

        public T[] GetComponentsInChildren<T>()
        {
            return GetComponentsInChildren<T>(false);
        }

        public void GetComponentsInChildren<T>(List<T> results)
        {
            GetComponentsInChildren<T>(false, results);
        }

        public T GetComponentInParent<T>()
        {
            return (T)(object)GetComponentInParent(typeof(T));
        }

        public T[] GetComponentsInParent<T>(bool includeInactive)
        {
            return OwningGameObject().GetComponentsInParent<T>(includeInactive);
        }

        public void GetComponentsInParent<T>(bool includeInactive, List<T> results)
        {
            OwningGameObject().GetComponentsInParent<T>(includeInactive, results);
        }

        public T[] GetComponentsInParent<T>()
        {
            return GetComponentsInParent<T>(false);
        }

        public void GetComponents<T>(List<T> results)
        {
            GetComponentsForListInternal(typeof(T), results);
        }

        public T[] GetComponents<T>()
        {
            return OwningGameObject().GetComponents<T>();
        }
    }

    // The typed component queries of a game object.
    public partial class GameObject
    {
        public unsafe T GetComponent<T>()
        {
            ComponentFastPathRecord<T> record = default(ComponentFastPathRecord<T>);
            GetComponentFastPath(typeof(T), new IntPtr(&record.marker));
            return record.component;
        }

        public T GetComponentInChildren<T>(bool includeInactive)
        {
            return (T)(object)GetComponentInChildren(typeof(T), includeInactive);
        }

        public T GetComponentInChildren<T>()
        {
            return GetComponentInChildren<T>(false);
        }

        public T GetComponentInParent<T>()
        {
            return (T)(object)GetComponentInParent(typeof(T));
        }

        public T[] GetComponents<T>()
        {
            return (T[])GetComponentsInternal(typeof(T), true, false, true, false, null);
        }

        public void GetComponents<T>(List<T> results)
        {
            GetComponentsInternal(typeof(T), false, false, true, false, results);
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive)
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false, null);
        }

        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results)
        {
            GetComponentsInternal(typeof(T), true, true, includeInactive, false, results);
        }

        public T[] GetComponentsInChildren<T>()
        {
            return GetComponentsInChildren<T>(false);
        }

        public void GetComponentsInParent<T>(bool includeInactive, List<T> results)
        {
            GetComponentsInternal(typeof(T), true, true, includeInactive, true, results);
        }

        public T[] GetComponentsInParent<T>(bool includeInactive)
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true, null);
        }

        // A created component that is not a T gives null rather than an exception.
        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }
    }
}

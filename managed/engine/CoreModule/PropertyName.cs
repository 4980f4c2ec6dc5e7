using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // A property named by its engine-wide id; only the id is stored.
    [StructLayout(LayoutKind.Sequential)]
    public struct PropertyName : IEquatable<PropertyName>
    {
        internal int id;

        public PropertyName(int id)
        {
            this.id = id;
        }

        public PropertyName(PropertyName other)
        {
            id = other.id;
        }

        public static bool operator ==(PropertyName lhs, PropertyName rhs) { return lhs.id == rhs.id; }
        public static bool operator !=(PropertyName lhs, PropertyName rhs) { return lhs.id != rhs.id; }

        public bool Equals(PropertyName other) { return id == other.id; }
        public override bool Equals(object other) { return other is PropertyName && Equals((PropertyName)other); }
        public override int GetHashCode() { return id; }
        public override string ToString() { return VuzadString.Format("Unknown:{0}", id); }
    }
}

using System;

namespace VuzadEngine
{
    // Marker attributes the engine or its tools read by class; they carry nothing.
    public sealed class ExcludeFromObjectFactoryAttribute : Attribute
    {
    }

    public sealed class ExcludeFromPresetAttribute : Attribute
    {
    }

    // The script also runs outside play mode, in prefab editing too.
    public sealed class ExecuteAlways : Attribute
    {
    }

    // The script also runs outside play mode.
    public sealed class ExecuteInEditMode : Attribute
    {
    }

    public sealed class ExtensionOfNativeClassAttribute : Attribute
    {
    }

    public sealed class HideInInspector : Attribute
    {
    }

    public sealed class DocsExcludedAttribute : Attribute
    {
    }

    // The base of attributes that change how a field is shown.
    public abstract class PropertyAttribute : Attribute
    {
    }

    // A heading shown above a field.
    public class InspectorHeaderAttribute : PropertyAttribute
    {
        public readonly string header;

        public InspectorHeaderAttribute(string header)
        {
            this.header = header;
        }
    }

    // The default value of a parameter, as text ("Color.white", "0.0f").
    public sealed class ParameterDefaultAttribute : Attribute
    {
        object value;

        public ParameterDefaultAttribute(object value)
        {
            this.value = value;
        }

        public object Value
        {
            get { return value; }
        }

        public override bool Equals(object other)
        {
            ParameterDefaultAttribute attribute = other as ParameterDefaultAttribute;
            if (attribute == null)
                return false;
            if (value == null)
                return attribute.Value == null;
            return value.Equals(attribute.Value);
        }

        public override int GetHashCode()
        {
            return value == null ? base.GetHashCode() : value.GetHashCode();
        }
    }

    // The menu place of a component: its path and its ordering.
    public sealed class AddComponentMenu : Attribute
    {
        string m_AddComponentMenu;
        int m_Ordering;

        public AddComponentMenu(string menuName)
        {
            m_AddComponentMenu = menuName;
            m_Ordering = 0;
        }

        public AddComponentMenu(string menuName, int order)
        {
            m_AddComponentMenu = menuName;
            m_Ordering = order;
        }

        public string componentMenu
        {
            get { return m_AddComponentMenu; }
        }

        public int componentOrder
        {
            get { return m_Ordering; }
        }
    }

    // Classes that exist so that the engine finds them by name: the methods do nothing.
    public partial class LowerResBlitTexture : Object
    {
        internal void LowerResBlitTextureDontStripMe()
        {
        }
    }

    public partial class MeshFilter : Component
    {
        internal void DontStripMeshFilter()
        {
        }
    }

    public partial class MeshRenderer : Renderer
    {
        internal void DontStripMeshRenderer()
        {
        }
    }
}

using System;

namespace VuzadEngine
{
    // A private field the engine stores with the script's state.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class SerializeField : Attribute
    {
    }

    // A field stored as a reference to a managed object (shared and polymorphic values).
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class SerializeReference : Attribute
    {
    }

    // Every private field of the class is stored as if it were public.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // Called by the engine before the object's fields are stored and after they were read.
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}

namespace VuzadEngine.Serialization
{
    // A name the field was stored under before it was renamed; reading accepts stored data under
    // it when the data has none under the current name.
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true, Inherited = false)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        string m_oldName;

        public FormerlySerializedAsAttribute(string oldName)
        {
            m_oldName = oldName;
        }

        public string oldName
        {
            get { return m_oldName; }
        }
    }
}

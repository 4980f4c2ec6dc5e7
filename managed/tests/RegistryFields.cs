using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Classes the managed-reference registry tests store and read back.
    [Serializable]
    public class RegistryNode : ISerializedShape
    {
        public int m_Value;
        [SerializeReference] public ISerializedShape m_Next;
        public RegistryNode() { m_Value = -1; }
    }

    // Serializable, but no shape: never stored into a shape field.
    [Serializable]
    public class RegistryStranger
    {
        public int m_Value;
    }

    public class RegistryHolder : MonoBehaviour
    {
        [SerializeReference] public ISerializedShape m_First;
        [SerializeReference] public ISerializedShape m_Second;
        [SerializeReference] public ISerializedShape[] m_Shapes;
    }
}

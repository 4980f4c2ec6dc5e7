using System;
using System.Collections.Generic;
using VuzadEngine;

namespace ScriptingTests
{
    // Classes the remote-settings reader fills from configuration trees.
    [Serializable]
    public class RemoteInner
    {
        public int value = 3;
    }

    public class RemoteFields
    {
        public int a = 11;
        public int b = 22;
        public short small;
        public float number = 9.5f;
        public string text = "start";
        public Vector3 position = new Vector3(7, 8, 9);
        public Color32 tint;
        public LayerMask mask;
        public Matrix4x4 matrix;
        public AnimationCurve curve;
        public VuzadEngine.Object target;
        public MonoBehaviour script;
        public RemoteInner inner;
        public RemoteInner[] inners;
        public int[] numbers = { 1, 2, 3, 4 };
    }

    public class RemoteReferences
    {
        [SerializeReference] public RemoteInner held;
    }

    public class RemoteCallbacks : ISerializationCallbackReceiver
    {
        public int value;
        public int valueAtCallback = -1;
        public int afterCalls;

        public void OnBeforeSerialize()
        {
        }

        public void OnAfterDeserialize()
        {
            ++afterCalls;
            valueAtCallback = value;
        }
    }
}

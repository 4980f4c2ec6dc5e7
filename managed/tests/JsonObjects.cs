using System;
using System.Collections.Generic;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // Classes whose JSON forms the JSON tests compare, and the callers that answer them as text.
    public class JsonEmpty
    {
    }

    public class JsonOneInt
    {
        public int name = 5;
    }

    public enum JsonShade
    {
        A,
        B,
        C,
        D
    }

    public class JsonScalars
    {
        public bool yes = true;
        public bool no;
        public char letter = 'A';
        public JsonShade shade = JsonShade.D;
        public string text;
    }

    public class JsonDefaults
    {
        public int number = 7;
        public string label = "start";
    }

    public class JsonCallbacks : ISerializationCallbackReceiver
    {
        public static string Log = "";
        public int value = 1;

        public void OnBeforeSerialize()
        {
            Log += "OnBeforeSerialize;";
        }

        public void OnAfterDeserialize()
        {
            Log += "OnAfterDeserialize;";
        }
    }

    [Serializable]
    public class JsonInner
    {
        public int value = 3;
    }

    public class JsonArrays
    {
        public int[] same = { 1, 2, 3 };
        public int[] grown = { 1, 2 };
        public int[] fromNull = { 4 };
        public int[] fromNumber = { 4 };
        public List<int> list = new List<int>(8) { 1, 2 };
        public SerializableFixedBuffer buffer;
        public JsonInner inner;
        public AnimationCurve curve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(1, 2));
    }

    [Serializable]
    public class JsonShape
    {
        public int sides = 3;
    }

    [Serializable]
    public class JsonUnrelated
    {
        public int other = 1;
    }

    public class JsonOneReference
    {
        [SerializeReference] public JsonShape held;
    }

    public class JsonReferences
    {
        [SerializeReference] public JsonShape a;
        [SerializeReference] public JsonShape b;
        [SerializeReference] public JsonShape c;
        [SerializeReference] public List<JsonShape> shapes = new List<JsonShape>();
    }

    public class JsonEngineObjects
    {
        public VuzadEngine.Object target;
        public Transform transformTarget;
    }

    [Serializable]
    public class JsonCycleA
    {
        public JsonCycleB b;
    }

    [Serializable]
    public class JsonCycleB
    {
        public JsonCycleA a;
    }

    public class JsonCycleRoot
    {
        public JsonCycleA start;
    }

    public static class JsonCalls
    {
        static string Outcome(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (TargetInvocationException wrapped)
            {
                return wrapped.InnerException.GetType().Name + "(" + ParameterOf(wrapped.InnerException) + ")|" + wrapped.InnerException.Message;
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + "(" + ParameterOf(exception) + ")|" + exception.Message;
            }
        }

        static string ParameterOf(Exception exception)
        {
            ArgumentException argument = exception as ArgumentException;
            return argument != null ? argument.ParamName : "";
        }

        static MethodInfo Internal(string name)
        {
            return typeof(JsonUtility).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
        }

        static object FromJsonInternal(string json, object overwrite, Type type)
        {
            return Internal("FromJsonInternal").Invoke(null, new object[] { json, overwrite, type });
        }

        static string ToJsonInternal(object obj, bool pretty)
        {
            return (string)Internal("ToJsonInternal").Invoke(null, new object[] { obj, pretty });
        }

        // Writing: an empty object in both modes, one int pretty-printed, null, the scalar forms, and
        // a null string read back.
        public static string Write()
        {
            JsonScalars scalars = JsonUtility.FromJson<JsonScalars>(JsonUtility.ToJson(new JsonScalars()));
            return JsonUtility.ToJson(new JsonEmpty()) + "\n" + JsonUtility.ToJson(new JsonEmpty(), true) + "\n" +
                   JsonUtility.ToJson(new JsonOneInt(), true).Replace("\n", "|") + "\n" + Outcome(() => ToJsonInternal(null, false)) + "\n" +
                   JsonUtility.ToJson(new JsonScalars()) + "\n" + (scalars.text == null ? "null" : "[" + scalars.text + "]");
        }

        // Reading: a non-object, an unparsable text (with a target left unchanged), defaults, callbacks.
        public static string Read()
        {
            JsonDefaults target = new JsonDefaults { number = 9 };
            string broken = Outcome(() => FromJsonInternal("{", target, null).ToString());
            JsonDefaults made = JsonUtility.FromJson<JsonDefaults>("{}");
            JsonCallbacks.Log = "";
            string written = JsonUtility.ToJson(new JsonCallbacks());
            JsonUtility.FromJson<JsonCallbacks>(written);
            return Outcome(() => JsonUtility.FromJson("[1]", typeof(JsonDefaults)).ToString()) + "\n" + broken + "\n" + target.number + "\n" +
                   Outcome(() => JsonUtility.FromJson("{} {}", typeof(JsonDefaults)).ToString()) + "\n" + made.number + " " + made.label + "\n" +
                   JsonCallbacks.Log;
        }

        // Arrays, lists, fixed buffers, null nested objects and curves read into an existing object.
        public static string Arrays(string json)
        {
            JsonArrays arrays = new JsonArrays();
            int[] same = arrays.same;
            int[] grown = arrays.grown;
            FromJsonInternal(json, arrays, null);
            string buffer;
            unsafe
            {
                fixed (int* values = arrays.buffer.m_Buffer)
                    buffer = values[0] + "," + values[3];
            }
            return (ReferenceEquals(same, arrays.same) ? "kept" : "new") + " " + string.Join(",", arrays.same) + "\n" +
                   (ReferenceEquals(grown, arrays.grown) ? "kept" : "new") + " " + string.Join(",", arrays.grown) + "\n" + arrays.fromNull.Length + " " +
                   arrays.fromNumber.Length + "\n" + arrays.list.Count + " " + arrays.list[0] + "\n" + buffer + "\n" +
                   (arrays.inner == null ? "null" : arrays.inner.value.ToString()) + "\n" + arrays.curve.length + "\n" + JsonUtility.ToJson(arrays);
        }

        public static string NullReference()
        {
            JsonOneReference read = new JsonOneReference { held = new JsonShape() };
            string text = JsonUtility.ToJson(new JsonOneReference());
            FromJsonInternal(text, read, null);
            return text + "\n" + (read.held == null ? "null" : "set");
        }

        // Shared objects, eleven list elements, a nested class's names.
        public static string SharedReferences()
        {
            JsonShape shared = new N.Outer.Inner { sides = 6 };
            JsonReferences references = new JsonReferences { a = shared, b = shared };
            for (int i = 0; i < 11; ++i)
                references.shapes.Add(new JsonShape { sides = i });
            string text = JsonUtility.ToJson(references);
            JsonReferences read = JsonUtility.FromJson<JsonReferences>(text);
            return text + "\n" + (ReferenceEquals(read.a, read.b) && read.a != null ? "shared " + read.a.GetType().FullName + " " + read.a.sides : "apart") +
                   "\n" + read.shapes.Count + " " + read.shapes[10].sides + " " + (read.c == null ? "null" : "set");
        }

        // An id beyond the table keeps the field's value; an object of an unrelated class is not stored.
        public static string ResolvedReferences(string json)
        {
            JsonShape kept = new JsonShape { sides = 8 };
            JsonReferences read = new JsonReferences { a = new JsonShape(), b = new JsonShape(), c = kept };
            FromJsonInternal(json, read, null);
            return (read.a == null ? "null" : read.a.GetType().Name + " " + read.a.sides) + "\n" + (read.b == null ? "null" : read.b.GetType().Name) + "\n" +
                   (ReferenceEquals(read.c, kept) ? "kept" : "changed");
        }

        public static string EngineObjects(string json, VuzadEngine.Object target)
        {
            string written = JsonUtility.ToJson(new JsonEngineObjects { target = target });
            JsonEngineObjects read = new JsonEngineObjects();
            FromJsonInternal(json, read, null);
            return written + "\n" + (read.target == null ? "null" : read.target.GetType().Name) + " " + (read.transformTarget == null ? "null" : "set");
        }

        public static string Cycle()
        {
            return JsonUtility.ToJson(new JsonCycleRoot());
        }
    }
}

namespace N
{
    public class Outer
    {
        [Serializable]
        public class Inner : ScriptingTests.JsonShape
        {
        }
    }
}

using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using VuzadEngine;
using VuzadEngine.Events;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    [Serializable]
    public class FloatEvent : VuzadEvent<float>
    {
    }

    // The script whose methods persistent listeners name; each call is recorded.
    public class EventListenerScript : MonoBehaviour
    {
        public static StringBuilder s_Log = new StringBuilder();

        void Hit() { s_Log.Append("hit;"); }
        void HitFloat(float value) { s_Log.Append("float ").Append(value).Append(';'); }
        void HitInt(int value) { s_Log.Append("int ").Append(value).Append(';'); }
        void HitBoxed(object value) { s_Log.Append("object;"); }
        void HitTransform(Transform value) { s_Log.Append(ReferenceEquals(value, null) ? "transform null;" : "transform;"); }
        void HitString(string value) { s_Log.Append("string ").Append(value).Append(';'); }
        void HitPair(string text, int value) { s_Log.Append("pair ").Append(text).Append(value).Append(';'); }
        public void Count(float value) { }
    }

    // A serialized holder of an event, for storing and reading it.
    public class EventHolder
    {
        public FloatEvent m_OnValue = new FloatEvent();
    }

    // The layout events were stored with under the former names of their fields.
    [Serializable]
    public class FormerListenerArguments
    {
        public Object objectArgument;
        public string objectArgumentAssemblyTypeName;
        public int intArgument;
        public float floatArgument;
        public string stringArgument;
    }

    [Serializable]
    public class FormerListener
    {
        public Object instance;
        public string methodName;
        public ListenerArgumentMode mode;
        public FormerListenerArguments arguments = new FormerListenerArguments();
        public int m_Enabled;
    }

    [Serializable]
    public class FormerListenerGroup
    {
        public List<FormerListener> m_Listeners = new List<FormerListener>();
    }

    [Serializable]
    public class FormerFloatEvent
    {
        public FormerListenerGroup m_PersistentListeners = new FormerListenerGroup();
    }

    public class FormerEventHolder
    {
        public FormerFloatEvent m_OnValue = new FormerFloatEvent();
    }

    public static class EventChecks
    {
        // One record for the script's calls and the run-time listeners, in call order.
        static StringBuilder s_Log = EventListenerScript.s_Log;

        static string Take()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }

        static PersistentListener Listener(Object target, string method, ListenerArgumentMode mode)
        {
            PersistentListener listener = new PersistentListener();
            listener.m_Target = target;
            listener.m_MethodName = method;
            listener.m_Mode = mode;
            return listener;
        }

        static void Run() { s_Log.Append("run;"); }
        static void RunFloat(float value) { s_Log.Append("runtime ").Append(value).Append(';'); }

        // Persistent listeners first; a listener added during an invocation runs from the next
        // one; a callback added twice runs twice and one removal removes both.
        public static string Order(Object script)
        {
            FloatEvent e = new FloatEvent();
            e.AddListener(RunFloat);
            e.PersistentListeners.m_Records.Add(Listener(script, "HitFloat", ListenerArgumentMode.FromEvent));
            e.Invoke(1);
            string first = Take();

            VuzadEvent parameterless = new VuzadEvent();
            VuzadEventCallback late = Run;
            parameterless.AddListener(() => { s_Log.Append("adder;"); parameterless.AddListener(late); });
            parameterless.Invoke();
            string during = Take();
            parameterless.Invoke();
            string next = Take();

            VuzadEvent twice = new VuzadEvent();
            twice.AddListener(Run);
            twice.AddListener(Run);
            twice.Invoke();
            string both = Take();
            twice.RemoveListener(Run);
            twice.Invoke();
            return first + "|" + during + "|" + next + "|" + both + "|" + Take();
        }

        // A listener that adds another and invokes the event again: the inner invocation
        // rebuilds the list in place, and the outer one walks on through the rebuilt list.
        public static string NestedInvocation()
        {
            FloatEvent e = new FloatEvent();
            bool nested = false;
            e.AddListener(value =>
            {
                s_Log.Append("outer ").Append(value).Append(';');
                if (nested)
                    return;
                nested = true;
                e.AddListener(RunFloat);
                e.Invoke(value + 1);
            });
            e.Invoke(1);
            return Take();
        }

        // A raising listener ends that invocation; the listener after it does not run.
        public static string RaisingListener()
        {
            VuzadEvent e = new VuzadEvent();
            e.AddListener(() => { throw new InvalidOperationException("listener"); });
            e.AddListener(Run);
            try
            {
                e.Invoke();
            }
            catch (InvalidOperationException ex)
            {
                s_Log.Append(ex.Message).Append(';');
            }
            return Take();
        }

        // A typed listener added as null stays in the list: the invocation that reaches it
        // raises, after the listener before it ran, and again at the next invocation.
        public static string NullListener()
        {
            FloatEvent e = new FloatEvent();
            e.AddListener(RunFloat);
            e.AddListener(null);
            e.AddListener(RunFloat);
            for (int i = 1; i <= 2; i++)
            {
                try
                {
                    e.Invoke(i);
                }
                catch (NullReferenceException)
                {
                    s_Log.Append("null;");
                }
            }
            return Take();
        }

        // Listeners bound to the script, before and after its native object is destroyed.
        static FloatEvent s_Bound;
        public static void BindToScript(Object script)
        {
            s_Bound = new FloatEvent();
            s_Bound.PersistentListeners.m_Records.Add(Listener(script, "HitFloat", ListenerArgumentMode.FromEvent));
            s_Bound.AddListener(((EventListenerScript)script).Count);
            s_Bound.AddListener(RunFloat);
        }

        public static string InvokeBound(float value)
        {
            s_Bound.Invoke(value);
            return Take();
        }

        // The argument modes: stored values instead of the event's, primitive-ness of the
        // parameter, an object of the wrong type passed as null, disabled records.
        public static string ArgumentModes(Object script, Object wrongObject)
        {
            FloatEvent e = new FloatEvent();
            List<PersistentListener> records = e.PersistentListeners.m_Records;
            PersistentListener fixedInt = Listener(script, "HitInt", ListenerArgumentMode.IntArgument);
            fixedInt.m_Arguments.m_IntArgument = 7;
            records.Add(fixedInt);
            records.Add(Listener(script, "HitBoxed", ListenerArgumentMode.IntArgument));
            records.Add(Listener(script, "Hit", ListenerArgumentMode.NoArgument));
            PersistentListener typed = Listener(script, "HitTransform", ListenerArgumentMode.ObjectArgument);
            typed.m_Arguments.m_ObjectArgument = wrongObject;
            typed.m_Arguments.m_ObjectArgumentTypeName = "VuzadEngine.Transform";
            records.Add(typed);
            PersistentListener text = Listener(script, "HitString", ListenerArgumentMode.StringArgument);
            text.m_Arguments.m_StringArgument = "stored";
            records.Add(text);
            PersistentListener disabled = Listener(script, "Hit", ListenerArgumentMode.NoArgument);
            disabled.m_CallState = ListenerCallState.Disabled;
            records.Add(disabled);
            records.Add(Listener(script, "Missing", ListenerArgumentMode.NoArgument));
            records.Add(Listener(null, "Hit", ListenerArgumentMode.NoArgument));
            e.Invoke(5);
            return Take();
        }

        // A stored float on a float event: the entry is a typed call of a subclass and passes the
        // stored value, not the event's.
        public static string StoredFloatArgument(Object script)
        {
            FloatEvent e = new FloatEvent();
            PersistentListener stored = Listener(script, "HitFloat", ListenerArgumentMode.FloatArgument);
            stored.m_Arguments.m_FloatArgument = 2.5f;
            e.PersistentListeners.m_Records.Add(stored);
            e.AddListener(RunFloat);
            e.Invoke(5);
            return Take();
        }

        public static string FindValidMethod(Object script)
        {
            StringBuilder found = new StringBuilder();
            Type[][] requests = { new[] { typeof(int) }, new[] { typeof(object) }, new[] { typeof(float) }, Type.EmptyTypes };
            string[] names = { "HitBoxed", "HitBoxed", "HitFloat", "Hit" };
            for (int i = 0; i < names.Length; i++)
                found.Append(VuzadEventBase.FindValidMethod(script, names[i], requests[i]) != null ? "1" : "0");
            return found.ToString();
        }

        public static string TidyTypeNames()
        {
            string[] names = {
                "T, VuzadEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                "T, Other.Library, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null",
                "T",
                "T, VuzadEngine.CoreModule",
                "",
            };
            StringBuilder tidy = new StringBuilder();
            foreach (string name in names)
                tidy.Append(PersistentListenerArguments.TidyTypeName(name)).Append('|');
            return tidy.ToString();
        }

        // The stored type names as lookup finds them: without assembly the core module is tried.
        public static string ArgumentTypes()
        {
            return VuzadEventBase.ArgumentType("VuzadEngine.Transform").FullName + "|" + VuzadEventBase.ArgumentType("No.Such.Type").FullName + "|" +
                   VuzadEventBase.ArgumentType("ScriptingTests.EventHolder, ScriptingRuntimeTests").FullName;
        }

        public static string CallbackArguments(Object script)
        {
            StringBuilder result = new StringBuilder();
            CallbackListenerCall<int> call = new CallbackListenerCall<int>(value => result.Append("called ").Append(value).Append(';'));
            object[][] cases = { new object[0], new object[] { 1, 2 }, new object[] { "text" }, new object[] { null }, new object[] { 3 } };
            foreach (object[] args in cases)
            {
                try
                {
                    call.Invoke(args);
                }
                catch (Exception e)
                {
                    result.Append(e.GetType().Name).Append(';');
                }
            }
            // The two-argument form checks each element in order against its own type.
            MethodInfo pair = typeof(EventListenerScript).GetMethod("HitPair", VuzadEventBase.kListenerMethodFlags);
            CallbackListenerCall<string, int> pairCall = new CallbackListenerCall<string, int>(script, pair);
            object[][] pairs = { new object[] { "a", 1 }, new object[] { "a" }, new object[] { "a", "b" }, new object[] { 2, 1 } };
            foreach (object[] args in pairs)
            {
                try
                {
                    pairCall.Invoke(args);
                }
                catch (Exception e)
                {
                    result.Append(e.GetType().Name).Append(';');
                }
            }
            return result.ToString() + Take();
        }

        public static EventHolder StoredHolder()
        {
            EventHolder holder = new EventHolder();
            PersistentListener record = Listener(null, "HitInt", ListenerArgumentMode.ObjectArgument);
            record.m_Arguments.m_ObjectArgumentTypeName = "ScriptingTests.EventHolder, VuzadEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
            record.m_Arguments.m_IntArgument = 11;
            record.m_CallState = ListenerCallState.EnabledEverywhere;
            holder.m_OnValue.PersistentListeners.m_Records.Add(record);
            return holder;
        }

        static FormerListener Former(Object target, string method, ListenerArgumentMode mode, int enabled)
        {
            FormerListener listener = new FormerListener();
            listener.instance = target;
            listener.methodName = method;
            listener.mode = mode;
            listener.m_Enabled = enabled;
            return listener;
        }

        // Three listeners under the former names: one from the event, one with a stored int, one
        // disabled; the int one also stores a type name and a string.
        public static FormerEventHolder FormerHolder(Object script)
        {
            FormerEventHolder holder = new FormerEventHolder();
            List<FormerListener> listeners = holder.m_OnValue.m_PersistentListeners.m_Listeners;
            listeners.Add(Former(script, "HitFloat", ListenerArgumentMode.FromEvent, (int)ListenerCallState.EnabledAtRunTime));
            FormerListener fixedInt = Former(script, "HitInt", ListenerArgumentMode.IntArgument, (int)ListenerCallState.EnabledEverywhere);
            fixedInt.arguments.intArgument = 7;
            fixedInt.arguments.stringArgument = "text";
            fixedInt.arguments.objectArgumentAssemblyTypeName = "ScriptingTests.EventHolder, Other.Library, Version=1.0.0.0";
            listeners.Add(fixedInt);
            listeners.Add(Former(script, "Hit", ListenerArgumentMode.NoArgument, (int)ListenerCallState.Disabled));
            return holder;
        }

        // The records read and what invoking the event with 4 calls.
        public static string ReadFormer(EventHolder holder)
        {
            StringBuilder text = new StringBuilder();
            foreach (PersistentListener record in holder.m_OnValue.PersistentListeners.m_Records)
            {
                text.Append(record.MethodName).Append('|').Append(record.Mode).Append('|').Append(record.CallState).Append('|');
                text.Append(record.Arguments.IntArgument).Append('|').Append(record.Arguments.StringArgument).Append('|');
                text.Append(record.Arguments.ObjectArgumentTypeName).Append(';');
            }
            holder.m_OnValue.Invoke(4);
            return text.ToString() + Take();
        }

        public static string ReadBack(EventHolder holder)
        {
            List<PersistentListener> records = holder.m_OnValue.PersistentListeners.m_Records;
            if (records.Count != 1)
                return "count " + records.Count;
            PersistentListener record = records[0];
            return record.MethodName + "|" + record.Mode + "|" + record.CallState + "|" + record.Arguments.IntArgument + "|" + record.Arguments.ObjectArgumentTypeName;
        }

        // Bytes allocated by 10^4 invocations after warm-up: three run-time and one persistent listener.
        public static int InvokeAllocations(Object script)
        {
            FloatEvent e = new FloatEvent();
            e.PersistentListeners.m_Records.Add(Listener(script, "Count", ListenerArgumentMode.FromEvent));
            EventListenerScript listener = (EventListenerScript)script;
            e.AddListener(listener.Count);
            e.AddListener(RunCount);
            e.AddListener(RunCount);
            for (int i = 0; i < 10; i++)
                e.Invoke(i);
            int calls = s_Count;
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < 10000; i++)
                e.Invoke(i);
            long allocated = GC.GetAllocatedBytesForCurrentThread() - before;
            // The two counting listeners ran at every invocation.
            return s_Count - calls == 20000 ? (int)Math.Min(allocated, int.MaxValue) : -1;
        }

        static int s_Count;
        static void RunCount(float value) { s_Count++; }
    }
}

namespace ScriptingTests
{
    // The benchmark's loops: one event and one multicast delegate over the same four targets.
    public static class EventBench
    {
        sealed class Target
        {
            public float m_Sum;
            public void Add(float value) { m_Sum += value; }
        }

        static readonly FloatEvent s_Event = new FloatEvent();
        static Action<float> s_Action;

        static EventBench()
        {
            for (int i = 0; i < 4; i++)
            {
                Target target = new Target();
                s_Event.AddListener(target.Add);
                s_Action += target.Add;
            }
        }

        public static int InvokeEvent(int count)
        {
            for (int i = 0; i < count; i++)
                s_Event.Invoke(i);
            return count;
        }

        public static int InvokeAction(int count)
        {
            for (int i = 0; i < count; i++)
                s_Action(i);
            return count;
        }
    }
}

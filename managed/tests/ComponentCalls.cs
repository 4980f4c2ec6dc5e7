using System;
using System.Collections.Generic;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // A script whose delayed calls the invoke tests schedule.
    public class InvokeTarget : MonoBehaviour
    {
        public static int s_Ticks;

        void Tick()
        {
            ++s_Ticks;
        }
    }

    // Managed callers of the component, behaviour, rect offset, script behaviour and input calls.
    // Each answers the result as text, or "<exception type>|<message>".
    public static class ComponentCalls
    {
        static string Failure(Exception exception)
        {
            if (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception.GetType().FullName + "|" + exception.Message;
        }

        static string Outcome(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result.ToString();
            }
            catch (Exception exception)
            {
                return Failure(exception);
            }
        }

        public static Transform TransformOf(Component component) { return component.transform; }
        public static GameObject GameObjectOf(Component component) { return component.gameObject; }
        public static string SameAsGameObjectTransformText(Component component) { return Outcome(() => ReferenceEquals(component.transform, component.gameObject.transform)); }
        public static string TransformOutcome(Component component) { return Outcome(() => component.transform); }

        public static int CountComponents(Component component, Type type)
        {
            List<Component> results = new List<Component>();
            results.Add(null);
            component.GetComponents(type, results);
            return results.Count;
        }

        public static string ComponentsOutcome(Component component, Type type)
        {
            return Outcome(() => CountComponents(component, type));
        }

        // The fast path through its extern: the result goes into the slot below the address given,
        // the slots around it stay as they were. Answers "<outcome> <slot below> <slot> <slot above>"
        // with each slot as "kept", "null" or "set".
        public static unsafe string FastPath(Component component, Type type)
        {
            IntPtr sentinel = new IntPtr(0x5a5a5a5a);
            IntPtr* slots = stackalloc IntPtr[3];
            slots[0] = sentinel;
            slots[1] = sentinel;
            slots[2] = sentinel;
            string text = "null";
            try
            {
                component.GetComponentFastPath(type, new IntPtr(slots + 2));
            }
            catch (Exception exception)
            {
                text = Failure(exception);
            }
            for (int i = 0; i < 3; ++i)
                text += " " + (slots[i] == sentinel ? "kept" : slots[i] == IntPtr.Zero ? "null" : "set");
            return text;
        }

        public static string IsActiveAndEnabled(Behaviour behaviour) { return Outcome(() => behaviour.isActiveAndEnabled); }

        public static string SetEnabled(Behaviour behaviour, bool enabled)
        {
            return Outcome(() =>
            {
                behaviour.enabled = enabled;
                return behaviour.enabled;
            });
        }

        // Edges after setting them, then the sums.
        public static string RectOffsetSums(int left, int right, int top, int bottom)
        {
            RectOffset fresh = new RectOffset();
            RectOffset offset = new RectOffset();
            offset.left = left;
            offset.right = right;
            offset.top = top;
            offset.bottom = bottom;
            return fresh.left + " " + fresh.right + " " + fresh.top + " " + fresh.bottom + " / " + offset.left + " " + offset.right + " " + offset.top + " " +
                   offset.bottom + " " + offset.horizontal + " " + offset.vertical;
        }

        // Schedules named and unnamed delayed calls on both behaviours, then runs the step on the first.
        // Answers what is pending afterwards: "<first named> <first unnamed> <first any> <second any>".
        public static string InvokeStep(string step, MonoBehaviour first, MonoBehaviour second)
        {
            return Outcome(() =>
            {
                first.InvokeDelayed("Tick", 10.0f);
                first.InvokeDelayed(null, 10.0f);
                second.InvokeDelayed("Tick", 10.0f);
                if (step == "CancelAll")
                    first.CancelInvoke();
                else if (step == "CancelNull")
                    first.CancelInvoke(null);
                else if (step == "CancelNamed")
                    first.CancelInvoke("Tick");
                else if (step == "CancelEmpty")
                    first.CancelInvoke("");
                string answer = first.IsInvoking("Tick") + " " + first.IsInvoking(null) + " " + first.IsInvoking() + " " + second.IsInvoking();
                first.CancelInvoke();
                second.CancelInvoke();
                return answer;
            });
        }

        // The invoke calls that take the behaviour as a parameter, made on the target.
        public static string StaticInvokeCall(string call, MonoBehaviour target)
        {
            return Outcome(() =>
            {
                switch (call)
                {
                    case "InvokeDelayed": target.InvokeDelayed("Tick", 1.0f); return null;
                    case "InvokeRepeatedly": target.InvokeRepeatedly("Tick", 1.0f, 1.0f); return null;
                    case "CancelInvoke": target.CancelInvoke("Tick"); return null;
                    case "CancelInvokeAll": target.CancelInvoke(); return null;
                    case "IsInvoking": return target.IsInvoking("Tick");
                    case "IsInvokingAll": return target.IsInvoking();
                }
                throw new ArgumentException(call);
            });
        }

        // The named instance call on a target whose native object is gone; "other" is a live
        // behaviour whose state the call must not change.
        public static string OnDestroyed(string call, VuzadEngine.Object target, VuzadEngine.Object other)
        {
            Component component = target as Component;
            Behaviour behaviour = target as Behaviour;
            MonoBehaviour script = target as MonoBehaviour;
            try
            {
                switch (call)
                {
                    case "Component.transform": Use(component.transform); break;
                    case "Component.gameObject": Use(component.gameObject); break;
                    case "Component.GetComponents": component.GetComponents(typeof(Transform), new List<Component>()); break;
                    case "Component.GetComponentFastPath": FastPathOrThrow(component); break;
                    case "Behaviour.enabled": Use(behaviour.enabled); break;
                    case "Behaviour.set_enabled": behaviour.enabled = false; break;
                    case "Behaviour.isActiveAndEnabled": Use(behaviour.isActiveAndEnabled); break;
                    case "MonoBehaviour.useGUILayout": Use(script.useGUILayout); break;
                    case "MonoBehaviour.set_useGUILayout": script.useGUILayout = false; break;
                    case "MonoBehaviour.GetScriptClassName": Use(script.GetScriptClassName()); break;
                    case "MonoBehaviour.StopCoroutine": script.StopCoroutine("Tick"); break;
                    case "MonoBehaviour.StopAllCoroutines": script.StopAllCoroutines(); break;
                    case "MonoBehaviour.InvokeDelayed": script.InvokeDelayed("Tick", 0.0f); break;
                    case "MonoBehaviour.CancelInvoke": script.CancelInvoke("Tick"); break;
                    case "MonoBehaviour.CancelInvokeAll": script.CancelInvoke(); break;
                    case "MonoBehaviour.IsInvoking": Use(script.IsInvoking("Tick")); break;
                    case "MonoBehaviour.IsInvokingAll": Use(script.IsInvoking()); break;
                    case "MonoBehaviour.StartCoroutine": Use(script.StartCoroutine("Tick")); break;
                    default: return "unknown call " + call;
                }
                return "none";
            }
            catch (Exception exception)
            {
                return Failure(exception);
            }
        }

        static void Use(object value)
        {
        }

        static unsafe void FastPathOrThrow(Component component)
        {
            IntPtr* slot = stackalloc IntPtr[1];
            component.GetComponentFastPath(typeof(Transform), new IntPtr(slot + 1));
        }

        public static string IsObjectMonoBehaviour(VuzadEngine.Object target)
        {
            MethodInfo test = typeof(MonoBehaviour).GetMethod("IsObjectMonoBehaviour", BindingFlags.NonPublic | BindingFlags.Static);
            return Outcome(() => test.Invoke(null, new object[] { target }));
        }

        // Input reads: "KeyDown", "Button", "ButtonDown", "ButtonUp" with the number.
        public static string InputRead(string read, int number)
        {
            return Outcome(() =>
            {
                switch (read)
                {
                    case "KeyDown": return Input.GetKeyDown((KeyCode)number);
                    case "Button": return Input.GetMouseButton(number);
                    case "ButtonDown": return Input.GetMouseButtonDown(number);
                    case "ButtonUp": return Input.GetMouseButtonUp(number);
                }
                throw new ArgumentException(read);
            });
        }

        public static string InputState()
        {
            Input.imeCompositionMode = IMECompositionMode.On;
            Input.compositionCursorPos = new Vector2(3.5f, -2.0f);
            Vector3 mouse = Input.mousePosition;
            Vector2 scroll = Input.mouseScrollDelta;
            Vector2 cursor = Input.compositionCursorPos;
            return mouse.x + " " + mouse.y + " " + mouse.z + " / " + scroll.x + " " + scroll.y + " / " + Input.imeCompositionMode + " " + cursor.x + " " +
                   cursor.y + " / " + Input.compositionString + " / " + Input.touchSupported + " / " + Input.GetAxis("Probe") + " " + Input.GetAxis(null) + " " +
                   Input.GetButton("Probe") + " " + Input.GetButtonDown("Probe") + " " + Input.GetButtonUp("Probe") + " " + Input.GetAxisRaw("Probe");
        }
    }
}

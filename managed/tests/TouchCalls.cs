using System;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // Reads of the engine's touch call with a touch of the caller's own.
    public static class TouchCalls
    {
        // Fills the caller's touch with the frame's last touch, then reads `index` into it:
        // "<exception message or none> <finger id> <phase> <x>" of what the caller holds after.
        public static string ReadIntoHeldTouch(int index)
        {
            MethodInfo read = typeof(Input).GetMethod("GetTouch_Injected", BindingFlags.NonPublic | BindingFlags.Static);
            object[] arguments = {index, Input.GetTouch(Input.touchCount - 1)};
            string message = "none";
            try
            {
                read.Invoke(null, arguments);
            }
            catch (TargetInvocationException raised)
            {
                message = raised.InnerException.Message;
            }
            Touch held = (Touch)arguments[1];
            return message + " " + held.fingerId + " " + (int)held.phase + " " + held.position.x;
        }
    }
}

namespace ScriptingTests
{
    public class Holder
    {
        public object held;
    }

    public static class Statics
    {
        public static object s_Kept;
        public static void Keep(object value) { s_Kept = value; }
    }
}

using System;

namespace VuzadEngine.Assertions
{
    // A failed assertion, with the caller's own message kept apart from the failure text.
    public class AssertionException : Exception
    {
        string m_UserMessage;

        public AssertionException(string message, string userMessage) : base(message)
        {
            m_UserMessage = userMessage;
        }

        public override string Message
        {
            get
            {
                string message = base.Message;
                if (m_UserMessage != null)
                    message = message + '\n' + m_UserMessage;
                return message;
            }
        }
    }

    public static partial class Assert
    {
        // Set by the static constructor and never cleared, so a failed assertion raises.
        internal static bool raiseExceptions = true;

        public static void Fail(string message, string userMessage)
        {
            if (raiseExceptions)
                throw new AssertionException(message, userMessage);
            if (message == null)
                message = "Assertion has failed\n";
            if (userMessage != null)
                message = userMessage + '\n' + message;
            Debug.LogAssertion(message);
        }

        public static void AreEqual(int expected, int actual)
        {
            if (expected == actual)
                return;
            AreEqual<int>(expected, actual, null);
        }

        public static void AreEqual<T>(T expected, T actual, string message)
        {
            AreEqual<T>(expected, actual, message, System.Collections.Generic.EqualityComparer<T>.Default);
        }

        // Engine objects take the engine-object form; other values the comparer, asked with the
        // actual value first.
        public static void AreEqual<T>(T expected, T actual, string message, System.Collections.Generic.IEqualityComparer<T> comparer)
        {
            if (typeof(VuzadEngine.Object).IsAssignableFrom(typeof(T)))
            {
                AreEqual((object)expected as VuzadEngine.Object, (object)actual as VuzadEngine.Object, message);
                return;
            }
            if (comparer == null)
                throw new NullReferenceException();
            if (comparer.Equals(actual, expected))
                return;
            Fail(AssertionMessageUtil.GetEqualityMessage(actual, expected, true), message);
        }

        // Engine objects compare by engine equality: a destroyed object equals null.
        public static void AreEqual(VuzadEngine.Object expected, VuzadEngine.Object actual, string message)
        {
            if (actual != expected)
                Fail(AssertionMessageUtil.GetEqualityMessage(actual, expected, true), message);
        }
    }

    internal static class AssertionMessageUtil
    {
        const string kExpected = "Expected:";
        const string kAssertionFailed = "Assertion failure.";

        public static string GetMessage(string failureMessage)
        {
            return VuzadString.Format("{0} {1}", kAssertionFailed, failureMessage);
        }

        public static string GetMessage(string failureMessage, string expected)
        {
            return GetMessage(VuzadString.Format("{0}{1}{2} {3}", failureMessage, Environment.NewLine, kExpected, expected));
        }

        public static string GetEqualityMessage(object actual, object expected, bool expectEqual)
        {
            return GetMessage(VuzadString.Format("Values are {0}equal.", expectEqual ? "not " : ""),
                              VuzadString.Format("{0} {2} {1}", actual, expected, expectEqual ? "==" : "!="));
        }
    }
}

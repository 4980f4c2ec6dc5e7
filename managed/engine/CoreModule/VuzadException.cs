using System;
using System.Runtime.Serialization;

namespace VuzadEngine
{
    // The engine's own managed exception type.
    [Serializable]
    public class VuzadException : Exception
    {
        const int Result = unchecked((int)0x80004003);

        public VuzadException() : base("A Vuzad runtime error occurred!")
        {
            HResult = Result;
        }

        public VuzadException(string message) : base(message)
        {
            HResult = Result;
        }

        protected VuzadException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}

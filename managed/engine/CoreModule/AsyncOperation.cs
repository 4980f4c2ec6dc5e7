using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The script-visible handle of a native asynchronous operation. Sequential layout keeps the
    // native pointer in the first field, right after the 16-byte object header.
    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
        private Action<AsyncOperation> m_completeCallback;

        // The wrapper owns a reference to its native operation: dropped when it is collected.
        ~AsyncOperation()
        {
            InternalDestroy(m_Ptr);
        }

        // Called by the engine when the operation has finished. A callback that throws stays set.
        internal void InvokeCompletionEvent()
        {
            if (m_completeCallback != null)
            {
                m_completeCallback(this);
                m_completeCallback = null;
            }
        }
    }
}

using System;

namespace VuzadEngine.Experimental.Audio
{
    // The managed end of a native sample provider: its id (0 once released), its owner, and the
    // handlers the engine calls when frames become available or were dropped.
    public partial class AudioSampleProvider : IDisposable
    {
        public delegate void SampleFramesHandler(AudioSampleProvider provider, uint sampleFrameCount);
        public delegate uint ConsumeSampleFramesFunction(uint providerId, IntPtr interleavedSampleFrames, uint sampleFrameCount);

        uint m_Id;
        VuzadEngine.Object m_Owner;
        public event SampleFramesHandler sampleFramesAvailable;
        public event SampleFramesHandler sampleFramesOverflow;

        internal AudioSampleProvider(uint id, VuzadEngine.Object owner)
        {
            m_Id = id;
            m_Owner = owner;
        }

        ~AudioSampleProvider()
        {
            owner = null;
            Dispose();
        }

        public uint id
        {
            get { return m_Id; }
            internal set { m_Id = value; }
        }

        public VuzadEngine.Object owner
        {
            get { return m_Owner; }
            internal set { m_Owner = value; }
        }

        // Forgets the managed object on the engine side; without an owner also removes the native
        // provider, which an owner otherwise keeps.
        public void Dispose()
        {
            if (m_Id != 0)
            {
                InternalSetScriptingPtr(m_Id, null);
                if (owner == null)
                    InternalRemove(m_Id);
                m_Id = 0;
            }
            GC.SuppressFinalize(this);
        }

        // Called by the engine by name.
        internal void InvokeSampleFramesAvailable(int sampleFrameCount)
        {
            SampleFramesHandler handler = sampleFramesAvailable;
            if (handler != null)
                handler(this, (uint)sampleFrameCount);
        }

        internal void InvokeSampleFramesOverflow(int droppedSampleFrameCount)
        {
            SampleFramesHandler handler = sampleFramesOverflow;
            if (handler != null)
                handler(this, (uint)droppedSampleFrameCount);
        }
    }
}

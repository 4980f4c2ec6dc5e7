using System;
using VuzadEngine.Playables;

namespace VuzadEngine.Animations
{
    // The type test every animation playable makes before it accepts a handle: an invalid handle is
    // taken as it is, a valid one only when it names a playable of exactly that type.
    internal static class PlayableHandleCheck
    {
        internal static PlayableHandle Accept<T>(PlayableHandle handle)
        {
            if (handle.IsValid() && !handle.IsPlayableOfType<T>())
                throw new InvalidCastException("Can't set handle: the playable is not an " + typeof(T).Name + ".");
            return handle;
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationClipPlayable : IEquatable<AnimationClipPlayable>
    {
#pragma warning disable 0649
        PlayableHandle m_Handle;
#pragma warning restore 0649
        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationClipPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationLayerMixerPlayable : IEquatable<AnimationLayerMixerPlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationLayerMixerPlayable m_NullPlayable = new AnimationLayerMixerPlayable(PlayableHandle.Null);

        public static AnimationLayerMixerPlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationLayerMixerPlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationLayerMixerPlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationLayerMixerPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationMixerPlayable : IEquatable<AnimationMixerPlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationMixerPlayable m_NullPlayable = new AnimationMixerPlayable(PlayableHandle.Null);

        public static AnimationMixerPlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationMixerPlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationMixerPlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationMixerPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationMotionXToDeltaPlayable : IEquatable<AnimationMotionXToDeltaPlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationMotionXToDeltaPlayable m_NullPlayable = new AnimationMotionXToDeltaPlayable(PlayableHandle.Null);

        public static AnimationMotionXToDeltaPlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationMotionXToDeltaPlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationMotionXToDeltaPlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationMotionXToDeltaPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationOffsetPlayable : IEquatable<AnimationOffsetPlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationOffsetPlayable m_NullPlayable = new AnimationOffsetPlayable(PlayableHandle.Null);

        public static AnimationOffsetPlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationOffsetPlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationOffsetPlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationOffsetPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationPosePlayable : IEquatable<AnimationPosePlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationPosePlayable m_NullPlayable = new AnimationPosePlayable(PlayableHandle.Null);

        public static AnimationPosePlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationPosePlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationPosePlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationPosePlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimationRemoveScalePlayable : IEquatable<AnimationRemoveScalePlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationRemoveScalePlayable m_NullPlayable = new AnimationRemoveScalePlayable(PlayableHandle.Null);

        public static AnimationRemoveScalePlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationRemoveScalePlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationRemoveScalePlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationRemoveScalePlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Animations
{
    public struct AnimatorControllerPlayable : IEquatable<AnimatorControllerPlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimatorControllerPlayable m_NullPlayable = new AnimatorControllerPlayable(PlayableHandle.Null);

        public static AnimatorControllerPlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimatorControllerPlayable(PlayableHandle handle)
        {
            m_Handle = PlayableHandle.Null;
            SetHandle(handle);
        }

        // A wrapper's handle is set once.
        internal void SetHandle(PlayableHandle handle)
        {
            if (m_Handle.IsValid())
                throw new InvalidOperationException("Cannot call SetHandle on an AnimatorControllerPlayable that is already initialized.");
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimatorControllerPlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimatorControllerPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

namespace VuzadEngine.Experimental.Animations
{
    public struct AnimationScriptPlayable : IEquatable<AnimationScriptPlayable>
    {
        PlayableHandle m_Handle;
        static readonly AnimationScriptPlayable m_NullPlayable = new AnimationScriptPlayable(PlayableHandle.Null);

        public static AnimationScriptPlayable Null
        {
            get { return m_NullPlayable; }
        }

        internal AnimationScriptPlayable(PlayableHandle handle)
        {
            m_Handle = VuzadEngine.Animations.PlayableHandleCheck.Accept<AnimationScriptPlayable>(handle);
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(AnimationScriptPlayable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }
}

using VuzadEngine.Events;

namespace VuzadEngine.UI
{
    // Which channels a colour tween moves; the others keep the start colour's.
    public enum ColorTweenChannels
    {
        All = 0,
        RGB = 1,
        Alpha = 2
    }

    // A colour moving from a start to a target over a duration, handed to its callback each step.
    public struct ColorTween : ITweenValue
    {
        VuzadEvent<Color> m_Target;
        Color m_StartColor;
        Color m_TargetColor;
        ColorTweenChannels m_TweenMode;
        float m_Duration;
        bool m_IgnoreTimeScale;

        public Color startColor
        {
            get { return m_StartColor; }
            set { m_StartColor = value; }
        }

        public Color targetColor
        {
            get { return m_TargetColor; }
            set { m_TargetColor = value; }
        }

        public ColorTweenChannels tweenMode
        {
            get { return m_TweenMode; }
            set { m_TweenMode = value; }
        }

        public float duration
        {
            get { return m_Duration; }
            set { m_Duration = value; }
        }

        public bool ignoreTimeScale
        {
            get { return m_IgnoreTimeScale; }
            set { m_IgnoreTimeScale = value; }
        }

        // The colour at the fraction (clamped to 0..1) with the fixed channels at the start's.
        public Color ValueAt(float floatPercentage)
        {
            Color c = Color.Lerp(m_StartColor, m_TargetColor, floatPercentage);
            if (m_TweenMode == ColorTweenChannels.Alpha)
            {
                c.r = m_StartColor.r;
                c.g = m_StartColor.g;
                c.b = m_StartColor.b;
            }
            else if (m_TweenMode == ColorTweenChannels.RGB)
                c.a = m_StartColor.a;
            return c;
        }

        public void TweenValue(float floatPercentage)
        {
            if (!ValidTarget())
                return;
            m_Target.Invoke(ValueAt(floatPercentage));
        }

        public void AddOnChangedCallback(VuzadEventCallback<Color> callback)
        {
            if (m_Target == null)
                m_Target = new VuzadEvent<Color>();
            m_Target.AddListener(callback);
        }

        public bool ValidTarget()
        {
            return m_Target != null;
        }
    }

    // A float moving from a start to a target over a duration, handed to its callback each step.
    public struct FloatTween : ITweenValue
    {
        VuzadEvent<float> m_Target;
        float m_StartValue;
        float m_TargetValue;
        float m_Duration;
        bool m_IgnoreTimeScale;

        public float startValue
        {
            get { return m_StartValue; }
            set { m_StartValue = value; }
        }

        public float targetValue
        {
            get { return m_TargetValue; }
            set { m_TargetValue = value; }
        }

        public float duration
        {
            get { return m_Duration; }
            set { m_Duration = value; }
        }

        public bool ignoreTimeScale
        {
            get { return m_IgnoreTimeScale; }
            set { m_IgnoreTimeScale = value; }
        }

        public float ValueAt(float floatPercentage)
        {
            return Mathf.Lerp(m_StartValue, m_TargetValue, floatPercentage);
        }

        public void TweenValue(float floatPercentage)
        {
            if (!ValidTarget())
                return;
            m_Target.Invoke(ValueAt(floatPercentage));
        }

        public void AddOnChangedCallback(VuzadEventCallback<float> callback)
        {
            if (m_Target == null)
                m_Target = new VuzadEvent<float>();
            m_Target.AddListener(callback);
        }

        public bool ValidTarget()
        {
            return m_Target != null;
        }
    }
}

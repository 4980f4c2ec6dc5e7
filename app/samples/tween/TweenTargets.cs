using System;
using VuzadEngine;

namespace VuzadSamples
{
    // The target dispatcher with the generators and apply steps of the kinds that leave the
    // transform alone: values, colours, audio and clip plays (the transform kinds have a file of
    // their own). Slot 0 of every kind is the start
    // value, slot 1 the end value and slot 2 the current value.
    public partial class HashtableTweenEngine
    {
        internal const string kNoAudioSourceMessage = "An audio tween needs an audio source on its object or in its arguments; the tween is removed.";
        internal const string kSpeedIgnoredWarning = "A tween's speed must be above zero; its duration is kept.";
        internal const string kNoTargetMessage = "The tween engine has no target for this kind and method; the tween is removed: ";
        // Where a value tween hands its current value to the update callback.
        static readonly string kUpdateParamsKey = TweenKeys.CallbackParams(TweenKeys.OnUpdate);

        // Runs the generator of the tween's kind and method and binds its apply step; false when
        // the generator removed the tween, or the pair has no row (then the tween is removed too).
        internal bool TargetDispatcher()
        {
            switch (m_KindName)
            {
                case TweenKind.Value:
                    switch (m_MethodName)
                    {
                        case TweenMethod.Float: GenerateFloatValue(); return Bind(ApplyFloatValue);
                        case TweenMethod.Vector2: GenerateVector2Value(); return Bind(ApplyVector2Value);
                        case TweenMethod.Vector3: GenerateVector3Value(); return Bind(ApplyVector3Value);
                        case TweenMethod.Colour: GenerateColourValue(); return Bind(ApplyColourValue);
                        case TweenMethod.Rect: GenerateRectValue(); return Bind(ApplyRectValue);
                    }
                    break;
                case TweenKind.Colour:
                    if (m_MethodName == TweenMethod.To)
                    {
                        GenerateColourTargets();
                        return Bind(ApplyColourTargets);
                    }
                    break;
                case TweenKind.Audio:
                    if (m_MethodName == TweenMethod.To)
                        return GenerateAudioTargets() && Bind(ApplyAudioTargets);
                    break;
                case TweenKind.ClipPlay:
                    GenerateClipPlay();
                    return Bind(ApplyClipPlay);
            }
            if (DispatchTransformKinds())
                return true;
            Debug.LogError(kNoTargetMessage + m_KindName + " " + m_MethodName);
            RemoveTween(this);
            return false;
        }

        bool Bind(TweenApplyStep step)
        {
            m_ApplyStep = step;
            return true;
        }

        // The duration at the tween's speed over the distance, when a speed is given. A speed of
        // zero or less would make the duration infinite or not a number: it is ignored with a
        // warning and the duration kept.
        internal void TakeDurationFromSpeed(float distance)
        {
            if (!m_Arguments.ContainsKey(TweenKeys.Speed))
                return;
            float speed = (float)m_Arguments[TweenKeys.Speed];
            if (speed > 0.0f)
                m_Duration = Math.Abs(distance) / speed;
            else
                Debug.LogWarning(kSpeedIgnoredWarning);
        }

        void GenerateFloatValue()
        {
            m_FloatSlots = new float[3];
            m_FloatSlots[0] = (float)m_Arguments[TweenKeys.From];
            m_FloatSlots[1] = (float)m_Arguments[TweenKeys.To];
            TakeDurationFromSpeed(m_FloatSlots[0] - m_FloatSlots[1]);
        }

        void GenerateVector2Value()
        {
            m_Vec2Slots = new Vector2[3];
            m_Vec2Slots[0] = (Vector2)m_Arguments[TweenKeys.From];
            m_Vec2Slots[1] = (Vector2)m_Arguments[TweenKeys.To];
            Vector2 from = m_Vec2Slots[0], to = m_Vec2Slots[1];
            TakeDurationFromSpeed(Vector3.Distance(new Vector3(from.x, from.y, 0.0f), new Vector3(to.x, to.y, 0.0f)));
        }

        void GenerateVector3Value()
        {
            m_Vec3Slots = new Vector3[3];
            m_Vec3Slots[0] = (Vector3)m_Arguments[TweenKeys.From];
            m_Vec3Slots[1] = (Vector3)m_Arguments[TweenKeys.To];
            TakeDurationFromSpeed(Vector3.Distance(m_Vec3Slots[0], m_Vec3Slots[1]));
        }

        void GenerateColourValue()
        {
            m_ColorSlots = new Color[1, 3];
            m_ColorSlots[0, 0] = (Color)m_Arguments[TweenKeys.From];
            m_ColorSlots[0, 1] = (Color)m_Arguments[TweenKeys.To];
        }

        void GenerateRectValue()
        {
            m_RectSlots = new Rect[3];
            m_RectSlots[0] = (Rect)m_Arguments[TweenKeys.From];
            m_RectSlots[1] = (Rect)m_Arguments[TweenKeys.To];
        }

        // One row per material of the object's renderer, from each material's own colour of the
        // named property; else one row from a light's colour, else one row from clear black. The
        // whole colour, else each given channel, then the alpha arguments, give the end colours.
        void GenerateColourTargets()
        {
            string property = m_ColorProperty.ToString();
            Renderer renderer = GetComponent<Renderer>();
            Light light = renderer ? null : GetComponent<Light>();
            if (renderer)
            {
                Material[] materials = renderer.materials;
                m_ColorSlots = new Color[materials.Length, 3];
                for (int i = 0; i < materials.Length; ++i)
                    m_ColorSlots[i, 0] = m_ColorSlots[i, 1] = materials[i].GetColor(property);
            }
            else
            {
                m_ColorSlots = new Color[1, 3];
                if (light)
                    m_ColorSlots[0, 0] = m_ColorSlots[0, 1] = light.color;
            }
            for (int i = 0; i < m_ColorSlots.GetLength(0); ++i)
            {
                if (m_Arguments.ContainsKey(TweenKeys.Colour))
                {
                    m_ColorSlots[i, 1] = (Color)m_Arguments[TweenKeys.Colour];
                }
                else
                {
                    m_ColorSlots[i, 1].r = m_Arguments.ReadFloat(TweenKeys.R, m_ColorSlots[i, 1].r);
                    m_ColorSlots[i, 1].g = m_Arguments.ReadFloat(TweenKeys.G, m_ColorSlots[i, 1].g);
                    m_ColorSlots[i, 1].b = m_Arguments.ReadFloat(TweenKeys.B, m_ColorSlots[i, 1].b);
                    m_ColorSlots[i, 1].a = m_Arguments.ReadFloat(TweenKeys.A, m_ColorSlots[i, 1].a);
                }
                if (m_Arguments.ContainsKey(TweenKeys.Amount))
                    m_ColorSlots[i, 1].a = (float)m_Arguments[TweenKeys.Amount];
                else if (m_Arguments.ContainsKey(TweenKeys.Alpha))
                    m_ColorSlots[i, 1].a = (float)m_Arguments[TweenKeys.Alpha];
            }
        }

        // The source in the arguments, else the object's own.
        AudioSource ArgumentOrOwnAudioSource()
        {
            return m_Arguments.ContainsKey(TweenKeys.AudioSource) ? (AudioSource)m_Arguments[TweenKeys.AudioSource] : GetComponent<AudioSource>();
        }

        // Volume in x, pitch in y; false (the tween removed) without any audio source.
        bool GenerateAudioTargets()
        {
            m_Vec2Slots = new Vector2[3];
            m_AudioTarget = ArgumentOrOwnAudioSource();
            if (m_AudioTarget == null)
            {
                Debug.LogError(kNoAudioSourceMessage);
                RemoveTween(this);
                return false;
            }
            m_Vec2Slots[0] = m_Vec2Slots[1] = new Vector2(m_AudioTarget.volume, m_AudioTarget.pitch);
            m_Vec2Slots[1].x = m_Arguments.ReadFloat(TweenKeys.Volume, m_Vec2Slots[1].x);
            m_Vec2Slots[1].y = m_Arguments.ReadFloat(TweenKeys.Pitch, m_Vec2Slots[1].y);
            return true;
        }

        // The clip on the source (one added, silent on waking, when the object has none), its
        // pitch and volume, and a pass as long as the clip plays at that pitch.
        void GenerateClipPlay()
        {
            AudioSource source = ArgumentOrOwnAudioSource();
            if (source == null)
            {
                source = gameObject.AddComponent<AudioSource>();
                source.playOnAwake = false;
            }
            m_AudioTarget = source;
            source.clip = (AudioClip)m_Arguments[TweenKeys.AudioClip];
            if (m_Arguments.ContainsKey(TweenKeys.Pitch))
                source.pitch = (float)m_Arguments[TweenKeys.Pitch];
            if (m_Arguments.ContainsKey(TweenKeys.Volume))
                source.volume = (float)m_Arguments[TweenKeys.Volume];
            m_Duration = source.clip.length / source.pitch;
        }

        float Ease(float start, float end)
        {
            return m_EasingFunction(start, end, m_Fraction);
        }

        // The value reaches the caller only as the update callback's parameter; at the end of a
        // forward pass the end value itself.
        void HandOver<T>(T current, T end)
        {
            m_Arguments[kUpdateParamsKey] = m_Fraction == 1.0f ? end : current;
        }

        void ApplyFloatValue()
        {
            m_FloatSlots[2] = Ease(m_FloatSlots[0], m_FloatSlots[1]);
            HandOver(m_FloatSlots[2], m_FloatSlots[1]);
        }

        void ApplyVector2Value()
        {
            m_Vec2Slots[2].x = Ease(m_Vec2Slots[0].x, m_Vec2Slots[1].x);
            m_Vec2Slots[2].y = Ease(m_Vec2Slots[0].y, m_Vec2Slots[1].y);
            HandOver(m_Vec2Slots[2], m_Vec2Slots[1]);
        }

        void ApplyVector3Value()
        {
            m_Vec3Slots[2].x = Ease(m_Vec3Slots[0].x, m_Vec3Slots[1].x);
            m_Vec3Slots[2].y = Ease(m_Vec3Slots[0].y, m_Vec3Slots[1].y);
            m_Vec3Slots[2].z = Ease(m_Vec3Slots[0].z, m_Vec3Slots[1].z);
            HandOver(m_Vec3Slots[2], m_Vec3Slots[1]);
        }

        void EaseColourRow(int row)
        {
            m_ColorSlots[row, 2].r = Ease(m_ColorSlots[row, 0].r, m_ColorSlots[row, 1].r);
            m_ColorSlots[row, 2].g = Ease(m_ColorSlots[row, 0].g, m_ColorSlots[row, 1].g);
            m_ColorSlots[row, 2].b = Ease(m_ColorSlots[row, 0].b, m_ColorSlots[row, 1].b);
            m_ColorSlots[row, 2].a = Ease(m_ColorSlots[row, 0].a, m_ColorSlots[row, 1].a);
        }

        void ApplyColourValue()
        {
            EaseColourRow(0);
            HandOver(m_ColorSlots[0, 2], m_ColorSlots[0, 1]);
        }

        void ApplyRectValue()
        {
            m_RectSlots[2].x = Ease(m_RectSlots[0].x, m_RectSlots[1].x);
            m_RectSlots[2].y = Ease(m_RectSlots[0].y, m_RectSlots[1].y);
            m_RectSlots[2].width = Ease(m_RectSlots[0].width, m_RectSlots[1].width);
            m_RectSlots[2].height = Ease(m_RectSlots[0].height, m_RectSlots[1].height);
            HandOver(m_RectSlots[2], m_RectSlots[1]);
        }

        void ApplyColourTargets()
        {
            int rows = m_ColorSlots.GetLength(0);
            for (int i = 0; i < rows; ++i)
                EaseColourRow(i);
            WriteColours(2);
            if (m_Fraction == 1.0f)
                WriteColours(1);
        }

        // Every material of the renderer from its own row (a renderer that has lost materials
        // since the first pass gets only the rows it still has), else the light from row 0.
        void WriteColours(int slot)
        {
            int rows = m_ColorSlots.GetLength(0);
            Renderer renderer = GetComponent<Renderer>();
            if (renderer)
            {
                string property = m_ColorProperty.ToString();
                for (int i = 0; i < rows; ++i)
                {
                    Material[] materials = renderer.materials;
                    if (i >= materials.Length)
                        break;
                    materials[i].SetColor(property, m_ColorSlots[i, slot]);
                }
                return;
            }
            Light light = GetComponent<Light>();
            if (light && rows > 0)
                light.color = m_ColorSlots[0, slot];
        }

        // Volume first, then pitch.
        void ApplyAudioTargets()
        {
            m_Vec2Slots[2].x = Ease(m_Vec2Slots[0].x, m_Vec2Slots[1].x);
            m_Vec2Slots[2].y = Ease(m_Vec2Slots[0].y, m_Vec2Slots[1].y);
            m_AudioTarget.volume = m_Vec2Slots[2].x;
            m_AudioTarget.pitch = m_Vec2Slots[2].y;
            if (m_Fraction == 1.0f)
            {
                m_AudioTarget.volume = m_Vec2Slots[1].x;
                m_AudioTarget.pitch = m_Vec2Slots[1].y;
            }
        }

        void ApplyClipPlay()
        {
        }
    }
}

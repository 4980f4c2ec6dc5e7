using System;
using VuzadEngine;

namespace VuzadSamples
{
    // The generators and apply steps of the kinds that animate the tween's own transform: moves
    // (to a point, along a path, by an amount), scales, rotations, looks, shakes and punches. Slot
    // 0 is the start value, slot 1 the end value (the amplitude for shakes and punches), slot 2 the
    // current value; the relative steps keep the previous step's value in slot 3, and slot 4 (or 3
    // for a shake of position) holds the angles the object had at the start.
    public partial class HashtableTweenEngine
    {
        internal const string kNoLookTargetMessage = "A look tween needs a look target; the tween is removed.";
        internal const string kOnePointPathMessage = "A path tween needs at least two points; the tween is removed.";

        // The transform kinds' rows of the dispatcher: runs the generator and binds the apply step;
        // false when the pair has no row.
        bool DispatchTransformKinds()
        {
            switch (m_KindName)
            {
                case TweenKind.Move:
                    switch (m_MethodName)
                    {
                        case TweenMethod.To:
                            if (m_Arguments.ContainsKey(TweenKeys.Path))
                            {
                                GeneratePathMove();
                                return Bind(ApplyMoveAlongPath);
                            }
                            GenerateMoveTo();
                            return Bind(ApplyMoveTo);
                        case TweenMethod.By:
                        case TweenMethod.Add:
                            GenerateMoveBy();
                            return Bind(ApplyMoveBy);
                    }
                    break;
                case TweenKind.Scale:
                    switch (m_MethodName)
                    {
                        case TweenMethod.To: GenerateScale(TweenKeys.Scale, null, Replace); return Bind(ApplyScaleTo);
                        case TweenMethod.By: GenerateScale(null, Vector3.Scale, Multiply); return Bind(ApplyScaleTo);
                        case TweenMethod.Add: GenerateScale(null, (start, amount) => start + amount, Add); return Bind(ApplyScaleTo);
                    }
                    break;
                case TweenKind.Rotate:
                    switch (m_MethodName)
                    {
                        case TweenMethod.To: GenerateRotateTo(); return Bind(ApplyRotateTo);
                        case TweenMethod.Add: GenerateRotateBy(5, 1.0f); return Bind(ApplyRotateBy);
                        case TweenMethod.By: GenerateRotateBy(4, 360.0f); return Bind(ApplyRotateBy);
                    }
                    break;
                case TweenKind.Look:
                    if (m_MethodName == TweenMethod.To)
                    {
                        GenerateLook();
                        return Bind(ApplyLookTo);
                    }
                    break;
                case TweenKind.Shake:
                    switch (m_MethodName)
                    {
                        case TweenMethod.Position: GenerateShakeOrPunch(4, LocalOrWorldPosition(), 3, false); return Bind(ApplyShakePosition);
                        case TweenMethod.Scale: GenerateShakeOrPunch(3, m_CachedTransform.localScale, -1, false); return Bind(ApplyShakeScale);
                        case TweenMethod.Rotation: GenerateShakeOrPunch(3, m_CachedTransform.eulerAngles, -1, false); return Bind(ApplyShakeRotation);
                    }
                    break;
                case TweenKind.Punch:
                    switch (m_MethodName)
                    {
                        case TweenMethod.Position: GenerateShakeOrPunch(5, m_CachedTransform.position, 4, true); return Bind(ApplyPunchPosition);
                        case TweenMethod.Rotation: GenerateShakeOrPunch(4, m_CachedTransform.eulerAngles, -1, true); return Bind(ApplyPunchRotation);
                        case TweenMethod.Scale: GenerateShakeOrPunch(3, m_CachedTransform.localScale, -1, true); return Bind(ApplyPunchScale);
                    }
                    break;
            }
            return false;
        }

        // Angles in degrees from a to b at the fraction, the short way round; a difference of
        // exactly 180 either way is not wrapped.
        public static float WrapAngleLerp(float a, float b, float t)
        {
            float d = b - a;
            if (d < -180.0f)
                return a + (360.0f - a + b) * t;
            if (d > 180.0f)
                return a - (360.0f - b + a) * t;
            return a + d * t;
        }

        // The end value from a vector argument (a transform gives its own value), else from the
        // per-axis arguments combined with the value per component. A vector argument of another
        // type leaves the value.
        Vector3 EndValue(string key, Vector3 value, Func<Transform, Vector3> ofTransform, Func<float, float, float> perAxis)
        {
            if (key != null && m_Arguments.ContainsKey(key))
            {
                object given = m_Arguments[key];
                if (given is Transform)
                    return ofTransform((Transform)given);
                if (given is Vector3)
                    return (Vector3)given;
                return value;
            }
            return PerAxis(value, perAxis);
        }

        // The amount argument combined with the value, else each given axis argument.
        Vector3 WithAmount(Vector3 value, Func<Vector3, Vector3, Vector3> whole, Func<float, float, float> perAxis)
        {
            if (m_Arguments.ContainsKey(TweenKeys.Amount))
                return whole(value, (Vector3)m_Arguments[TweenKeys.Amount]);
            return PerAxis(value, perAxis);
        }

        Vector3 PerAxis(Vector3 value, Func<float, float, float> combine)
        {
            if (m_Arguments.ContainsKey(TweenKeys.X))
                value.x = combine(value.x, (float)m_Arguments[TweenKeys.X]);
            if (m_Arguments.ContainsKey(TweenKeys.Y))
                value.y = combine(value.y, (float)m_Arguments[TweenKeys.Y]);
            if (m_Arguments.ContainsKey(TweenKeys.Z))
                value.z = combine(value.z, (float)m_Arguments[TweenKeys.Z]);
            return value;
        }

        Vector3 LocalOrWorldPosition()
        {
            return m_LocalSpace ? m_CachedTransform.localPosition : m_CachedTransform.position;
        }

        Vector3 LocalOrWorldAngles()
        {
            return m_LocalSpace ? m_CachedTransform.localEulerAngles : m_CachedTransform.eulerAngles;
        }

        void SetLocalOrWorldAngles(Vector3 angles)
        {
            if (m_LocalSpace)
                m_CachedTransform.localEulerAngles = angles;
            else
                m_CachedTransform.eulerAngles = angles;
        }

        void TakeDurationFromSlots()
        {
            TakeDurationFromSpeed(Vector3.Distance(m_Vec3Slots[0], m_Vec3Slots[1]));
        }

        // With the path-orient flag set, the look follow turns the object towards the end point.
        void OrientTowardsEnd()
        {
            if (m_Arguments.ContainsKey(TweenKeys.OrientToPath) && (bool)m_Arguments[TweenKeys.OrientToPath])
                m_Arguments[TweenKeys.LookTarget] = m_Vec3Slots[1];
        }

        static float Replace(float value, float given) { return given; }
        static float Add(float value, float given) { return value + given; }
        static float Multiply(float value, float given) { return value * given; }

        void GenerateMoveTo()
        {
            m_Vec3Slots = new Vector3[3];
            m_Vec3Slots[0] = m_Vec3Slots[1] = LocalOrWorldPosition();
            m_Vec3Slots[1] = EndValue(TweenKeys.Position, m_Vec3Slots[1], other => other.position, Replace);
            OrientTowardsEnd();
            TakeDurationFromSlots();
        }

        // The padded control points: the object's position first when it stands away from the
        // path and may join it, and the ends mirrored (or wrapped, for a closed path).
        void GeneratePathMove()
        {
            object path = m_Arguments[TweenKeys.Path];
            Vector3[] points = path is Transform[] ? PositionsOf((Transform[])path) : (Vector3[])((Vector3[])path).Clone();
            if (points.Length == 1)
            {
                Debug.LogError(kOnePointPathMessage);
                RemoveTween(this);
            }
            Vector3 position = m_CachedTransform.position;
            int offset = 2;
            if (position != points[0])
                offset = m_Arguments.ReadBool(TweenKeys.MoveToPath, true) ? 3 : 2;
            Vector3[] slots = new Vector3[offset + points.Length];
            if (offset == 3)
            {
                slots[1] = position;
                Array.Copy(points, 0, slots, 2, points.Length);
            }
            else
            {
                Array.Copy(points, 0, slots, 1, points.Length);
            }
            int m = slots.Length;
            slots[0] = slots[1] + (slots[1] - slots[2]);
            slots[m - 1] = slots[m - 2] + (slots[m - 2] - slots[m - 3]);
            if (slots[1] == slots[m - 2])
            {
                Vector3[] closed = (Vector3[])slots.Clone();
                closed[0] = closed[m - 3];
                closed[m - 1] = closed[2];
                slots = (Vector3[])closed.Clone();
            }
            m_Vec3Slots = slots;
            m_PathSpline = new CatmullRomPath(m_Vec3Slots);
            if (m_Arguments.ContainsKey(TweenKeys.Speed))
                TakeDurationFromSpeed(MeasurePathLength(m_Vec3Slots));
        }

        void GenerateMoveBy()
        {
            m_Vec3Slots = new Vector3[5];
            m_Vec3Slots[0] = m_Vec3Slots[1] = m_Vec3Slots[3] = m_CachedTransform.position;
            m_Vec3Slots[4] = m_CachedTransform.eulerAngles;
            m_Vec3Slots[1] = WithAmount(m_Vec3Slots[0], (start, amount) => start + amount, Add);
            OrientTowardsEnd();
            TakeDurationFromSlots();
        }

        // Scale-to reads the scale argument, scale-by and scale-add the amount (or the axis
        // arguments), combined with the start scale.
        void GenerateScale(string key, Func<Vector3, Vector3, Vector3> whole, Func<float, float, float> perAxis)
        {
            m_Vec3Slots = new Vector3[3];
            m_Vec3Slots[0] = m_Vec3Slots[1] = m_CachedTransform.localScale;
            m_Vec3Slots[1] = key != null ? EndValue(key, m_Vec3Slots[1], other => other.localScale, perAxis) : WithAmount(m_Vec3Slots[1], whole, perAxis);
            TakeDurationFromSlots();
        }

        void WrapEndAngles()
        {
            m_Vec3Slots[1].x = WrapAngleLerp(m_Vec3Slots[0].x, m_Vec3Slots[1].x, 1.0f);
            m_Vec3Slots[1].y = WrapAngleLerp(m_Vec3Slots[0].y, m_Vec3Slots[1].y, 1.0f);
            m_Vec3Slots[1].z = WrapAngleLerp(m_Vec3Slots[0].z, m_Vec3Slots[1].z, 1.0f);
        }

        void GenerateRotateTo()
        {
            m_Vec3Slots = new Vector3[3];
            m_Vec3Slots[0] = m_Vec3Slots[1] = LocalOrWorldAngles();
            m_Vec3Slots[1] = EndValue(TweenKeys.Rotation, m_Vec3Slots[1], other => other.eulerAngles, Replace);
            WrapEndAngles();
            TakeDurationFromSlots();
        }

        // Rotate-add adds degrees, rotate-by whole turns (the amount scaled by 360).
        void GenerateRotateBy(int slots, float unit)
        {
            m_Vec3Slots = new Vector3[slots];
            m_Vec3Slots[0] = m_Vec3Slots[1] = m_Vec3Slots[3] = m_CachedTransform.eulerAngles;
            m_Vec3Slots[1] = WithAmount(m_Vec3Slots[1], (start, amount) => start + Vector3.Scale(amount, new Vector3(unit, unit, unit)),
                                        (value, given) => value + given * unit);
            TakeDurationFromSlots();
        }

        // Turns the object towards the look target to read the end angles, and back.
        void GenerateLook()
        {
            m_Vec3Slots = new Vector3[3];
            m_Vec3Slots[0] = LocalOrWorldAngles();
            if (m_Arguments.ContainsKey(TweenKeys.LookTarget))
            {
                TurnTowards(m_CachedTransform, m_Arguments);
            }
            else
            {
                Debug.LogError(kNoLookTargetMessage);
                RemoveTween(this);
            }
            m_Vec3Slots[1] = LocalOrWorldAngles();
            SetLocalOrWorldAngles(m_Vec3Slots[0]);
            m_Vec3Slots[1] = KeepOneAxis(m_Arguments, m_Vec3Slots[1], m_Vec3Slots[0]);
            WrapEndAngles();
            TakeDurationFromSlots();
        }

        // Looks at a transform or a point under the look-target key, with the table's up vector or
        // the default; any other value turns nothing.
        internal static void TurnTowards(Transform turning, TweenArguments table)
        {
            Vector3 up = table.ContainsKey(TweenKeys.Up) && table[TweenKeys.Up] is Vector3 ? (Vector3)table[TweenKeys.Up] : TweenDefaults.Up;
            object target = table[TweenKeys.LookTarget];
            if (target is Transform)
                turning.LookAt((Transform)target, up);
            else if (target is Vector3)
                turning.LookAt((Vector3)target, up);
        }

        // With an axis argument naming x, y or z, the turned angles keep only that axis; the others
        // come from the former angles. Any other text keeps the turned angles.
        internal static Vector3 KeepOneAxis(TweenArguments table, Vector3 turned, Vector3 former)
        {
            if (!table.ContainsKey(TweenKeys.Axis))
                return turned;
            switch ((string)table[TweenKeys.Axis])
            {
                case TweenKeys.X: return new Vector3(turned.x, former.y, former.z);
                case TweenKeys.Y: return new Vector3(former.x, turned.y, former.z);
                case TweenKeys.Z: return new Vector3(former.x, former.y, turned.z);
            }
            return turned;
        }

        // Shakes and punches: the start value in slot 0 (a punch of position or rotation moves
        // relatively and keeps zeros in 1 and 3 until the amplitude is read), the amplitude in
        // slot 1, and the start angles in the given slot. No speed.
        void GenerateShakeOrPunch(int slots, Vector3 start, int anglesSlot, bool punch)
        {
            m_Vec3Slots = new Vector3[slots];
            m_Vec3Slots[0] = start;
            if (anglesSlot >= 0)
                m_Vec3Slots[anglesSlot] = m_CachedTransform.eulerAngles;
            m_Vec3Slots[1] = WithAmount(Vector3.zero, (zero, amount) => amount, Replace);
        }

        // --- Apply steps -------------------------------------------------------------------

        void EaseSlots()
        {
            m_Vec3Slots[2].x = Ease(m_Vec3Slots[0].x, m_Vec3Slots[1].x);
            m_Vec3Slots[2].y = Ease(m_Vec3Slots[0].y, m_Vec3Slots[1].y);
            m_Vec3Slots[2].z = Ease(m_Vec3Slots[0].z, m_Vec3Slots[1].z);
        }

        void WritePosition(Vector3 position)
        {
            if (m_LocalSpace)
                m_CachedTransform.localPosition = position;
            else
                m_CachedTransform.position = position;
        }

        void WriteRotation(Vector3 angles)
        {
            if (m_LocalSpace)
                m_CachedTransform.localRotation = Quaternion.Euler(angles);
            else
                m_CachedTransform.rotation = Quaternion.Euler(angles);
        }

        // A physics-driven target is put back and its body asked to move to the new position.
        void HandOverMoveToBody()
        {
            m_PositionAfter = m_CachedTransform.position;
            if (!m_PhysicsDriven)
                return;
            m_CachedTransform.position = m_PositionBefore;
            GetComponent<Rigidbody>().MovePosition(m_PositionAfter);
        }

        void HandOverTurnToBody()
        {
            m_PositionAfter = m_CachedTransform.eulerAngles;
            if (!m_PhysicsDriven)
                return;
            m_CachedTransform.eulerAngles = m_PositionBefore;
            GetComponent<Rigidbody>().MoveRotation(Quaternion.Euler(m_PositionAfter));
        }

        // Only the increment since the previous step is applied, so other motion adds to it.
        void TranslateByIncrement()
        {
            m_CachedTransform.Translate(m_Vec3Slots[2] - m_Vec3Slots[3], m_MoveSpace);
            m_Vec3Slots[3] = m_Vec3Slots[2];
        }

        void RotateByIncrement()
        {
            m_CachedTransform.Rotate(m_Vec3Slots[2] - m_Vec3Slots[3], m_MoveSpace);
            m_Vec3Slots[3] = m_Vec3Slots[2];
        }

        // While a look target turns the object, a translation in its own space follows the
        // orientation it had at the start: the angles are set for the move and put back after.
        void WithStartAngles(int anglesSlot, Action move)
        {
            if (!m_Arguments.ContainsKey(TweenKeys.LookTarget))
            {
                move();
                return;
            }
            Vector3 turned = m_CachedTransform.eulerAngles;
            m_CachedTransform.eulerAngles = m_Vec3Slots[anglesSlot];
            move();
            m_CachedTransform.eulerAngles = turned;
        }

        void ApplyMoveAlongPath()
        {
            m_PositionBefore = m_CachedTransform.position;
            float t = m_EasingFunction(0.0f, 1.0f, m_Fraction);
            WritePosition(m_PathSpline.Evaluate(Mathf.Clamp(t, 0.0f, 1.0f)));
            if (m_Arguments.ContainsKey(TweenKeys.OrientToPath) && (bool)m_Arguments[TweenKeys.OrientToPath])
            {
                float lookAhead = m_Arguments.ReadFloat(TweenKeys.LookAhead, TweenDefaults.LookAhead);
                float t2 = m_EasingFunction(0.0f, 1.0f, Mathf.Min(1.0f, m_Fraction + lookAhead));
                m_Arguments[TweenKeys.LookTarget] = m_PathSpline.Evaluate(Mathf.Clamp(t2, 0.0f, 1.0f));
            }
            HandOverMoveToBody();
        }

        void ApplyMoveTo()
        {
            m_PositionBefore = m_CachedTransform.position;
            EaseSlots();
            WritePosition(m_Vec3Slots[2]);
            if (m_Fraction == 1.0f)
                WritePosition(m_Vec3Slots[1]);
            HandOverMoveToBody();
        }

        void ApplyMoveBy()
        {
            m_PositionBefore = m_CachedTransform.position;
            WithStartAngles(4, () =>
            {
                EaseSlots();
                TranslateByIncrement();
            });
            HandOverMoveToBody();
        }

        void ApplyScaleTo()
        {
            EaseSlots();
            m_CachedTransform.localScale = m_Vec3Slots[2];
            if (m_Fraction == 1.0f)
                m_CachedTransform.localScale = m_Vec3Slots[1];
        }

        void ApplyLookTo()
        {
            EaseSlots();
            WriteRotation(m_Vec3Slots[2]);
        }

        void ApplyRotateTo()
        {
            m_PositionBefore = m_CachedTransform.eulerAngles;
            EaseSlots();
            WriteRotation(m_Vec3Slots[2]);
            if (m_Fraction == 1.0f)
                WriteRotation(m_Vec3Slots[1]);
            HandOverTurnToBody();
        }

        void ApplyRotateBy()
        {
            m_PositionBefore = m_CachedTransform.eulerAngles;
            EaseSlots();
            RotateByIncrement();
            HandOverTurnToBody();
        }

        // The oscillation of a punch: an envelope halving every tenth of the pass times a sine of
        // period 0.3; zero at both ends.
        public static float PunchCurve(float amplitude, float t)
        {
            if (t == 0.0f || t == 1.0f)
                return 0.0f;
            float envelope = (float)Math.Pow(2.0, -10.0f * t);
            float wave = (float)Math.Sin((t * 6.2831855f) / 0.3f);
            return envelope * amplitude * wave;
        }

        // Slot 2 from the punch curve of each axis's amplitude; an axis of no amplitude keeps it.
        void PunchOffsets()
        {
            for (int c = 0; c < 3; ++c)
            {
                float a = m_Vec3Slots[1][c];
                if (a > 0.0f)
                    m_Vec3Slots[2][c] = PunchCurve(a, m_Fraction);
                else if (a < 0.0f)
                    m_Vec3Slots[2][c] = -PunchCurve(-a, m_Fraction);
            }
        }

        // Slot 2 from random offsets within the amplitude shrunk by what is left of the pass.
        void ShakeOffsets()
        {
            float left = 1.0f - m_Fraction;
            for (int c = 0; c < 3; ++c)
            {
                float a = m_Vec3Slots[1][c] * left;
                m_Vec3Slots[2][c] = VuzadEngine.Random.Range(-a, a);
            }
        }

        void ApplyShakePosition()
        {
            m_PositionBefore = m_CachedTransform.position;
            WithStartAngles(3, () =>
            {
                WritePosition(m_Vec3Slots[0]);
                ShakeOffsets();
                WritePosition(LocalOrWorldPosition() + m_Vec3Slots[2]);
            });
            HandOverMoveToBody();
        }

        void ApplyShakeScale()
        {
            m_CachedTransform.localScale = m_Vec3Slots[0];
            ShakeOffsets();
            m_CachedTransform.localScale = m_CachedTransform.localScale + m_Vec3Slots[2];
        }

        void ApplyShakeRotation()
        {
            m_PositionBefore = m_CachedTransform.eulerAngles;
            m_CachedTransform.eulerAngles = m_Vec3Slots[0];
            ShakeOffsets();
            m_CachedTransform.Rotate(m_Vec3Slots[2], m_MoveSpace);
            HandOverTurnToBody();
        }

        void ApplyPunchPosition()
        {
            m_PositionBefore = m_CachedTransform.position;
            WithStartAngles(4, () =>
            {
                PunchOffsets();
                TranslateByIncrement();
            });
            HandOverMoveToBody();
        }

        void ApplyPunchRotation()
        {
            m_PositionBefore = m_CachedTransform.eulerAngles;
            PunchOffsets();
            RotateByIncrement();
            HandOverTurnToBody();
        }

        void ApplyPunchScale()
        {
            PunchOffsets();
            m_CachedTransform.localScale = m_Vec3Slots[0] + m_Vec3Slots[2];
        }

        // After the frame's apply step, a moving, shaking or punching tween with a look target
        // turns its object towards it.
        void LateUpdate()
        {
            if (m_Running && m_Arguments.ContainsKey(TweenKeys.LookTarget) &&
                (m_KindName == TweenKind.Move || m_KindName == TweenKind.Shake || m_KindName == TweenKind.Punch))
                FollowLook(gameObject, m_Arguments);
        }
    }
}

using VuzadEngine;

namespace VuzadSamples
{
    // One smoothing step towards a goal, for callers that follow something every frame of their
    // own: no tween record is made. The smoothing velocity starts at zero on every call, so a
    // follow never overshoots. The look follow is also what a running tween with a look target
    // calls from its late hook.
    public partial class HashtableTweenEngine
    {
        internal const string kFollowNoAudioSourceMessage = "An audio follow needs an audio source on its object or in its arguments.";
        internal const string kFollowNoLookTargetMessage = "A look follow needs a look target.";

        public static float FollowFloat(float current, float target, float speed)
        {
            return current + (target - current) * speed * Time.deltaTime;
        }

        public static Vector2 FollowVector2(Vector2 current, Vector2 target, float speed)
        {
            return new Vector2(FollowFloat(current.x, target.x, speed), FollowFloat(current.y, target.y, speed));
        }

        public static Vector3 FollowVector3(Vector3 current, Vector3 target, float speed)
        {
            return new Vector3(FollowFloat(current.x, target.x, speed), FollowFloat(current.y, target.y, speed), FollowFloat(current.z, target.z, speed));
        }

        public static Rect FollowRect(Rect current, Rect target, float speed)
        {
            return new Rect(FollowFloat(current.x, target.x, speed), FollowFloat(current.y, target.y, speed),
                            FollowFloat(current.width, target.width, speed), FollowFloat(current.height, target.height, speed));
        }

        // The duration's share of an update, else one update's time.
        static float SmoothingTime(TweenArguments table)
        {
            return table.ContainsKey(TweenKeys.Duration) ? (float)table[TweenKeys.Duration] * TweenDefaults.UpdateFraction : TweenDefaults.UpdateTime;
        }

        static float LookSmoothingTime(TweenArguments table)
        {
            if (table.ContainsKey(TweenKeys.LookTime))
                return (float)table[TweenKeys.LookTime] * TweenDefaults.UpdateFraction;
            if (table.ContainsKey(TweenKeys.Duration))
                return (float)table[TweenKeys.Duration] * 0.15f * TweenDefaults.UpdateFraction;
            return TweenDefaults.UpdateTime;
        }

        static Vector3 SmoothEach(Vector3 current, Vector3 goal, float time, bool angles)
        {
            Vector3 velocity = Vector3.zero;
            Vector3 result;
            if (angles)
            {
                result.x = Mathf.SmoothDampAngle(current.x, goal.x, ref velocity.x, time);
                result.y = Mathf.SmoothDampAngle(current.y, goal.y, ref velocity.y, time);
                result.z = Mathf.SmoothDampAngle(current.z, goal.z, ref velocity.z, time);
            }
            else
            {
                result.x = Mathf.SmoothDamp(current.x, goal.x, ref velocity.x, time);
                result.y = Mathf.SmoothDamp(current.y, goal.y, ref velocity.y, time);
                result.z = Mathf.SmoothDamp(current.z, goal.z, ref velocity.z, time);
            }
            return result;
        }

        // The goal from a vector argument (a transform gives its own value), else the per-axis
        // arguments replacing the current value's components.
        static Vector3 FollowGoal(TweenArguments table, string key, Vector3 current, System.Func<Transform, Vector3> ofTransform, bool perAxis)
        {
            if (table.ContainsKey(key))
            {
                object given = table[key];
                if (given is Transform)
                    return ofTransform((Transform)given);
                if (given is Vector3)
                    return (Vector3)given;
                return current;
            }
            if (!perAxis)
                return Vector3.zero;
            current.x = table.ReadFloat(TweenKeys.X, current.x);
            current.y = table.ReadFloat(TweenKeys.Y, current.y);
            current.z = table.ReadFloat(TweenKeys.Z, current.z);
            return current;
        }

        public static void FollowColour(GameObject target, Color colour, float time) { FollowColour(target, TweenArguments.BuildArguments(TweenKeys.Colour, colour, TweenKeys.Duration, time)); }

        // Children first, depth first, then the object's own renderer material or light.
        public static void FollowColour(GameObject target, TweenArguments table)
        {
            TweenArguments.CleanArguments(table);
            if (!(table.ContainsKey(TweenKeys.IncludeChildren) && !(bool)table[TweenKeys.IncludeChildren]))
                foreach (Transform child in target.transform)
                    FollowColour(child.gameObject, table);
            float time = SmoothingTime(table);
            Renderer renderer;
            Light light;
            Color current = ShownColour(target, out renderer, out light);
            Color goal = GivenColour(table, current);
            Vector4 velocity = Vector4.zero;
            Color result;
            result.r = Mathf.SmoothDamp(current.r, goal.r, ref velocity.x, time);
            result.g = Mathf.SmoothDamp(current.g, goal.g, ref velocity.y, time);
            result.b = Mathf.SmoothDamp(current.b, goal.b, ref velocity.z, time);
            result.a = Mathf.SmoothDamp(current.a, goal.a, ref velocity.w, time);
            ShowColour(renderer, light, result);
        }

        public static void FollowFade(GameObject target, float alpha, float time) { FollowFade(target, TweenArguments.BuildArguments(TweenKeys.Alpha, alpha, TweenKeys.Duration, time)); }

        public static void FollowFade(GameObject target, TweenArguments table)
        {
            table[TweenKeys.A] = table[TweenKeys.Alpha];
            FollowColour(target, table);
        }

        public static void FollowAudio(GameObject target, float volume, float pitch, float time)
        {
            FollowAudio(target, TweenArguments.BuildArguments(TweenKeys.Volume, volume, TweenKeys.Pitch, pitch, TweenKeys.Duration, time));
        }

        public static void FollowAudio(GameObject target, TweenArguments table)
        {
            TweenArguments.CleanArguments(table);
            float time = SmoothingTime(table);
            AudioSource source = table.ContainsKey(TweenKeys.AudioSource) ? (AudioSource)table[TweenKeys.AudioSource] : target.GetComponent<AudioSource>();
            if (source == null)
            {
                Debug.LogError(kFollowNoAudioSourceMessage);
                return;
            }
            Vector2 current = new Vector2(source.volume, source.pitch);
            Vector2 goal = new Vector2(table.ReadFloat(TweenKeys.Volume, current.x), table.ReadFloat(TweenKeys.Pitch, current.y));
            Vector2 velocity = Vector2.zero;
            float volume = Mathf.SmoothDampAngle(current.x, goal.x, ref velocity.x, time);
            float pitch = Mathf.SmoothDampAngle(current.y, goal.y, ref velocity.y, time);
            source.volume = volume;
            source.pitch = pitch;
        }

        public static void FollowRotation(GameObject target, Vector3 rotation, float time) { FollowRotation(target, TweenArguments.BuildArguments(TweenKeys.Rotation, rotation, TweenKeys.Duration, time)); }

        public static void FollowRotation(GameObject target, TweenArguments table)
        {
            TweenArguments.CleanArguments(table);
            Transform turning = target.transform;
            Vector3 remembered = turning.eulerAngles;
            float time = SmoothingTime(table);
            bool local = table.ReadBool(TweenKeys.IsLocal, TweenDefaults.IsLocal);
            Vector3 current = kAnglesState.read(turning, local);
            kAnglesState.write(turning, local, SmoothEach(current, FollowGoal(table, TweenKeys.Rotation, current, other => other.eulerAngles, false), time, true));
            HandFollowToBody(target, kAnglesState, remembered, (body, turned) => body.MoveRotation(Quaternion.Euler(turned)));
        }

        // An object with a rigid body is put back where it was, in world space, and its body asked
        // to take the new state instead.
        static void HandFollowToBody(GameObject target, StateAccess state, Vector3 remembered, System.Action<Rigidbody, Vector3> request)
        {
            Rigidbody body = target.GetComponent<Rigidbody>();
            if (body == null)
                return;
            Transform moved = target.transform;
            Vector3 now = state.read(moved, false);
            state.write(moved, false, remembered);
            request(body, now);
        }

        public static void FollowScale(GameObject target, Vector3 scale, float time) { FollowScale(target, TweenArguments.BuildArguments(TweenKeys.Scale, scale, TweenKeys.Duration, time)); }

        public static void FollowScale(GameObject target, TweenArguments table)
        {
            TweenArguments.CleanArguments(table);
            Transform scaling = target.transform;
            Vector3 current = scaling.localScale;
            scaling.localScale = SmoothEach(current, FollowGoal(table, TweenKeys.Scale, current, other => other.localScale, true), SmoothingTime(table), false);
        }

        public static void FollowPosition(GameObject target, Vector3 position, float time) { FollowPosition(target, TweenArguments.BuildArguments(TweenKeys.Position, position, TweenKeys.Duration, time)); }

        // Turns towards a look target first (when the table has one), then moves; a body moves
        // through the physics engine instead of the transform.
        public static void FollowPosition(GameObject target, TweenArguments table)
        {
            TweenArguments.CleanArguments(table);
            Transform moving = target.transform;
            Vector3 remembered = moving.position;
            float time = SmoothingTime(table);
            bool local = table.ReadBool(TweenKeys.IsLocal, TweenDefaults.IsLocal);
            Vector3 current = kPositionState.read(moving, local);
            Vector3 result = SmoothEach(current, FollowGoal(table, TweenKeys.Position, current, other => other.position, true), time, false);
            if (table.ContainsKey(TweenKeys.OrientToPath) && (bool)table[TweenKeys.OrientToPath])
                table[TweenKeys.LookTarget] = result;
            if (table.ContainsKey(TweenKeys.LookTarget))
                FollowLook(target, table);
            kPositionState.write(moving, local, result);
            HandFollowToBody(target, kPositionState, remembered, (body, position) => body.MovePosition(position));
        }

        public static void FollowLook(GameObject target, Vector3 lookTarget, float time) { FollowLook(target, TweenArguments.BuildArguments(TweenKeys.LookTarget, lookTarget, TweenKeys.Duration, time)); }

        // Reads the angles that face the look target, puts the object back and takes one smoothing
        // step towards them; an axis argument keeps the turn to that axis.
        public static void FollowLook(GameObject target, TweenArguments table)
        {
            TweenArguments.CleanArguments(table);
            float time = LookSmoothingTime(table);
            Transform turning = target.transform;
            Vector3 current = turning.eulerAngles;
            if (!table.ContainsKey(TweenKeys.LookTarget))
            {
                Debug.LogError(kFollowNoLookTargetMessage);
                return;
            }
            TurnTowards(turning, table);
            Vector3 goal = turning.eulerAngles;
            turning.eulerAngles = current;
            turning.eulerAngles = SmoothEach(current, goal, time, true);
            if (table.ContainsKey(TweenKeys.Axis))
                turning.eulerAngles = KeepOneAxis(table, turning.eulerAngles, current);
        }
    }
}

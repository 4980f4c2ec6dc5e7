using System.Collections;
using VuzadEngine;

namespace VuzadSamples
{
    // The operations that start tweens. Each table form cleans the caller's table, fills in what
    // its family decides (kind, method, default easing, the start values of the From forms) and
    // launches it; each positional form builds the table from its parameters, the duration (or the
    // delay of a clip play) last.
    public partial class HashtableTweenEngine
    {
        internal const string kValueArgumentsMessage = "A value tween needs an update callback, a start value and an end value.";
        internal const string kValueTypeMessage = "A value tween runs over a float, Vector2, Vector3, Rect or Color only.";
        internal const string kNoFromAudioSourceMessage = "An audio tween from given levels needs an audio source on its object or in its arguments.";
        internal const string kOddHashMessage = "A tween hash needs key/value pairs: the array has an odd number of entries.";

        static TweenArguments Prepared(TweenArguments table, string kind, string method)
        {
            table[TweenKeys.Kind] = kind;
            if (method != null)
                table[TweenKeys.Method] = method;
            return table;
        }

        static void LinearUnlessGiven(TweenArguments table)
        {
            if (!table.ContainsKey(TweenKeys.Easing))
                table[TweenKeys.Easing] = EasingKind.Linear;
        }

        static void Launch(GameObject target, Hashtable caller, string kind, string method)
        {
            LaunchTween(target, Prepared(TweenArguments.CleanArguments(caller), kind, method));
        }

        // A table of alternating keys and values; none, with an error, for an odd-length array.
        public static TweenArguments Hash(params object[] pairs)
        {
            if (pairs.Length % 2 != 0)
            {
                Debug.LogError(kOddHashMessage);
                return null;
            }
            TweenArguments table = new TweenArguments(pairs.Length / 2);
            for (int i = 0; i < pairs.Length - 1; i += 2)
                table[pairs[i]] = pairs[i + 1];
            return table;
        }

        // The entries of the plug-ins' tween starters: a move and a rotation by the table's amounts.
        public static void TweenEntryA(GameObject target, Hashtable table) { MoveBy(target, table); }
        public static void TweenEntryB(GameObject target, Hashtable table) { RotateBy(target, table); }

        // A move of nothing that ends at once.
        public static void StartNullMove(GameObject target)
        {
            MoveBy(target, Vector3.zero, 0.0f);
        }

        // Operations kept for callers of older versions: each only warns.
        public static void StartNullScale(GameObject target) { Debug.LogWarning(kInertMessage); }
        public static void StartNullRotate(GameObject target) { Debug.LogWarning(kInertMessage); }
        public static void StartNullLook(GameObject target) { Debug.LogWarning(kInertMessage); }
        public static void StartNullColour(GameObject target) { Debug.LogWarning(kInertMessage); }

        public static void ValueTo(GameObject target, Hashtable caller)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            if (!table.ContainsKey(TweenKeys.OnUpdate) || !table.ContainsKey(TweenKeys.From) || !table.ContainsKey(TweenKeys.To))
            {
                Debug.LogError(kValueArgumentsMessage);
                return;
            }
            table[TweenKeys.Kind] = TweenKind.Value;
            object from = table[TweenKeys.From];
            if (from is Vector2)
                table[TweenKeys.Method] = TweenMethod.Vector2;
            else if (from is Vector3)
                table[TweenKeys.Method] = TweenMethod.Vector3;
            else if (from is Rect)
                table[TweenKeys.Method] = TweenMethod.Rect;
            else if (from is float)
                table[TweenKeys.Method] = TweenMethod.Float;
            else if (from is Color)
                table[TweenKeys.Method] = TweenMethod.Colour;
            else
            {
                Debug.LogError(kValueTypeMessage);
                return;
            }
            LinearUnlessGiven(table);
            LaunchTween(target, table);
        }

        public static void FadeFrom(GameObject target, float alpha, float time) { FadeFrom(target, TweenArguments.BuildArguments(TweenKeys.Alpha, alpha, TweenKeys.Duration, time)); }
        public static void FadeFrom(GameObject target, Hashtable table) { ColourFrom(target, table); }
        public static void FadeTo(GameObject target, float alpha, float time) { FadeTo(target, TweenArguments.BuildArguments(TweenKeys.Alpha, alpha, TweenKeys.Duration, time)); }
        public static void FadeTo(GameObject target, Hashtable table) { ColourTo(target, table); }

        // The same entry on a marked copy of the table for every child, unless children are
        // excluded: the copies reach every descendant.
        static TweenArguments ColourForChildren(GameObject target, Hashtable caller, System.Action<GameObject, Hashtable> entry)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            if (table.ReadBool(TweenKeys.IncludeChildren, true))
            {
                foreach (Transform child in target.transform)
                {
                    TweenArguments copy = TweenArguments.CleanArguments(table);
                    copy[TweenKeys.IsChild] = true;
                    entry(child.gameObject, copy);
                }
            }
            LinearUnlessGiven(table);
            return table;
        }

        // The main colour of the object's renderer material, else its light's colour, else clear
        // black; the renderer or light it came from.
        static Color ShownColour(GameObject target, out Renderer renderer, out Light light)
        {
            renderer = target.GetComponent<Renderer>();
            light = renderer ? null : target.GetComponent<Light>();
            return renderer ? renderer.material.color : light ? light.color : new Color(0, 0, 0, 0);
        }

        static void ShowColour(Renderer renderer, Light light, Color colour)
        {
            if (renderer)
                renderer.material.color = colour;
            else if (light)
                light.color = colour;
        }

        // The whole colour argument, else the colour with each given channel replaced.
        static Color GivenColour(TweenArguments table, Color colour)
        {
            if (table.ContainsKey(TweenKeys.Colour))
                return (Color)table[TweenKeys.Colour];
            colour.r = table.ReadFloat(TweenKeys.R, colour.r);
            colour.g = table.ReadFloat(TweenKeys.G, colour.g);
            colour.b = table.ReadFloat(TweenKeys.B, colour.b);
            colour.a = table.ReadFloat(TweenKeys.A, colour.a);
            return colour;
        }

        public static void ColourTo(GameObject target, Color colour, float time) { ColourTo(target, TweenArguments.BuildArguments(TweenKeys.Colour, colour, TweenKeys.Duration, time)); }

        public static void ColourTo(GameObject target, Hashtable caller)
        {
            LaunchTween(target, Prepared(ColourForChildren(target, caller, ColourTo), TweenKind.Colour, TweenMethod.To));
        }

        public static void ColourFrom(GameObject target, Color colour, float time) { ColourFrom(target, TweenArguments.BuildArguments(TweenKeys.Colour, colour, TweenKeys.Duration, time)); }

        // Shows the given colour at once and tweens back to the one the object had.
        public static void ColourFrom(GameObject target, Hashtable caller)
        {
            TweenArguments table = ColourForChildren(target, caller, ColourFrom);
            Renderer renderer;
            Light light;
            Color former = ShownColour(target, out renderer, out light);
            Color shown = GivenColour(table, former);
            string alphaKey = table.ContainsKey(TweenKeys.Amount) ? TweenKeys.Amount : table.ContainsKey(TweenKeys.Alpha) ? TweenKeys.Alpha : null;
            if (alphaKey != null)
            {
                shown.a = (float)table[alphaKey];
                table.Remove(alphaKey);
            }
            ShowColour(renderer, light, shown);
            table[TweenKeys.Colour] = former;
            LaunchTween(target, Prepared(table, TweenKind.Colour, TweenMethod.To));
        }

        public static void AudioFrom(GameObject target, float volume, float pitch, float time)
        {
            AudioFrom(target, TweenArguments.BuildArguments(TweenKeys.Volume, volume, TweenKeys.Pitch, pitch, TweenKeys.Duration, time));
        }

        // Sets the given levels at once and tweens back to the source's own.
        public static void AudioFrom(GameObject target, Hashtable caller)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            AudioSource source = table.ContainsKey(TweenKeys.AudioSource) ? (AudioSource)table[TweenKeys.AudioSource] : target.GetComponent<AudioSource>();
            if (source == null)
            {
                Debug.LogError(kNoFromAudioSourceMessage);
                return;
            }
            float formerVolume = source.volume, formerPitch = source.pitch;
            source.volume = table.ReadFloat(TweenKeys.Volume, formerVolume);
            source.pitch = table.ReadFloat(TweenKeys.Pitch, formerPitch);
            table[TweenKeys.Volume] = formerVolume;
            table[TweenKeys.Pitch] = formerPitch;
            LinearUnlessGiven(table);
            LaunchTween(target, Prepared(table, TweenKind.Audio, TweenMethod.To));
        }

        public static void AudioTo(GameObject target, float volume, float pitch, float time)
        {
            AudioTo(target, TweenArguments.BuildArguments(TweenKeys.Volume, volume, TweenKeys.Pitch, pitch, TweenKeys.Duration, time));
        }

        public static void AudioTo(GameObject target, Hashtable caller)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            LinearUnlessGiven(table);
            LaunchTween(target, Prepared(table, TweenKind.Audio, TweenMethod.To));
        }

        public static void PlayClip(GameObject target, AudioClip clip, float delay) { PlayClip(target, TweenArguments.BuildArguments(TweenKeys.AudioClip, clip, TweenKeys.Delay, delay)); }
        public static void PlayClip(GameObject target, Hashtable caller) { Launch(target, caller, TweenKind.ClipPlay, null); }

        public static void LookFrom(GameObject target, Vector3 lookTarget, float time) { LookFrom(target, TweenArguments.BuildArguments(TweenKeys.LookTarget, lookTarget, TweenKeys.Duration, time)); }

        // Turns to the look target at once and rotates back to the former angles.
        public static void LookFrom(GameObject target, Hashtable caller)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            Transform turning = target.transform;
            Vector3 former = turning.eulerAngles;
            if (table[TweenKeys.LookTarget] == null)
            {
                Debug.LogError(kNoLookTargetMessage);
                return;
            }
            TurnTowards(turning, table);
            if (table.ContainsKey(TweenKeys.Axis))
                turning.eulerAngles = KeepOneAxis(table, turning.eulerAngles, former);
            table[TweenKeys.Rotation] = former;
            LaunchTween(target, Prepared(table, TweenKind.Rotate, TweenMethod.To));
        }

        public static void LookTo(GameObject target, Vector3 lookTarget, float time) { LookTo(target, TweenArguments.BuildArguments(TweenKeys.LookTarget, lookTarget, TweenKeys.Duration, time)); }

        public static void LookTo(GameObject target, Hashtable caller)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            Transform other = table.ContainsKey(TweenKeys.LookTarget) ? table[TweenKeys.LookTarget] as Transform : null;
            if (other != null)
            {
                table[TweenKeys.Position] = other.position;
                table[TweenKeys.Rotation] = other.eulerAngles;
            }
            LaunchTween(target, Prepared(table, TweenKind.Look, TweenMethod.To));
        }

        // A transform under the value key stands for its whole state: world position, world
        // angles and local scale.
        static void ToWithTransformRule(GameObject target, Hashtable caller, string key, string kind)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            Transform other = table.ContainsKey(key) ? table[key] as Transform : null;
            if (other != null)
            {
                table[TweenKeys.Position] = other.position;
                table[TweenKeys.Rotation] = other.eulerAngles;
                table[TweenKeys.Scale] = other.localScale;
            }
            LaunchTween(target, Prepared(table, kind, TweenMethod.To));
        }

        // One state of the object for the From forms: read, the value a transform gives, and set.
        struct StateAccess
        {
            public System.Func<Transform, bool, Vector3> read;
            public System.Func<Transform, Vector3> ofOther;
            public System.Action<Transform, bool, Vector3> write;
        }

        static readonly StateAccess kPositionState = new StateAccess
        {
            read = (t, local) => local ? t.localPosition : t.position,
            ofOther = other => other.position,
            write = (t, local, v) => { if (local) t.localPosition = v; else t.position = v; },
        };

        static readonly StateAccess kAnglesState = new StateAccess
        {
            read = (t, local) => local ? t.localEulerAngles : t.eulerAngles,
            ofOther = other => other.eulerAngles,
            write = (t, local, v) => { if (local) t.localEulerAngles = v; else t.eulerAngles = v; },
        };

        static readonly StateAccess kScaleState = new StateAccess
        {
            read = (t, local) => t.localScale,
            ofOther = other => other.localScale,
            write = (t, local, v) => t.localScale = v,
        };

        // Sets the given state at once and tweens back to the one the object had.
        static void FromRule(GameObject target, Hashtable caller, string key, string kind, StateAccess state)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            bool local = table.ReadBool(TweenKeys.IsLocal, TweenDefaults.IsLocal);
            Transform moving = target.transform;
            Vector3 former = state.read(moving, local);
            Vector3 end = former;
            if (table.ContainsKey(key))
            {
                object given = table[key];
                if (given is Transform)
                    end = state.ofOther((Transform)given);
                else if (given is Vector3)
                    end = (Vector3)given;
            }
            else
            {
                end.x = table.ReadFloat(TweenKeys.X, end.x);
                end.y = table.ReadFloat(TweenKeys.Y, end.y);
                end.z = table.ReadFloat(TweenKeys.Z, end.z);
            }
            state.write(moving, local, end);
            table[key] = former;
            LaunchTween(target, Prepared(table, kind, TweenMethod.To));
        }

        // A path is followed back to where the object stands: its position is appended unless the
        // path already ends there, and the object starts on the first point.
        static void MoveFromPath(GameObject target, TweenArguments table)
        {
            bool local = table.ReadBool(TweenKeys.IsLocal, TweenDefaults.IsLocal);
            object path = table[TweenKeys.Path];
            Vector3[] points = path is Transform[] ? PositionsOf((Transform[])path) : (Vector3[])((Vector3[])path).Clone();
            Transform moving = target.transform;
            if (points[points.Length - 1] != moving.position)
            {
                Vector3[] longer = new Vector3[points.Length + 1];
                System.Array.Copy(points, longer, points.Length);
                longer[points.Length] = kPositionState.read(moving, local);
                points = longer;
            }
            kPositionState.write(moving, local, points[0]);
            table[TweenKeys.Path] = points;
            LaunchTween(target, Prepared(table, TweenKind.Move, TweenMethod.To));
        }

        public static void MoveTo(GameObject target, Vector3 position, float time) { MoveTo(target, TweenArguments.BuildArguments(TweenKeys.Position, position, TweenKeys.Duration, time)); }
        public static void MoveTo(GameObject target, Hashtable table) { ToWithTransformRule(target, table, TweenKeys.Position, TweenKind.Move); }
        public static void MoveFrom(GameObject target, Vector3 position, float time) { MoveFrom(target, TweenArguments.BuildArguments(TweenKeys.Position, position, TweenKeys.Duration, time)); }

        public static void MoveFrom(GameObject target, Hashtable caller)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            if (table.ContainsKey(TweenKeys.Path))
                MoveFromPath(target, table);
            else
                FromRule(target, caller, TweenKeys.Position, TweenKind.Move, kPositionState);
        }

        public static void MoveAdd(GameObject target, Vector3 amount, float time) { MoveAdd(target, AmountTable(amount, time)); }
        public static void MoveAdd(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Move, TweenMethod.Add); }
        public static void MoveBy(GameObject target, Vector3 amount, float time) { MoveBy(target, AmountTable(amount, time)); }
        public static void MoveBy(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Move, TweenMethod.By); }

        public static void ScaleTo(GameObject target, Vector3 scale, float time) { ScaleTo(target, TweenArguments.BuildArguments(TweenKeys.Scale, scale, TweenKeys.Duration, time)); }
        public static void ScaleTo(GameObject target, Hashtable table) { ToWithTransformRule(target, table, TweenKeys.Scale, TweenKind.Scale); }
        public static void ScaleFrom(GameObject target, Vector3 scale, float time) { ScaleFrom(target, TweenArguments.BuildArguments(TweenKeys.Scale, scale, TweenKeys.Duration, time)); }
        public static void ScaleFrom(GameObject target, Hashtable table) { FromRule(target, table, TweenKeys.Scale, TweenKind.Scale, kScaleState); }
        public static void ScaleAdd(GameObject target, Vector3 amount, float time) { ScaleAdd(target, AmountTable(amount, time)); }
        public static void ScaleAdd(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Scale, TweenMethod.Add); }
        public static void ScaleBy(GameObject target, Vector3 amount, float time) { ScaleBy(target, AmountTable(amount, time)); }
        public static void ScaleBy(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Scale, TweenMethod.By); }

        public static void RotateTo(GameObject target, Vector3 rotation, float time) { RotateTo(target, TweenArguments.BuildArguments(TweenKeys.Rotation, rotation, TweenKeys.Duration, time)); }
        public static void RotateTo(GameObject target, Hashtable table) { ToWithTransformRule(target, table, TweenKeys.Rotation, TweenKind.Rotate); }
        public static void RotateFrom(GameObject target, Vector3 rotation, float time) { RotateFrom(target, TweenArguments.BuildArguments(TweenKeys.Rotation, rotation, TweenKeys.Duration, time)); }
        public static void RotateFrom(GameObject target, Hashtable table) { FromRule(target, table, TweenKeys.Rotation, TweenKind.Rotate, kAnglesState); }
        public static void RotateAdd(GameObject target, Vector3 amount, float time) { RotateAdd(target, AmountTable(amount, time)); }
        public static void RotateAdd(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Rotate, TweenMethod.Add); }
        public static void RotateBy(GameObject target, Vector3 amount, float time) { RotateBy(target, AmountTable(amount, time)); }
        public static void RotateBy(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Rotate, TweenMethod.By); }

        public static void ShakePosition(GameObject target, Vector3 amount, float time) { ShakePosition(target, AmountTable(amount, time)); }
        public static void ShakePosition(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Shake, TweenMethod.Position); }
        public static void ShakeScale(GameObject target, Vector3 amount, float time) { ShakeScale(target, AmountTable(amount, time)); }
        public static void ShakeScale(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Shake, TweenMethod.Scale); }
        public static void ShakeRotation(GameObject target, Vector3 amount, float time) { ShakeRotation(target, AmountTable(amount, time)); }
        public static void ShakeRotation(GameObject target, Hashtable table) { Launch(target, table, TweenKind.Shake, TweenMethod.Rotation); }

        public static void PunchPosition(GameObject target, Vector3 amount, float time) { PunchPosition(target, AmountTable(amount, time)); }
        public static void PunchPosition(GameObject target, Hashtable table) { Punch(target, table, TweenMethod.Position); }
        public static void PunchRotation(GameObject target, Vector3 amount, float time) { PunchRotation(target, AmountTable(amount, time)); }
        public static void PunchRotation(GameObject target, Hashtable table) { Punch(target, table, TweenMethod.Rotation); }
        public static void PunchScale(GameObject target, Vector3 amount, float time) { PunchScale(target, AmountTable(amount, time)); }
        public static void PunchScale(GameObject target, Hashtable table) { Punch(target, table, TweenMethod.Scale); }

        // Punches always run with the punch easing, whatever the caller gave.
        static void Punch(GameObject target, Hashtable caller, string method)
        {
            TweenArguments table = TweenArguments.CleanArguments(caller);
            table[TweenKeys.Easing] = EasingKind.Punch;
            LaunchTween(target, Prepared(table, TweenKind.Punch, method));
        }

        static TweenArguments AmountTable(Vector3 amount, float time)
        {
            return TweenArguments.BuildArguments(TweenKeys.Amount, amount, TweenKeys.Duration, time);
        }
    }
}

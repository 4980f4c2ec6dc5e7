namespace VuzadSamples
{
    // The one table of the tween engine's texts: argument keys, kinds and methods. Keys are lower
    // case because every entry point lower-cases the caller's keys before use. Some texts are
    // shared on purpose: the colour kind and method are the colour key, the scale kind and method
    // the scale key, the position and rotation methods their keys, the "to" method the end-value
    // key, and the axis argument names one of the x, y and z keys.
    public static class TweenKeys
    {
        public const string Id = "id";
        public const string Target = "target";
        public const string Kind = "kind";
        public const string Method = "method";
        public const string Name = "name";
        public const string Duration = "duration";
        public const string Delay = "delay";
        public const string Speed = "speed";
        public const string Easing = "easing";
        public const string Loop = "loop";
        public const string ColourProperty = "colourproperty";
        public const string Space = "space";
        public const string IsLocal = "local";
        public const string RealTime = "realtime";
        public const string OnStart = "onstart";
        public const string OnUpdate = "onupdate";
        public const string OnComplete = "oncomplete";
        // Appended to a callback key: the key of the callback's parameter.
        public const string ParamsSuffix = "args";
        public const string From = "from";
        public const string To = "to";
        public const string Amount = "amount";
        public const string X = "x";
        public const string Y = "y";
        public const string Z = "z";
        public const string Position = "position";
        public const string Rotation = "rotation";
        public const string Scale = "scale";
        public const string LookTarget = "lookat";
        public const string Up = "up";
        public const string Axis = "axis";
        public const string Path = "path";
        public const string MoveToPath = "jointopath";
        public const string OrientToPath = "facealongpath";
        public const string LookAhead = "lookahead";
        public const string LookTime = "lookduration";
        public const string Colour = "colour";
        public const string R = "r";
        public const string G = "g";
        public const string B = "b";
        public const string A = "a";
        public const string Alpha = "alpha";
        public const string IncludeChildren = "children";
        public const string IsChild = "childcopy";
        public const string AudioSource = "source";
        public const string Volume = "volume";
        public const string Pitch = "pitch";
        public const string AudioClip = "clip";

        // The key of a callback's receiver: the callback key followed by the target key.
        public static string CallbackTarget(string callbackKey)
        {
            return callbackKey + Target;
        }

        // The key of a callback's parameter: the callback key followed by the parameter suffix.
        public static string CallbackParams(string callbackKey)
        {
            return callbackKey + ParamsSuffix;
        }
    }

    // The values of the kind argument.
    public static class TweenKind
    {
        public const string Value = "value";
        public const string Colour = TweenKeys.Colour;
        public const string Audio = "audio";
        public const string ClipPlay = "playclip";
        public const string Look = "look";
        public const string Move = "move";
        public const string Scale = TweenKeys.Scale;
        public const string Rotate = "rotate";
        public const string Shake = "shake";
        public const string Punch = "punch";
    }

    // The values of the method argument.
    public static class TweenMethod
    {
        public const string To = TweenKeys.To;
        public const string By = "by";
        public const string Add = "add";
        public const string Float = "float";
        public const string Vector2 = "vector2";
        public const string Vector3 = "vector3";
        public const string Colour = TweenKeys.Colour;
        public const string Rect = "rect";
        public const string Position = TweenKeys.Position;
        public const string Rotation = TweenKeys.Rotation;
        public const string Scale = TweenKeys.Scale;
    }
}

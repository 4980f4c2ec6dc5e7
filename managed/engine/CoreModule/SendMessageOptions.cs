namespace VuzadEngine
{
    // Whether a message sent by name must find a receiving method.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }
}

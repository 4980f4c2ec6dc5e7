namespace VuzadEngine.EventSystems
{
    // Every handler interface of a UI event kind derives from this marker.
    public interface IEventSystemHandler
    {
    }

    // The base of the records handed to event handlers; pointer and navigation data derive from it.
    public class BaseEventData
    {
    }
}

namespace VuzadEngine.EventSystems
{
    // The event function of each of the 17 handler kinds, in dispatch-table order. Pointer and axis
    // kinds check the record's type first: a record of another type raises the argument error, which
    // the per-handler guard of Execute logs.
    public static partial class ExecuteEvents
    {
        static readonly EventFunction<IPointerEnterHandler> s_PointerEnterHandler = Execute;
        static readonly EventFunction<IPointerExitHandler> s_PointerExitHandler = Execute;
        static readonly EventFunction<IPointerDownHandler> s_PointerDownHandler = Execute;
        static readonly EventFunction<IPointerUpHandler> s_PointerUpHandler = Execute;
        static readonly EventFunction<IPointerClickHandler> s_PointerClickHandler = Execute;
        static readonly EventFunction<IInitializePotentialDragHandler> s_InitializePotentialDrag = Execute;
        static readonly EventFunction<IBeginDragHandler> s_BeginDragHandler = Execute;
        static readonly EventFunction<IDragHandler> s_DragHandler = Execute;
        static readonly EventFunction<IEndDragHandler> s_EndDragHandler = Execute;
        static readonly EventFunction<IDropHandler> s_DropHandler = Execute;
        static readonly EventFunction<IScrollHandler> s_ScrollHandler = Execute;
        static readonly EventFunction<IUpdateSelectedHandler> s_UpdateSelectedHandler = Execute;
        static readonly EventFunction<ISelectHandler> s_SelectHandler = Execute;
        static readonly EventFunction<IDeselectHandler> s_DeselectHandler = Execute;
        static readonly EventFunction<IMoveHandler> s_MoveHandler = Execute;
        static readonly EventFunction<ISubmitHandler> s_SubmitHandler = Execute;
        static readonly EventFunction<ICancelHandler> s_CancelHandler = Execute;

        public static EventFunction<IPointerEnterHandler> pointerEnterHandler { get { return s_PointerEnterHandler; } }
        public static EventFunction<IPointerExitHandler> pointerExitHandler { get { return s_PointerExitHandler; } }
        public static EventFunction<IPointerDownHandler> pointerDownHandler { get { return s_PointerDownHandler; } }
        public static EventFunction<IPointerUpHandler> pointerUpHandler { get { return s_PointerUpHandler; } }
        public static EventFunction<IPointerClickHandler> pointerClickHandler { get { return s_PointerClickHandler; } }
        public static EventFunction<IInitializePotentialDragHandler> initializePotentialDrag { get { return s_InitializePotentialDrag; } }
        public static EventFunction<IBeginDragHandler> beginDragHandler { get { return s_BeginDragHandler; } }
        public static EventFunction<IDragHandler> dragHandler { get { return s_DragHandler; } }
        public static EventFunction<IEndDragHandler> endDragHandler { get { return s_EndDragHandler; } }
        public static EventFunction<IDropHandler> dropHandler { get { return s_DropHandler; } }
        public static EventFunction<IScrollHandler> scrollHandler { get { return s_ScrollHandler; } }
        public static EventFunction<IUpdateSelectedHandler> updateSelectedHandler { get { return s_UpdateSelectedHandler; } }
        public static EventFunction<ISelectHandler> selectHandler { get { return s_SelectHandler; } }
        public static EventFunction<IDeselectHandler> deselectHandler { get { return s_DeselectHandler; } }
        public static EventFunction<IMoveHandler> moveHandler { get { return s_MoveHandler; } }
        public static EventFunction<ISubmitHandler> submitHandler { get { return s_SubmitHandler; } }
        public static EventFunction<ICancelHandler> cancelHandler { get { return s_CancelHandler; } }

        static void Execute(IPointerEnterHandler handler, BaseEventData data)
        {
            handler.OnPointerEnter(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IPointerExitHandler handler, BaseEventData data)
        {
            handler.OnPointerExit(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IPointerDownHandler handler, BaseEventData data)
        {
            handler.OnPointerDown(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IPointerUpHandler handler, BaseEventData data)
        {
            handler.OnPointerUp(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IPointerClickHandler handler, BaseEventData data)
        {
            handler.OnPointerClick(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IInitializePotentialDragHandler handler, BaseEventData data)
        {
            handler.OnInitializePotentialDrag(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IBeginDragHandler handler, BaseEventData data)
        {
            handler.OnBeginDrag(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IDragHandler handler, BaseEventData data)
        {
            handler.OnDrag(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IEndDragHandler handler, BaseEventData data)
        {
            handler.OnEndDrag(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IDropHandler handler, BaseEventData data)
        {
            handler.OnDrop(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IScrollHandler handler, BaseEventData data)
        {
            handler.OnScroll(ValidateEventData<PointerEventData>(data));
        }

        static void Execute(IUpdateSelectedHandler handler, BaseEventData data)
        {
            handler.OnUpdateSelected(data);
        }

        static void Execute(ISelectHandler handler, BaseEventData data)
        {
            handler.OnSelect(data);
        }

        static void Execute(IDeselectHandler handler, BaseEventData data)
        {
            handler.OnDeselect(data);
        }

        static void Execute(IMoveHandler handler, BaseEventData data)
        {
            handler.OnMove(ValidateEventData<AxisEventData>(data));
        }

        static void Execute(ISubmitHandler handler, BaseEventData data)
        {
            handler.OnSubmit(data);
        }

        static void Execute(ICancelHandler handler, BaseEventData data)
        {
            handler.OnCancel(data);
        }
    }
}

using System;
using System.Collections;
using System.Diagnostics;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadMail;
using Debug = VuzadEngine.Debug;
using Object = VuzadEngine.Object;

namespace MailSettingsFixture
{
    // Builds the mail settings screen on its canvas from the default controls and hands the
    // controls to the settings behaviour on the same object, before that behaviour starts. The
    // controls are rows of 600 x 80 canvas units, 120 apart, 100 in from the top left: row r is
    // tapped at the point (200, 70 + 60 r) of the default two-pixel-per-point screen. Prints the
    // field texts once the settings are loaded and when the application quits, and the buttons'
    // states, the send button's label and the shown error markers whenever they change. The run
    // ends once a mail sent over SMTP has been reported, and in any case a minute after it started.
    public class MailSettingsScreen : MonoBehaviour
    {
        public static readonly Color MarkerColor = new Color(0.8f, 0.1f, 0.1f, 1f);
        static readonly Color s_CheckmarkColor = new Color(50f / 255f, 50f / 255f, 50f / 255f, 1f);

        const double kGiveUpSeconds = 60.0;
        const int kClickSendKeyCode = 's';

        MailSettingsDemo m_Demo;
        string m_State;
        readonly Stopwatch m_Watch = Stopwatch.StartNew();
        bool m_GaveUp;

        void Awake()
        {
            m_Demo = GetComponent<MailSettingsDemo>();
            Logger logger = (Logger)Debug.vuzadLogger;
            logger.logHandler = new QuitOnSendReport(logger.logHandler);
            DefaultControlSprites sprites = default(DefaultControlSprites);
            m_Demo.toInput = AddressField("To", 0);
            m_Demo.ccInput = AddressField("Cc", 1);
            m_Demo.bccInput = AddressField("Bcc", 2);
            m_Demo.subjectInput = Field("Subject", 3);
            m_Demo.bodyInput = Field("Body", 4);
            m_Demo.attachmentInput = Field("Attachment", 5);
            m_Demo.htmlToggle = Place(DefaultControls.CreateToggle(sprites), "Html", 6).GetComponent<Toggle>();
            m_Demo.htmlToggle.isOn = false;
            m_Demo.htmlToggle.GetComponentInChildren<Text>().text = "HTML";
            m_Demo.htmlToggle.graphic.color = s_CheckmarkColor;
            m_Demo.composeButton = LabelledButton("Compose", 7);
            m_Demo.sendButton = LabelledButton("Send", 8);
            Button menu = LabelledButton("Menu", 9);
            PopupMenuButton popupButton = menu.gameObject.AddComponent<PopupMenuButton>();
            popupButton.popupPrefab = PopupPrefab(sprites);
        }

        IEnumerator Start()
        {
            yield return null;
            Debug.Log("app-note loaded " + Fields());
        }

        void Update()
        {
            // The key "s" clicks send even while it is disabled.
            if (Input.GetKeyDown((KeyCode)kClickSendKeyCode))
                m_Demo.sendButton.onClick.Invoke();
            if (m_GaveUp || m_Watch.Elapsed.TotalSeconds < kGiveUpSeconds)
                return;
            m_GaveUp = true;
            Debug.Log("app-note gave up waiting");
            Application.Quit();
        }

        void LateUpdate()
        {
            string state = "compose=" + m_Demo.composeButton.interactable + " send=" + m_Demo.sendButton.interactable + " send label=[" +
                           m_Demo.sendButton.GetComponentInChildren<Text>().text + "] markers=" + Marker(m_Demo.toInput) + Marker(m_Demo.ccInput) +
                           Marker(m_Demo.bccInput);
            if (state == m_State)
                return;
            m_State = state;
            Debug.Log("app-note state " + state);
        }

        static string Marker(InputField field)
        {
            return field.transform.Find(MailSettingsDemo.ErrorMarkerName).gameObject.activeSelf ? "1" : "0";
        }

        void OnApplicationQuit()
        {
            Debug.Log("app-note at quit " + Fields());
        }

        string Fields()
        {
            return "to=[" + m_Demo.toInput.text + "] cc=[" + m_Demo.ccInput.text + "] bcc=[" + m_Demo.bccInput.text + "] subject=[" +
                   m_Demo.subjectInput.text + "] body=[" + m_Demo.bodyInput.text + "] attachment=[" + m_Demo.attachmentInput.text +
                   "] html=" + m_Demo.htmlToggle.isOn;
        }

        GameObject Place(GameObject control, string name, int row)
        {
            control.name = name;
            RectTransform rect = (RectTransform)control.transform;
            rect.SetParent(transform, false);
            rect.anchorMin = new Vector2(0, 1);
            rect.anchorMax = new Vector2(0, 1);
            rect.pivot = new Vector2(0, 1);
            rect.anchoredPosition = new Vector2(100, -100 - 120 * row);
            rect.sizeDelta = new Vector2(600, 80);
            return control;
        }

        // The keyboard takes the field's selection, so that typed text replaces the selected whole.
        InputField Field(string name, int row)
        {
            InputField field = Place(DefaultControls.CreateInputField(default(DefaultControlSprites)), name, row).GetComponent<InputField>();
            field.hideMobileInput = true;
            return field;
        }

        // A field with its error marker, hidden: a red text right of the field.
        InputField AddressField(string name, int row)
        {
            InputField field = Field(name, row);
            GameObject marker = DefaultControls.CreateText(default(DefaultControlSprites));
            marker.name = MailSettingsDemo.ErrorMarkerName;
            marker.transform.SetParent(field.transform, false);
            RectTransform rect = (RectTransform)marker.transform;
            rect.anchorMin = new Vector2(1, 0);
            rect.anchorMax = new Vector2(1, 1);
            rect.pivot = new Vector2(0, 0.5f);
            rect.sizeDelta = new Vector2(100, 0);
            Text text = marker.GetComponent<Text>();
            text.text = "invalid";
            text.color = MarkerColor;
            marker.SetActive(false);
            return field;
        }

        Button LabelledButton(string name, int row)
        {
            GameObject button = Place(DefaultControls.CreateButton(default(DefaultControlSprites)), name, row);
            button.GetComponentInChildren<Text>().text = name;
            button.AddComponent<ButtonLabelTint>();
            return button.GetComponent<Button>();
        }

        // The menu's popup and its item, as the stand-alone objects a prefab would be: active, on no
        // canvas. The popup opens under the menu row.
        static GameObject PopupPrefab(DefaultControlSprites sprites)
        {
            GameObject popup = DefaultControls.CreatePanel(sprites);
            popup.name = "Popup";
            RectTransform rect = (RectTransform)popup.transform;
            rect.anchorMin = new Vector2(0, 1);
            rect.anchorMax = new Vector2(0, 1);
            rect.pivot = new Vector2(0, 1);
            rect.anchoredPosition = new Vector2(100, -100 - 120 * 10);
            rect.sizeDelta = new Vector2(600, 80);
            PopupMenuList list = popup.AddComponent<PopupMenuList>();
            GameObject item = DefaultControls.CreateButton(sprites);
            item.name = "Item";
            RectTransform itemRect = (RectTransform)item.transform;
            itemRect.anchorMin = Vector2.zero;
            itemRect.anchorMax = Vector2.one;
            itemRect.sizeDelta = Vector2.zero;
            list.itemTemplate = item;
            return popup;
        }
    }

    // Passes every message on; quits the application once the settings screen reports how a mail
    // sent over SMTP went.
    class QuitOnSendReport : ILogHandler
    {
        const string kReportPrefix = "The mail \"";

        readonly ILogHandler m_Next;
        bool m_Quitting;

        public QuitOnSendReport(ILogHandler next)
        {
            m_Next = next;
        }

        public void LogFormat(LogType logType, Object context, string format, params object[] args)
        {
            m_Next.LogFormat(logType, context, format, args);
            if (!m_Quitting && string.Format(format, args).StartsWith(kReportPrefix, StringComparison.Ordinal))
            {
                m_Quitting = true;
                Application.Quit();
            }
        }

        public void LogException(Exception exception, Object context)
        {
            m_Next.LogException(exception, context);
        }
    }
}

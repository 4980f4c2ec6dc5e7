using VuzadEngine;

namespace VuzadDocumentPicker
{
    // The behaviour on the receiver object: the native half's reply arrives here as a plug-in
    // message ("1" exported, "0" not).
    public sealed class DocumentPickerReceiver : MonoBehaviour
    {
        void OnExportFinished(string message)
        {
            DocumentPicker.Finish(message == "1");
        }
    }
}

using System;
using VuzadEngine;

namespace VuzadDocumentPicker
{
    // The permission an export answers with.
    public enum Permission
    {
        Denied = 0,
        Granted = 1,
        ShouldAsk = 2,
    }

    // The managed half of the document picker: hands a file to the system picker and calls back
    // once, on the main thread, when the native half reports the end of the export (a message to
    // the receiver object, delivered with the frame's plug-in messages).
    public static class DocumentPicker
    {
        // The game object the native half replies to.
        internal const string ReceiverName = "DocumentPickerReceiver";

        static DocumentPickerReceiver s_Receiver;
        static bool s_Open;
        static Action<bool> s_Callback;

        // The file-type identifier of a file extension; null for a null or empty one.
        public static string ExtensionToFileType(string extension)
        {
            return string.IsNullOrEmpty(extension) ? null : DocumentPickerNative.ExtensionToFileType(extension);
        }

        // Opens the picker with the file. The callback (may be null) is called once with whether
        // the file was exported. While an export is open another returns Denied at once, without
        // exporting and without calling back.
        public static Permission ExportFile(string path, Action<bool> callback)
        {
            if (string.IsNullOrEmpty(path))
                throw new ArgumentException("The path of the file to export is empty.", "path");
            if (s_Open)
                return Permission.Denied;
            if (s_Receiver == null)
            {
                var owner = new GameObject(ReceiverName);
                VuzadEngine.Object.DontDestroyOnLoad(owner);
                s_Receiver = owner.AddComponent<DocumentPickerReceiver>();
            }
            s_Open = true;
            s_Callback = callback;
            var permission = (Permission)DocumentPickerNative.ExportFile(path);
            if (permission != Permission.Granted)
            {
                s_Open = false;
                s_Callback = null;
            }
            return permission;
        }

        internal static void Finish(bool exported)
        {
            Action<bool> callback = s_Callback;
            s_Callback = null;
            if (!s_Open)
                return;
            s_Open = false;
            if (callback != null)
                callback(exported);
        }
    }
}

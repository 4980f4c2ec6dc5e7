using System;
using VuzadDocumentPicker;
using VuzadEngine;
using Object = VuzadEngine.Object;

namespace PictureBook
{
    // Hands a finished file to the system's document picker and, once the picker reports the
    // file exported, shows the capture's export-done object. Lives for the whole run.
    public class FilePickerBridge : MonoBehaviour
    {
        public const string ExportExtension = "pdf";
        const string kFileTypeText = "File export type: ";
        const string kPermissionText = "File export permission: ";
        const string kExportedText = "File exported: ";
        const string kExportFailedText = "File export failed: ";

        public static FilePickerBridge Instance;

        public string fileType;
        static Action<bool> s_Completion;
        // The file of the hand-off that the picker answers next.
        static string s_ExportedPath;

        // The first bridge is the shared one; every bridge survives scene loads.
        void Awake()
        {
            if (!Instance)
                Instance = this;
            Object.DontDestroyOnLoad(gameObject);
        }

        void Start()
        {
            fileType = DocumentPicker.ExtensionToFileType(ExportExtension);
            Debug.Log(kFileTypeText + fileType);
        }

        // While the picker is still open from an earlier export, this one returns at once and is
        // never called back.
        public Permission ExportFile(string path)
        {
            if (s_Completion == null)
                s_Completion = OnExportFinished;
            Permission permission = DocumentPicker.ExportFile(path, s_Completion);
            Debug.Log(kPermissionText + permission);
            if (permission == Permission.Granted)
                s_ExportedPath = path;
            return permission;
        }

        // A file the picker could not export is logged as failed; only an exported one shows the
        // confirmation.
        static void OnExportFinished(bool success)
        {
            if (!success)
            {
                Debug.LogError(kExportFailedText + s_ExportedPath);
                if (PageEditorScreen.Instance != null)
                    PageEditorScreen.Instance.ExportFailed();
                return;
            }
            Debug.Log(kExportedText + success);
            PageSnapshotCapture.Instance.ShowExportDone();
        }
    }
}

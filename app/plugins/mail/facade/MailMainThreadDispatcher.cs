using System;
using System.Collections.Generic;
using System.IO;
using VuzadEngine;

namespace VuzadMail
{
    // Runs actions queued from any thread on the main thread, once per frame, and owns the folder
    // the composer's attachment files are written into. The folder left by an earlier run is
    // removed when the type is first used; the files of this run stay until the next one.
    public sealed class MailMainThreadDispatcher : MonoBehaviour
    {
        const string kObjectName = "MailMainThreadDispatcher";
        const string kFolderName = "MailAttachments";
        const int kCopyBufferSize = 8192;

        static MailMainThreadDispatcher s_Instance;
        static bool s_Quitting;
        static readonly string s_AttachmentFolder;
        // Each written file gets a subfolder of its own, so that attachments of one name never
        // share a file and every file keeps the attachment's name.
        static int s_WrittenFiles;

        readonly List<Action> m_Pending = new List<Action>();

        static MailMainThreadDispatcher()
        {
            s_Quitting = false;
            s_AttachmentFolder = Path.Combine(Application.temporaryCachePath, kFolderName);
            DeleteTempFolder();
        }

        public static string AttachmentFolder
        {
            get { return s_AttachmentFolder; }
        }

        // Runs the static set-up above, if it has not run yet.
        internal static void EnsureStaticState()
        {
        }

        public static void Init()
        {
            if (s_Instance)
                return;
            if (s_Quitting)
                return;
            var owner = new GameObject(kObjectName);
            s_Instance = owner.AddComponent<MailMainThreadDispatcher>();
            DontDestroyOnLoad(owner);
        }

        public static MailMainThreadDispatcher Instance
        {
            get
            {
                Init();
                return s_Instance;
            }
        }

        public void Enqueue(Action action)
        {
            lock (m_Pending)
                m_Pending.Add(action);
        }

        void Update()
        {
            lock (m_Pending)
            {
                // By index: an action may queue another, which then runs in this pass too.
                for (int i = 0; i < m_Pending.Count; ++i)
                {
                    try
                    {
                        m_Pending[i]();
                    }
                    catch (Exception error)
                    {
                        Debug.LogException(error);
                    }
                }
                m_Pending.Clear();
            }
        }

        void OnApplicationQuit()
        {
            s_Instance = null;
            s_Quitting = true;
        }

        public static string GetAttachmentFilePath(MailAttachment attachment)
        {
            return WriteToTempFile(attachment.ContentStream, attachment.AttachmentName);
        }

        // Writes the stream from its current position into a file of the given name in a new
        // subfolder of the attachment folder and returns its path. The name must be a single
        // file name: an empty one, "." and "..", and one holding a path separator or NUL are
        // refused with an argument error, so that no file is written or deleted outside the folder.
        public static string WriteToTempFile(Stream stream, string name)
        {
            CheckFileName(name);
            string folder = Path.Combine(s_AttachmentFolder, (s_WrittenFiles++).ToString());
            Directory.CreateDirectory(folder);
            string path = Path.Combine(folder, name);
            if (File.Exists(path))
                File.Delete(path);
            using (FileStream file = File.Create(path))
                CopyStream(stream, file);
            return path;
        }

        static void CheckFileName(string name)
        {
            if (string.IsNullOrEmpty(name) || name == "." || name == ".." || name.IndexOfAny(s_RefusedCharacters) >= 0)
                // A NUL is shown as "\0": the log's lines are C strings and would end at it.
                throw new ArgumentException("The attachment name \"" + (name ?? "").Replace("\0", "\\0") + "\" is not a plain file name.", "name");
        }

        static readonly char[] s_RefusedCharacters = { '/', '\\', '\0' };

        public static void CopyStream(Stream source, Stream target)
        {
            var buffer = new byte[kCopyBufferSize];
            int read;
            while ((read = source.Read(buffer, 0, buffer.Length)) > 0)
                target.Write(buffer, 0, read);
        }

        public static MemoryStream CopyToMemory(Stream source)
        {
            var copy = new MemoryStream();
            CopyStream(source, copy);
            source.Position = 0;
            copy.Position = 0;
            return copy;
        }

        public static void DeleteTempFolder()
        {
            if (Directory.Exists(s_AttachmentFolder))
                Directory.Delete(s_AttachmentFolder, true);
        }
    }
}

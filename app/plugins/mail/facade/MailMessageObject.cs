using System;
using System.Collections.Generic;

namespace VuzadMail
{
    // The app's name for a mail shown in the composer: the facade's message itself, with the
    // HTML flag's setter under its short name and the copy that goes through one list copy.
    public class MailMessageObject : NativeMailFacade
    {
        public MailMessageObject()
        {
        }

        // The other's To, Cc, Bcc and attachment lists, then its subject, body and HTML flag.
        public MailMessageObject(MailMessageObject other)
        {
            CopyCollectionItems(To, other.To, typeof(MailboxAddress));
            CopyCollectionItems(Cc, other.Cc, typeof(MailboxAddress));
            CopyCollectionItems(Bcc, other.Bcc, typeof(MailboxAddress));
            CopyCollectionItems(Attachments, other.Attachments, typeof(MailAttachment));
            Subject = other.Subject;
            Body = other.Body;
            BodyIsHtml = other.BodyIsHtml;
        }

        public MailMessageObject SetHtml(bool isHtml)
        {
            SetBodyHtml(isHtml);
            return this;
        }

        // Empties the destination, then adds each element of the source in order: a disposable
        // one as a new element made by the element type's one-argument constructor from it, any
        // other as itself. A missing source leaves the destination empty.
        public static void CopyCollectionItems<T>(ICollection<T> destination, IEnumerable<T> source, Type elementType)
        {
            if (destination == null)
                throw new NullReferenceException();
            destination.Clear();
            if (source == null)
                return;
            foreach (T element in source)
            {
                if (element is IDisposable)
                    destination.Add((T)Activator.CreateInstance(elementType, element));
                else
                    destination.Add(element);
            }
        }
    }
}

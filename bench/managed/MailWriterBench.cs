using VuzadMail;

namespace VuzadMail.Bench
{
    // The managed half of MailWriterBench: one mail with a file attached, written into a pickup folder.
    public static class MailWriterBench
    {
        public static void WriteMail(string attachmentPath, string folder)
        {
            var client = new SmtpMailClient();
            client.DeliveryMethod = DeliveryMethod.PickupDirectory;
            client.PickupDirectory = folder;
            using (var mail = new OutgoingMail("bench@example.com", "peer@example.com", "Benchmark", "A 10 MB attachment."))
            {
                mail.Attachments.Add(new MailAttachment(attachmentPath));
                client.Send(mail);
            }
        }
    }
}

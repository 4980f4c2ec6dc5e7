namespace VuzadMail
{
    // How a body or part is encoded for transfer; other values can be stored and are written as the
    // MIME writer's fallback.
    public enum TransferEncodingKind
    {
        QuotedPrintable = 0,
        Base64 = 1,
        SevenBit = 2,
    }

    // 0 is normal; 1 and 2 are the two other levels, each with its own priority header values.
    public enum PriorityLevel
    {
        Normal = 0,
        Low = 1,
        High = 2,
    }

    // How the SMTP client delivers a mail. The value 2 is a known method the client refuses.
    public enum DeliveryMethod
    {
        Network = 0,
        PickupDirectory = 1,
    }
}

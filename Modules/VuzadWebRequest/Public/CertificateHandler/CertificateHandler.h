#pragma once
// The judge of a server certificate: a script's validator behind it (none is created by the
// engine itself). Shared like the other handlers.
#include "Modules/TLS/TLSInterface.h"
#include "Modules/VuzadWebRequest/Public/WebRequestRefCounted.h"

class CertificateHandler : public WebRequestRefCounted<CertificateHandler>
{
public:
    virtual ~CertificateHandler() = default;
    // True accepts the server whose chain is given (parsed with the TLS layer).
    virtual bool ValidateCertificate(TLSCertificateListRef chain) = 0;

protected:
    CertificateHandler() = default;
};

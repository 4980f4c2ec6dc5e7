#pragma once
// The scripting runtime's one pointer to the TLS provider table, which the TLS module hands over
// at start and the class library's TLS streams read.
struct TLSInterface;

void SetScriptingTLSProvider(const TLSInterface* provider);
// Null until the TLS module has started.
const TLSInterface* GetScriptingTLSProvider();

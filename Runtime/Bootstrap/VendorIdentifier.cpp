/*
 * Forwards to the host layer, adding no check of its own.
 */
#include "Runtime/Bootstrap/VendorIdentifier.h"
#include "Platform/Host/Host.h"

const char* GetVendorIdentifierText()
{
    return HostDeviceIdentifier();
}

/*
 * Turns a web error code into a fixed English text by its position in a table. The table begins at
 * code 2, so inserting or moving an entry changes the text of the codes after it. The results are
 * string literals: they stay valid for the whole run and must not be freed.
 */
#include "Modules/VuzadWebRequest/Public/WebRequestErrors.h"
#include <iterator>

namespace
{
// Codes 2 to 38 in order.
constexpr const char* kErrorTexts[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// Catches a missing or extra entry when compiling, but not two entries in the wrong order.
static_assert(std::size(kErrorTexts) == 37, "codes 2 to 38");
}

const char* GetWebErrorString(int64_t code)
{
    // With 37 entries the first code refused at the top is 39.
    if (code < 2 || code >= 2 + static_cast<int64_t>(std::size(kErrorTexts)))
        return nullptr;
    // Code 17 reads index 15, "Request aborted".
    return kErrorTexts[code - 2];
}

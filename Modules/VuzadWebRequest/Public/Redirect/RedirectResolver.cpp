#include "Modules/VuzadWebRequest/Public/Redirect/RedirectResolver.h"
#include <curl/curl.h>

namespace
{
// Owns a parsed URL handle.
class ParsedUrl
{
public:
    ParsedUrl()
        : m_Handle(curl_url())
    {
    }
    ~ParsedUrl() { curl_url_cleanup(m_Handle); }
    ParsedUrl(const ParsedUrl&) = delete;
    ParsedUrl& operator=(const ParsedUrl&) = delete;

    // A relative text is resolved against the URL already held.
    bool Set(core::string_ref text)
    {
        const core::string terminated(text, kMemTempAlloc);
        return m_Handle != nullptr && curl_url_set(m_Handle, CURLUPART_URL, terminated.c_str(), 0) == CURLUE_OK;
    }
    // The part, or empty.
    core::string Get(CURLUPart part) const
    {
        char* text = nullptr;
        if (m_Handle == nullptr || curl_url_get(m_Handle, part, &text, 0) != CURLUE_OK || text == nullptr)
            return core::string(kMemWebRequest);
        core::string result(text, kMemWebRequest);
        curl_free(text);
        return result;
    }

private:
    CURLU* m_Handle;
};
}

core::string ResolveRedirectUrl(core::string_ref currentUrl, core::string_ref location)
{
    ParsedUrl url;
    if (!url.Set(currentUrl) || !url.Set(location))
        return core::string(kMemWebRequest);
    const core::string scheme = url.Get(CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        return core::string(kMemWebRequest);
    return url.Get(CURLUPART_URL);
}

#pragma once
// Where a redirect leads: its "Location" resolved against the current URL by the usual
// relative-reference rules, with libcurl's URL parser.
#include "Runtime/Core/Containers/String.h"

// The absolute target; empty when either text is no URL the parser takes, or when the target's
// scheme is not http or https (a redirect never leaves the network for a local file or another
// protocol).
core::string ResolveRedirectUrl(core::string_ref currentUrl, core::string_ref location);

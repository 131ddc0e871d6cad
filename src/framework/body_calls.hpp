#pragma once

// Page calls whose one long text argument travels as the body of a request to the local origin
// instead of inside a script message. WebKit hands a message's text out on the main thread at
// about 10 ns a character; a request body is read by whichever thread decodes the arguments (the
// backup queue, a task worker), so a 1.5 MB piece of a backup costs the main thread almost
// nothing. The bridge script sends such a call as
//
//   POST quoma-app://localhost/.quoma/call
//   Quoma-Key: <the invoke key>
//   Quoma-Command: <the command key, percent-encoded>
//   Quoma-Args: <the other arguments as JSON text, percent-encoded>
//   Quoma-Body-Arg: <the name of the argument the body holds>
//   Quoma-Body-Form: base64 (optional)
//   Quoma-Page: <a random id of the page's document, 32 lower-case hex characters>
//   Quoma-Sequence: <the call's number among the page's body calls, from 0>
//   <body: that argument's text, UTF-8; with Quoma-Body-Form, the bytes whose standard base64 is
//    that text>
//
// The bytes form is for texts that are canonical base64 (the pieces of a backup, an upload): the
// page's engine hands bytes over several times faster than it encodes a long string as UTF-8,
// and the host rebuilds exactly the text the page had; the page may also hand the bytes
// themselves. A form the host does not know is dropped. The calls of a page are dispatched in the
// order of their numbers, whatever order the engine starts the requests in (see CallOrder).
// The page reads the answer as the JSON text [true, value] or [false, reason]. Such a call goes the
// way a script message goes, through the same dispatch with the labels of the view that sent it and
// the origin of the page that view shows: the same key, permission and argument checks, in the
// same order. A request without the right key is dropped as a message would be: no command runs,
// and the request fails without an answer.

#include <webkit2/webkit2.h>

#include <string_view>

#include "src/framework/bridge.hpp"

namespace quoma::framework {

inline constexpr std::string_view kBodyCallPath = "/.quoma/call";

// Lets the page shown in `view` send calls this way, handed to `options.dispatch` with the
// labels and key of `options`. The options live as long as the view.
void accept_body_calls(WebKitWebView* view, const BridgeOptions& options);

// Takes one request of the local scheme when it is a body call (a POST to kBodyCallPath): it is
// then dispatched or dropped, answered later, and this reports true. Any other request is left
// to the caller. Main thread.
bool take_body_call(WebKitURISchemeRequest* request);

}  // namespace quoma::framework

/*
 * Supplies the scripts that connect a page to the host. The bridge offers two ways for a call:
 * invoke posts the key, the command and the arguments to the script message handler, while
 * invokeWithBody sends one argument as a request body and the rest in headers. Both expect a
 * two-element array back, where a first element of true resolves the promise with the second and
 * anything else rejects it. The bridge has to run before page scripts, because it captures fetch
 * and other built-ins on entry, and before the link script, which reads the bridge's global once
 * when it starts.
 */
#include "src/framework/page_scripts.hpp"

namespace quoma::framework {
namespace {

// The key is spliced in between these two halves.
constexpr std::string_view kBridgeHead = R"JS((function (key) {
  'use strict';
  var handler = window.webkit.messageHandlers.quomaIpc;
  var post = handler.postMessage.bind(handler);
  // Taken before any page script runs, so that no page script sees the key on its way out.
  var send = window.fetch.bind(window);
  var readJson = Response.prototype.json;
  var encode = encodeURIComponent;
  var stringify = JSON.stringify;
  var create = Object.create;
  var fromBase64 = typeof Uint8Array.fromBase64 === 'function'
      ? Uint8Array.fromBase64.bind(Uint8Array) : null;
  var strictBase64 = Object.freeze({ alphabet: 'base64', lastChunkHandling: 'strict' });
  var callbacks = new Map();
  var nextCallback = 1;
  // Names this document's body calls, which the host takes in the order of their numbers.
  var pageId = Array.prototype.map.call(crypto.getRandomValues(new Uint32Array(4)), function (n) {
    return ('0000000' + n.toString(16)).slice(-8);
  }).join('');
  var nextBodyCall = 0;

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function invoke(cmd, args) {
    if (args === undefined) args = {};
    var message = { key: key, cmd: String(cmd) };
    try {
      if (args instanceof ArrayBuffer) {
        message.bytes = toBase64(new Uint8Array(args));
      } else if (ArrayBuffer.isView(args)) {
        message.bytes = toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
      } else {
        message.args = JSON.stringify(args);
      }
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message).then(answerOf, failureOf);
  }

  function answerOf(reply) {
    if (Array.isArray(reply) && reply.length === 2) {
      if (reply[0] === true) return reply[1];
      return Promise.reject(String(reply[1]));
    }
    return Promise.reject('the host gave no answer');
  }

  function failureOf(error) {
    return Promise.reject(String(error && error.message ? error.message : error));
  }

  // The bytes a canonical base64 text stands for (padded, no other characters, zero leftover
  // bits), whose base64 is that same text again; null for any other text.
  function base64Bytes(text) {
    if (fromBase64 === null || text.length === 0 || text.length % 4 !== 0) return null;
    var bytes;
    try {
      bytes = fromBase64(text, strictBase64);
    } catch (error) {
      return null;
    }
    var padding = text[text.length - 1] !== '=' ? 0 : text[text.length - 2] === '=' ? 2 : 1;
    // The strict decoder skips white space; a text with any decodes to fewer bytes.
    return bytes.length === (text.length / 4) * 3 - padding ? bytes : null;
  }

  // The bytes of an ArrayBuffer or a view of one, or null for any other value. A request body
  // cannot be shared memory: such bytes are copied.
  function bytesOf(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (!ArrayBuffer.isView(value)) return null;
    var bytes = new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return value.buffer instanceof ArrayBuffer ? bytes : new Uint8Array(bytes);
  }

  // The same call with args[bodyArg] as the body of a request, which the host reads off its main
  // thread. Bytes go as they are, standing for the text of their base64; so does a base64 text,
  // as its bytes: the engine copies bytes far faster than it encodes a long string. Any other
  // value goes as its text.
  function invokeWithBody(cmd, args, bodyArg) {
    var rest = {};
    var body;
    var headers;
    try {
      bodyArg = String(bodyArg);
      Object.keys(args).forEach(function (name) {
        if (name !== bodyArg) rest[name] = args[name];
      });
      // Without a prototype: fetch reads every member its options may have, and a getter that
      // page script put on Object.prototype would run on the object holding the key.
      headers = create(null);
      headers['Quoma-Key'] = key;
      headers['Quoma-Command'] = encode(String(cmd));
      headers['Quoma-Args'] = encode(stringify(rest));
      headers['Quoma-Body-Arg'] = encode(bodyArg);
      headers['Quoma-Page'] = pageId;
      var bytes = bytesOf(args[bodyArg]);
      if (bytes === null) {
        body = String(args[bodyArg]);
        bytes = base64Bytes(body);
      }
      if (bytes !== null) {
        body = bytes;
        headers['Quoma-Body-Form'] = 'base64';
      }
    } catch (error) {
      return Promise.reject(String(error));
    }
    // Numbered last, once nothing can keep the request from the host: a number it never saw
    // would hold back every later call.
    headers['Quoma-Sequence'] = String(nextBodyCall++);
    var options = create(null);
    options.method = 'POST';
    options.headers = headers;
    options.body = body;
    options.cache = 'no-store';
    return send('quoma-app://localhost/.quoma/call', options).then(function (response) {
      return readJson.call(response);
    }).then(answerOf, failureOf);
  }

  function transformCallback(fn, once) {
    var id = nextCallback++;
    callbacks.set(id, { fn: fn, once: once === true });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function dispatch(id, message) {
    var entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(message);
  }

  Object.defineProperty(window, '__QUOMA_HOST__', {
    value: Object.freeze({
      invoke: invoke,
      invokeWithBody: invokeWithBody,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      __dispatch: dispatch
    }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})()JS";

// The head stops just after an opening parenthesis, so the quoted key and this tail complete one
// immediate call. The key therefore exists in the page only as that function's parameter, where
// invoke and invokeWithBody can reach it, and not as a global.
constexpr std::string_view kBridgeTail = R"JS();
)JS";

constexpr std::string_view kLinkClick = R"JS((function () {
  'use strict';
  var host = window.__QUOMA_HOST__;
  var external = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath();
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].nodeName === 'A') { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(link.href); } catch (error) { return; }
    if (external.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    host.invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

// Joins head, quoted key and tail into a script for one key. Inside it, toBase64 works in slices
// of 32768 bytes because each byte becomes a function argument and engines limit their number;
// 100000 bytes take four rounds before a single btoa. For a body argument, "TWE=" has length 4 and
// one padding character, so 4 / 4 * 3 - 1 = 2 bytes are expected and sent as bytes, while "TWE"
// fails the length test and goes as text.
std::string bridge_script(std::string_view invoke_key) {
  std::string script;
  // The extra 2 is for the quotation marks, so the appends below fit without reallocating.
  script.reserve(kBridgeHead.size() + invoke_key.size() + kBridgeTail.size() + 2);
  script.append(kBridgeHead);
  script.push_back('"');
  script.append(invoke_key);  // 32 hex characters: nothing to escape
  script.push_back('"');
  script.append(kBridgeTail);
  return script;
}

// The view points at a constant with static storage, so it stays valid for the whole run.
std::string_view link_click_script() { return kLinkClick; }

}  // namespace quoma::framework

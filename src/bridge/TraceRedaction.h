#pragma once
// What the bridge's trace (QUORVANE_BRIDGE_TRACE, a test switch) may show of a DevTools message.

#include <QByteArray>

/// `message` with every secret masked: the user name and password of an address anywhere in a text
/// ("https://user:password@host/" gives "https://***@host/"), the text typed into a page (the text,
/// key and code of Input.insertText, Input.dispatchKeyEvent, Input.imeSetComposition), the
/// arguments of Runtime.callFunctionOn, what a page's script hands the bridge (Runtime.bindingCalled:
/// a login noted as it was sent), and every value under a name holding "password", in messages
/// nested as text too. A message that is not a JSON object shows only its length.
QByteArray redactedForTrace(const QByteArray& message);

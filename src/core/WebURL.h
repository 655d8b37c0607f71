#pragma once

#include <QUrl>

// True for an absolute http or https address with a host: the only addresses
// the program sends requests to or hands to the browser. Relative, file,
// javascript, mailto and custom-scheme addresses are not web addresses.
bool isWebURL(const QUrl &url);

// The request that delivers a forgotten password: a form POST to the
// password server, which e-mails it.
#pragma once
#include <string>

#include "context.h"

// Posts `body` to `url` with the agent "Post" + module key (HTTP, or HTTPS with
// the platform's certificate checks when the URL begins with "https://"); the
// reply is read and thrown away. True on a status from 200 to 206. Ends
// within kPasswordDeliveryMs whatever the network does (the dialog waits).
constexpr unsigned long kPasswordDeliveryMs = 20000;
bool PostForm(const SetupContext& context, const std::string& url, const std::string& body);

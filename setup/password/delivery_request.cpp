#include "password/delivery_request.h"

#include <windows.h>
#include <wininet.h>

#include "core/http_address.h"
#include "core/http_status.h"
#include "http_client.h"

bool PostForm(const SetupContext& context, const std::string& url, const std::string& body, std::string& reply) {
    HttpExchangeRequest request;
    request.agent = "Post" + context.moduleKey;
    request.target = SplitFormUrl(url);
    request.verb = "POST";
    request.version = "HTTP/1.0";
    request.flags = INTERNET_FLAG_RELOAD;
    request.headers = kFormContentType;
    request.headersLength = kFormContentTypeLength;
    request.body = body;
    request.succeeded = FormPostSucceeded;
    request.reply = ReplyUse::Keep;
    request.bufferSize = 8192;
    HttpExchange exchange = ExchangeHttp(request);
    reply = std::move(exchange.reply);
    return exchange.succeeded;
}

#include "password/delivery_request.h"

#include "core/http_address.h"
#include "core/http_status.h"
#include "http_client.h"
#include "wide_text.h"

bool PostForm(const SetupContext& context, const std::string& url, const std::string& body) {
    HttpExchangeRequest request = FormPost(AnsiBytes("Post" + context.moduleKey), SplitFormUrl(AnsiBytes(url)), body);
    request.succeeded = FormPostSucceeded;
    request.reply = ReplyUse::Discard;
    request.bufferSize = 8192;
    const TimeBudget deadline = BudgetFrom(GetTickCount64(), kPasswordDeliveryMs);
    request.budget = &deadline;
    return ExchangeHttp(request).succeeded;
}

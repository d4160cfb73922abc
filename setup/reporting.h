// Reports of the uninstall over HTTP: the statistics record, the UTC stamps, the
// form POST of the uninstall event and the GET of the event address. Best
// effort: nothing here shows anything, and a failure never stops the caller;
// the log says how each went, with the system's error when no answer came.
#pragma once
#include <string>

#include "context.h"
#include "core/stat_record.h"
#include "core/time_budget.h"
#include "http_client.h"

// "0^ID^BarID^date^Agent OS^Language^Version^module key^ClientID~" from the
// values under the per-user base key and its Stat subkey, read
// now, with the date of `moment` ("20240305").
std::string BuildStatRecord(const SetupContext& context, const UtcMoment& moment);

// The uninstall event: "userFile=" + BuildStatRecord() + "2^" + time + "^1^_~~",
// its date and its time ("070409") from one reading of the clock.
std::string BuildUninstallEvent(const SetupContext& context);

// The time the uninstall's reports take together at most, whatever the
// servers do, and the least that is worth starting a report with.
constexpr unsigned long kReportsBudgetMs = 10000;
constexpr unsigned long kReportLeastMs = 500;

// The time that reports share, from its making on: PostToHost and
// RequestEventUrl, given one, end by its deadline whatever the network does
// (a report still running then is given up, and the context's log says so;
// see ExchangeHttp), and a report that would start with less than
// kReportLeastMs left is not attempted (nothing is sent, and the context's
// log says so).
struct ReportBudget {
    explicit ReportBudget(unsigned long milliseconds = kReportsBudgetMs);

    const unsigned long milliseconds;
    const TimeBudget time;
};

// An HTTP/1.0 form POST of `body` to `host` on port 80 at `path`, agent "Post" +
// module key. Sends nothing when any of the three is empty. Succeeds on status
// 200 or when no status could be read. `budget`, when given, bounds the
// request (see ReportBudget).
HttpExchange PostToHost(const SetupContext& context, const std::string& body, const std::string& host,
                        const std::string& path, const ReportBudget* budget = nullptr);

// A GET of `url` with the agent "Tormell", always plain HTTP (see
// SplitEventAddress). Succeeds on a status from 0 to 200. `budget` as for PostToHost.
HttpExchange RequestEventUrl(const SetupContext& context, const std::string& url,
                             const ReportBudget* budget = nullptr);

// The uninstall's reports, within one ReportBudget, each with its line in the
// log: the uninstall event posted to the statistics host (Stat\Host, Path),
// then, when the base key's LogEvents\Uninstall names an address, a GET of
// it, whose success is recorded there as Done (the UTC date and time).
void ReportUninstall(const SetupContext& context);

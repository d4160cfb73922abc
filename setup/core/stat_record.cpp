/*
 * Writes moments as fixed-order digits and joins the statistics fields into a record that the
 * uninstall event then carries.
 */
#include "stat_record.h"

namespace {

std::string TwoDigits(int value) {
    std::string text = std::to_string(value);
    // 7 becomes "07", while a number of three digits keeps them all.
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string FormatDateStamp(const UtcMoment& moment) {
    return std::to_string(moment.year) + TwoDigits(moment.month) + TwoDigits(moment.day);
}

std::string FormatTimeStamp(const UtcMoment& moment) {
    return TwoDigits(moment.hour) + TwoDigits(moment.minute) + TwoDigits(moment.second);
}

std::string ComposeStatRecord(const StatFields& fields) {
    return "0^" + fields.id + "^" + fields.barId + "^" + fields.dateStamp + "^" + fields.agent + " " + fields.os +
           "^" + fields.language + "^" + fields.version + "^" + fields.moduleKey + "^" +
           (fields.clientId.empty() ? std::string("_") : fields.clientId) + "~";
}

// The record must bring its own closing "~", as ComposeStatRecord leaves it: "2^" follows
// directly.
std::string ComposeUninstallEvent(const std::string& statRecord, const std::string& timeStamp) {
    return "userFile=" + statRecord + "2^" + timeStamp + "^1^_~~";
}

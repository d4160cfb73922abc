// The statistics record of the uninstall report, the UTC date and time stamps
// and the uninstall event body. Pure: no Windows header.
#pragma once
#include <string>

// A moment in Coordinated Universal Time, as the system clock reports it.
struct UtcMoment {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Year in decimal without leading zeros, then month and day as two digits each.
std::string FormatDateStamp(const UtcMoment& moment);
// Hour, minute and second as two digits each: six characters.
std::string FormatTimeStamp(const UtcMoment& moment);

// The values that go into the statistics record, as read; opaque texts.
struct StatFields {
    std::string id;
    std::string barId;
    std::string dateStamp;
    std::string agent;
    std::string os;
    std::string language;
    std::string version;
    std::string moduleKey;
    std::string clientId;
};

// "0^id^barId^date^agent os^language^version^moduleKey^clientId~": nothing is
// escaped, the agent and the OS share one field, an empty client ID becomes "_".
std::string ComposeStatRecord(const StatFields& fields);

// The body of the uninstall event POST: "userFile=" + record + "2^" + time + "^1^_~~".
std::string ComposeUninstallEvent(const std::string& statRecord, const std::string& timeStamp);

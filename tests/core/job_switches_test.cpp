#include <gtest/gtest.h>

#include <algorithm>

#include "job_switches.h"

namespace {

using Args = std::vector<std::string>;

// The flags that are set, by name, in the order of JobSwitches.
std::string SetFlags(const JobSwitches& s) {
    std::string text;
    const std::pair<bool, const char*> flags[] = {{s.silent, "silent"}, {s.noCopy, "noCopy"},
                                                  {s.noRegister, "noRegister"}, {s.prompt, "prompt"},
                                                  {s.noPage, "noPage"}, {s.noRegDel, "noRegDel"}};
    for (const auto& [set, name] : flags)
        if (set) text += text.empty() ? name : std::string(" ") + name;
    return text;
}

// Each job's switches, read from where the job's own arguments begin.
TEST(ReadJobSwitches, ReadsEachJobsSwitchesOnceAndNamesTheUnknown) {
    const struct {
        const char* what;
        Job job;
        Args arguments;
        const char* flags;
        const char* log;
        Args unknown;
    } cases[] = {
        {"no switch", Job::Install, {"u.exe", "-install"}, "", "", {}},
        {"every install switch, anywhere", Job::Install,
         {"u.exe", "-install", "-log", "C:\\a.log", "-nocopy", "-silent", "-noregister"}, "silent noCopy noRegister",
         "C:\\a.log", {}},
        {"the first -log counts; a value is never a switch", Job::Install,
         {"u.exe", "-install", "-log", "-silent", "-log", "C:\\b.log"}, "", "-silent", {}},
        {"-log with nothing after it", Job::Install, {"u.exe", "-install", "-log"}, "", "", {}},
        {"case counts, and other jobs' switches are unknown", Job::Install,
         {"u.exe", "-install", "-Silent", "/silent", "-prompt", "-noregdel"}, "", "",
         {"-Silent", "/silent", "-prompt", "-noregdel"}},
        {"every uninstall switch", Job::Uninstall, {"u.exe", "-uninstall", "-prompt", "-nopage", "-noregdel", "-silent"},
         "silent prompt noPage noRegDel", "", {}},
        {"the uninstall takes no -log", Job::Uninstall, {"u.exe", "-uninstall", "-log", "x.log"}, "", "",
         {"-log", "x.log"}},
        {"argument 1 is the job, never a switch", Job::Uninstall, {"-prompt", "-prompt"}, "", "", {}},
        {"-df: argument 2 is the folder", Job::DeleteFolder,
         {"u.exe", "-df", "-prompt", "-log", "C:\\l.log", "-prompt"}, "prompt", "C:\\l.log", {}},
        {"-df with a switch in place of its folder", Job::DeleteFolder, {"u.exe", "-df", "-prompt"}, "prompt", "", {}},
        {"-df takes no install switch", Job::DeleteFolder, {"u.exe", "-df", "C:\\P\\X\\", "-nocopy"}, "", "",
         {"-nocopy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JobSwitches got = ReadJobSwitches(c.job, c.arguments);
        EXPECT_EQ(SetFlags(got), c.flags);
        EXPECT_EQ(got.log, c.log);
        EXPECT_EQ(got.unknown, c.unknown);
    }
}

// Every switch of the table is read by its own job and unknown to the others.
TEST(ReadJobSwitches, EverySwitchOfTheTableBelongsToItsJobAlone) {
    for (const SwitchRule& rule : kSwitchRules) {
        const std::string name(rule.name);
        for (const Job job : {Job::Install, Job::Uninstall, Job::DeleteFolder}) {
            bool ownedByJob = false;
            for (const SwitchRule& other : kSwitchRules) ownedByJob |= other.job == job && other.name == rule.name;
            const JobSwitches got = ReadJobSwitches(job, {"u.exe", "-job", "C:\\folder", name, "value"});
            const bool unknown = std::find(got.unknown.begin(), got.unknown.end(), name) != got.unknown.end();
            EXPECT_EQ(unknown, !ownedByJob) << name;
        }
        EXPECT_FALSE(rule.meaning.empty()) << name;
        EXPECT_NE(rule.flag == nullptr, rule.value == nullptr) << name;
    }
}

}  // namespace

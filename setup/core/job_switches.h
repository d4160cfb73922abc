// The switches of the setup program's jobs, in one table, and their reading
// into one JobSwitches per run. Pure: no Windows header.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The job that argument 1 chooses.
enum class Job { Install, Uninstall, DeleteFolder };

// What a job's command line asks beyond argument 1 (and, for -df, the folder
// in argument 2). Read once; the job's steps read these, never the command line.
struct JobSwitches {
    bool silent = false;
    bool noCopy = false;
    bool noRegister = false;
    bool prompt = false;
    bool noPage = false;
    bool noRegDel = false;
    std::string log;                   // the argument after -log; "" without one
    std::vector<std::string> unknown;  // arguments that name no switch of the job, in order
};

// One switch of one job: set a flag when it appears, or take the argument
// after it as its value.
struct SwitchRule {
    std::string_view name;
    Job job;
    bool JobSwitches::*flag;          // or null
    std::string JobSwitches::*value;  // or null
    std::string_view meaning;
};

// Every switch of every job. Compared exactly (case counts).
inline constexpr SwitchRule kSwitchRules[] = {
    {"-silent", Job::Install, &JobSwitches::silent, nullptr, "unattended: no window of any kind"},
    {"-nocopy", Job::Install, &JobSwitches::noCopy, nullptr, "copies no file"},
    {"-noregister", Job::Install, &JobSwitches::noRegister, nullptr,
     "registers no main module and writes no InsVer"},
    {"-log", Job::Install, nullptr, &JobSwitches::log, "the log in place of toolbar.ini's [Settings] LogFile"},
    {"-prompt", Job::Uninstall, &JobSwitches::prompt, nullptr, "asks the confirmation and shows failures"},
    {"-nopage", Job::Uninstall, &JobSwitches::noPage, nullptr, "opens no farewell page from toolbar.ini"},
    {"-noregdel", Job::Uninstall, &JobSwitches::noRegDel, nullptr, "keeps the user's settings key"},
    {"-silent", Job::Uninstall, &JobSwitches::silent, nullptr,
     "ignored and logged: the uninstall always asks for the password"},
    {"-prompt", Job::DeleteFolder, &JobSwitches::prompt, nullptr, "shows the failure in a message box"},
    {"-log", Job::DeleteFolder, nullptr, &JobSwitches::log, "the log of the deletion"},
};

// The job's switches among `arguments` (argument 0 the program, 1 the job),
// from argument 2 on. A switch may stand anywhere there, and more than once;
// a value switch takes the argument after it (the first one given counts).
// Every other argument is unknown, but for -df's argument 2, its folder (a
// flag switch there still counts: "-df -prompt" names no folder, and prompts).
JobSwitches ReadJobSwitches(Job job, const std::vector<std::string>& arguments);

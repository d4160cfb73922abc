// How an install ended, and the exit code an unattended (-silent) install
// gives for it. Pure: no Windows header.
#pragma once
#include <string_view>

// Ordered from the most serious to none: when several apply, the more serious
// stands (MoreSerious). The first six end the install where they happen, so
// at most one of them occurs; a copy that the install goes on after (toolbar.ini,
// the program, the main module) counts as FileNotCopied too.
enum class InstallOutcome {
    PackageUnreadable,     // no toolbar.ini beside the program, or no module key or bar name in it
    InstallFolderNotOurs,  // the install folder holds another program's files
    AlreadyRunning,        // another install, uninstall or -df job of the install folder runs (or
                           // the lock that keeps them apart cannot be made): nothing was written
    InstallFolderNotMade,  // the install folder could not be made
    FileNotCopied,         // a file of the package could not be copied into the install folder
    RegistrationFailed,    // the main module's registration failed
    StepsLeft,             // other steps could not be done (the end message's items)
    Installed,
};

// The outcome of the two that stands: the more serious one.
InstallOutcome MoreSerious(InstallOutcome a, InstallOutcome b);

// The exit code of an unattended install: 0 installed, 10 the package
// unreadable, 15 the install folder another program's, 16 already running
// (deployment tools retry it as Windows Installer's 1618), else 11 to 14 in
// the order above. Stable: deployment scripts test them (docs/deploy.md). They
// keep clear of 1 (a generic failure), 3 (the C runtime's abort), 5 (a crash
// under Wine) and the large codes of a crash on Windows.
int SilentExitCode(InstallOutcome outcome);

// A few words for the log: "installed", "the install folder could not be made", ...
std::string_view DescribeOutcome(InstallOutcome outcome);

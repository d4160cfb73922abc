#include "install_outcome.h"

// The smaller enumerator is the more serious, so reordering InstallOutcome would change which one
// stands.
InstallOutcome MoreSerious(InstallOutcome a, InstallOutcome b) { return a < b ? a : b; }

int SilentExitCode(InstallOutcome outcome) {
    switch (outcome) {
        case InstallOutcome::PackageUnreadable: return 10;
        case InstallOutcome::InstallFolderNotOurs: return 15;
        case InstallOutcome::AlreadyRunning: return 16;
        case InstallOutcome::InstallFolderNotMade: return 11;
        case InstallOutcome::FileNotCopied: return 12;
        case InstallOutcome::RegistrationFailed: return 13;
        case InstallOutcome::StepsLeft: return 14;
        case InstallOutcome::Installed: break;
    }
    return 0;
}

std::string_view DescribeOutcome(InstallOutcome outcome) {
    switch (outcome) {
        case InstallOutcome::PackageUnreadable: return "the package could not be read";
        case InstallOutcome::InstallFolderNotOurs: return "the install folder is another program's";
        case InstallOutcome::AlreadyRunning: return "another setup of the install folder runs";
        case InstallOutcome::InstallFolderNotMade: return "the install folder could not be made";
        case InstallOutcome::FileNotCopied: return "a file could not be copied";
        case InstallOutcome::RegistrationFailed: return "the main module's registration failed";
        case InstallOutcome::StepsLeft: return "steps are left to finish";
        case InstallOutcome::Installed: break;
    }
    return "installed";
}

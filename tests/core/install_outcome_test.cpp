#include <gtest/gtest.h>

#include <set>

#include "install_outcome.h"

namespace {

const InstallOutcome kEveryOutcome[] = {
    InstallOutcome::PackageUnreadable,  InstallOutcome::InstallFolderNotOurs, InstallOutcome::AlreadyRunning,
    InstallOutcome::InstallFolderNotMade,
    InstallOutcome::FileNotCopied,      InstallOutcome::RegistrationFailed,   InstallOutcome::StepsLeft,
    InstallOutcome::Installed};

// The codes are published in README.md and docs/deploy.md; deployment scripts test them.
TEST(SilentExitCode, GivesThePublishedCodes) {
    const struct {
        InstallOutcome outcome;
        int code;
    } published[] = {
        {InstallOutcome::Installed, 0},           {InstallOutcome::PackageUnreadable, 10},
        {InstallOutcome::InstallFolderNotMade, 11}, {InstallOutcome::FileNotCopied, 12},
        {InstallOutcome::RegistrationFailed, 13}, {InstallOutcome::StepsLeft, 14},
        {InstallOutcome::InstallFolderNotOurs, 15}, {InstallOutcome::AlreadyRunning, 16},
    };
    for (const auto& p : published) EXPECT_EQ(SilentExitCode(p.outcome), p.code) << DescribeOutcome(p.outcome);
}

TEST(SilentExitCode, EachOutcomeHasItsOwnCodeClearOfTheSystemsFailureCodes) {
    std::set<int> codes;
    std::set<std::string_view> descriptions;
    for (InstallOutcome outcome : kEveryOutcome) {
        const int code = SilentExitCode(outcome);
        EXPECT_TRUE(codes.insert(code).second) << code;
        EXPECT_TRUE(descriptions.insert(DescribeOutcome(outcome)).second) << DescribeOutcome(outcome);
        // 1: a generic failure; 3: the C runtime's abort; 5: a crash under Wine.
        EXPECT_TRUE(code == 0 || (code > 5 && code < 256)) << code;
    }
}

TEST(MoreSerious, TheEarlierEndOrTheGraverFailureStands) {
    const struct {
        InstallOutcome a, b, stands;
    } cases[] = {
        {InstallOutcome::Installed, InstallOutcome::StepsLeft, InstallOutcome::StepsLeft},
        {InstallOutcome::StepsLeft, InstallOutcome::RegistrationFailed, InstallOutcome::RegistrationFailed},
        // A main module not copied is also not registered: the copy is the cause.
        {InstallOutcome::RegistrationFailed, InstallOutcome::FileNotCopied, InstallOutcome::FileNotCopied},
        {InstallOutcome::FileNotCopied, InstallOutcome::StepsLeft, InstallOutcome::FileNotCopied},
        {InstallOutcome::Installed, InstallOutcome::Installed, InstallOutcome::Installed},
        {InstallOutcome::InstallFolderNotMade, InstallOutcome::Installed, InstallOutcome::InstallFolderNotMade},
        // Another program's folder ends the install before any folder is made.
        {InstallOutcome::InstallFolderNotOurs, InstallOutcome::InstallFolderNotMade, InstallOutcome::InstallFolderNotOurs},
        {InstallOutcome::PackageUnreadable, InstallOutcome::InstallFolderNotOurs, InstallOutcome::PackageUnreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoreSerious(c.a, c.b), c.stands) << DescribeOutcome(c.a) << " / " << DescribeOutcome(c.b);
        EXPECT_EQ(MoreSerious(c.b, c.a), c.stands) << DescribeOutcome(c.b) << " / " << DescribeOutcome(c.a);
    }
}

}  // namespace

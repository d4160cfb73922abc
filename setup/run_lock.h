// One run per install folder: the install, the uninstall and the -df job of
// one install folder never change the system at the same time. The lock is a
// file in the Windows folder, named for the install folder (RunLockFileName),
// held open without sharing and deleted when it is closed, by the system too
// when the run holding it is killed: nothing of a run that ended keeps the
// next one out. Only the system and administrators may write in that folder
// (its owner and access list are checked before each use), so a standard
// user cannot take the lock first.
#pragma once
#include <string>

#include "job_run.h"
#include "win32/handles.h"

// How taking the lock went.
enum class LockState {
    Held,
    Taken,        // another run of the folder holds it
    Unavailable,  // it cannot be made here: `why` says why
};

struct FolderLock {
    LockState state = LockState::Unavailable;
    UniqueFileHandle file;  // the lock, while it lives
    std::string why;        // for the log: the lock file, or why there is none
};

// The lock of `folder` (written any way; it need not exist yet), waiting up
// to `waitMs` while another run holds it.
FolderLock LockInstallFolder(const std::string& folder, unsigned long waitMs);

// `folder` as the system resolves it (the final path of its deepest part that
// exists, short names and links resolved, then the rest as written), upper-
// cased by the system's rule, as FolderKey compares it.
std::string ResolvedFolderKey(const std::string& folder);

// Waits, 30 s at most, for the registration commands the job started without
// waiting (JobRun::startedRegistrations), and logs how they ended. The
// uninstall asks it before it deletes Cache, where their modules lie.
void WaitForStartedRegistrations(JobRun& job);

// A job's hold of its install folder's lock, taken after the job's questions
// (a dialog left open never keeps other runs out) and held to its end. When
// the lock is not held, the job has said why (the message is logged always,
// shown as the job shows messages) and must change nothing.
class JobLock {
public:
    explicit JobLock(JobRun& job);
    // Before the lock goes, waits for the registration commands the job
    // started (WaitForStartedRegistrations): none of them may act after
    // another run has begun.
    ~JobLock();
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;

    explicit operator bool() const { return lock_.state == LockState::Held; }

private:
    JobRun& job_;
    FolderLock lock_;
};

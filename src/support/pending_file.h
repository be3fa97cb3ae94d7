// A file written under a pending name beside its final one and put in
// place in one rename, with or without replacing the final name, or thrown
// away. The only place the companions lock, rename or unlink what they write.
#pragma once

#include <string>
#include <sys/types.h>

#include "support/result.h"

// A file being written, under a pending name beside its final one.
struct PendingFile {
    int fd = -1;
    std::string temporary_path;
    std::string final_path;
    // The lock's own descriptor (of create_pending), held past the close of
    // `fd` and the rename into place until release_pending or
    // discard_pending: a run's two files stay locked until both are in place.
    int lock_fd = -1;
};

// What a rename into place does with a file already at the final name.
enum class Replacing { allowed, refused };

// Creates FINAL.PID.partial for `final_path` exclusively (only this process
// can have chosen its name) and locks it until it is released or discarded,
// so that a later run can tell a file whose writer was killed. The failure
// is "cannot write FINAL: REASON", or, when it is the pending name that
// fails (taken, or too long), "cannot write FINAL as FINAL.PID.partial
// while it is written: REASON".
Result<PendingFile> create_pending(const std::string& final_path);

// Creates a pending file of a name no other file has in the directory of
// `final_path`, FINAL.XXXXXX, which only its owner may read until it is
// given other permissions: 0, or the errno, with nothing created.
int create_unique_pending(PendingFile& file, const std::string& final_path);

// The permissions open() gives a new file: 0666 less the umask.
mode_t new_file_mode();

// Closes the pending file, if still open: 0, or the errno of the close
// (where a write that was deferred shows its error). Its lock is kept.
int close_pending(PendingFile& file);

// Closes the pending file and renames it to `path`: 0, EEXIST when
// replacing is refused and `path` exists (also when it appeared
// meanwhile), or the errno of the step that failed. On a failure the
// pending file stays, for another name or discard_pending.
int commit_pending(PendingFile& file, const std::string& path, Replacing replacing);
inline int commit_pending(PendingFile& file, Replacing replacing)
{
    return commit_pending(file, file.final_path, replacing);
}

// Renames a file just committed to `path` back to its pending name, as it
// was before the commit: 0, or the errno of the rename.
int take_back_pending(PendingFile& file, const std::string& path);

// Whether nothing holds the lock of the pending file at `path` any more (a
// writer that was killed left it): 0 when the lock is free, EBUSY when a
// writer holds it or the file is gone meanwhile, or the errno that keeps it
// from being known.
int pending_lock_free(const std::string& path);

// Gives up the lock of a file committed, once nothing more is to be done
// with it.
void release_pending(PendingFile& file);

// Removes the pending file, then closes it and gives up its lock.
void discard_pending(PendingFile& file);

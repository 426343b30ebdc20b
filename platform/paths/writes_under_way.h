// The program's own file writes under way, and the temporary files a run that ended in their midst
// left behind.
//
// Every file the program writes for the user (settings, usage reports, a PDF) is written whole into a
// temporary file beside it and then renamed over it (CFileReplacement, file_replacement.h). From the
// temporary's making until its rename (or removal) the write is under way: a quit that comes meanwhile
// lets it end (HoldWritesForTheEnd), so that what the user confirmed before the quit is in its file
// afterwards, whole. A write never waits on the user, so a slow disk only makes it slow; one whose folder
// stopped answering (a network share that went away) makes no progress at all, and the quit gives it up
// once nothing of it has moved for a while (WaitUntilNoWriteIsUnderWay).
//
// A run that ends in a write's midst all the same (kill -9, a crash, a power cut) leaves the write's
// temporary file. While a temporary exists it is recorded in the run's record folder (SetRecordFolder,
// the run's own folder, which only its run uses) as a symbolic link "write-<n>" to it; a later start
// that finds the run ended takes the records over and removes what they name, aside from the start
// (AdoptRecordedTemporaries): only regular files of the running user named as the program names its
// temporaries (IsTemporaryName).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace paths {

// Counts a write as under way for its lifetime, on the thread that makes it; `what` names it for the log
// (a file's path, or "the settings" for a group of writes). Made while the process ends
// (HoldWritesForTheEnd returned), it holds the thread that makes it until the process has ended: no
// write begins then.
class CWriteUnderWay {
public:
    explicit CWriteUnderWay(std::string what);
    ~CWriteUnderWay();
    CWriteUnderWay(const CWriteUnderWay&) = delete;
    CWriteUnderWay& operator=(const CWriteUnderWay&) = delete;

private:
    unsigned long m_id;
};

// A step of a write under way has ended (the file made, bytes written, flushed, closed, renamed).
void NoteWriteProgress();

// For the one that ends the process: when no write is under way, keeps any further write from
// beginning, for good, and returns true; false (nothing held) while one is.
bool HoldWritesForTheEnd();
// What is being written, the writes' names joined by ", "; "" when nothing is.
std::string DescribeWritesUnderWay();
// Returns true once no write is under way. False once, for `stallBound`, none of the writes under way
// has moved: no step of theirs ended and none of the threads that make them ran (a thread asleep in
// the kernel on a folder that stopped answering); `stalled` then names them.
bool WaitUntilNoWriteIsUnderWay(std::chrono::milliseconds stallBound, std::string& stalled);

// The folder the writes of this run record their temporaries in (the run's own, "" for none): set
// once the run has it, before anything writes.
void SetRecordFolder(const std::string& folder);

// The temporary file's name beside `target`: ".<target's name>.<8 lower-case hex digits>" (`suffix`).
std::string TemporaryName(std::string_view target, unsigned suffix);
// Whether `name` (a file name, no folder) is one TemporaryName makes.
bool IsTemporaryName(std::string_view name);

// Records `temporary` (an absolute path, or one relative to the working folder) as under way in the
// record folder; returns the record's path, "" when nothing was recorded. Drop the record with
// DropRecord once the temporary is gone.
std::string RecordTemporary(const std::string& temporary);
void DropRecord(const std::string& record);

// Takes over the records of `folder`, the record folder of a run that ended: each is recorded anew in this
// run's record folder and leaves `folder`; a thread of its own then removes what each names (only a regular
// file of this user's, not a link, with a name IsTemporaryName takes) and its record. So a temporary in a
// folder that stopped answering holds that thread alone, never the start; until it is removed its record
// stays, for a later run to take over. Returns whether `folder` holds no record any more.
bool AdoptRecordedTemporaries(const std::string& folder);
// Whether records taken over by AdoptRecordedTemporaries remain: the record folder is then kept for a later
// run.
bool AdoptedRecordsRemain();

}  // namespace paths

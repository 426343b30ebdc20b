// The program's own file writes under way, and the temporary files a run that ended in their midst
// left behind.
//
// Every file the program writes for the user (settings, usage reports, a PDF) is written whole into a
// temporary file beside it and then renamed over it (CFileReplacement, file_replacement.h). From the
// temporary's making until its rename (or removal) the write is under way: a quit that comes meanwhile
// lets it end (HoldWritesForTheEnd), so that what the user confirmed before the quit is in its file
// afterwards, whole. A write is bounded by itself (a slow disk makes it slow, nothing makes it wait on
// the user), so the quit's wait is too.
//
// A run that ends in a write's midst all the same (kill -9, a crash, a power cut) leaves the write's
// temporary file. While a temporary exists it is recorded in the run's record folder (SetRecordFolder,
// the run's own folder, which only its run uses) as a symbolic link "write-<n>" to it; a later start
// that finds the run ended removes what its records name (RemoveRecordedTemporaries): only regular
// files of the running user named as the program names its temporaries (IsTemporaryName).
#pragma once

#include <string>
#include <string_view>

namespace paths {

// Counts a write as under way for its lifetime. Made while the process ends (HoldWritesForTheEnd
// returned), it holds the thread that makes it until the process has ended: no write begins then.
class CWriteUnderWay {
public:
    CWriteUnderWay();
    ~CWriteUnderWay();
    CWriteUnderWay(const CWriteUnderWay&) = delete;
    CWriteUnderWay& operator=(const CWriteUnderWay&) = delete;
};

// For the one that ends the process: when no write is under way, keeps any further write from
// beginning, for good, and returns true; false (nothing held) while one is.
bool HoldWritesForTheEnd();
// Returns once no write is under way.
void WaitUntilNoWriteIsUnderWay();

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

// Removes the temporaries recorded in `folder`, the record folder of a run that ended, and their
// records. What a record names is removed only when it is a regular file of this user's, not a link,
// with a name IsTemporaryName takes.
void RemoveRecordedTemporaries(const std::string& folder);

}  // namespace paths

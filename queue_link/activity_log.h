// The activity log: what the heartbeat and the hot-folder watcher did, for the
// site to read. Background work has no other way to report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr const char* kActivityLogName = "JolexWatchedFolderLog.txt";
// Entries that carry outside text (script results, paths) are cut to this.
inline constexpr size_t kLogEntryLimit = 1023;

// Appends one time-stamped entry. Every failure is silent: the log must never
// stop the work it describes.
void WriteLog(std::string_view message);
// The same, with the message cut to kLogEntryLimit bytes.
void WriteLogCut(std::string_view message);

// Path of the log in the current base folder (the "Logs" folder is made).
std::string ActivityLogPath();
// The entry header for a time: two line feeds, 25 asterisks, a blank, the
// asctime text (which ends in a line feed), one more line feed.
std::string LogEntryHeader(long long wallSeconds);

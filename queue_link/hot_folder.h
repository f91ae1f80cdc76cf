// The hot-folder watcher: at each tick of its timer it takes at most one job
// file, the oldest ready one that has a job script, runs the script on it and
// files it away.
#pragma once

#include <cstdint>
#include <string>

// Starts watching baseFolderPath followed directly by hotFolder when there is
// a communication method, a hot folder and the folder exists. Always 0.
int16_t StartFolderWatcher();
// Always 0; the watched folder text stays.
int16_t StopFolderWatcher();
bool FolderWatcherRunning();

// The watched folder's path text; empty until a start found the folder.
const std::string& WatchedFolderText();

// The timer callback, and the work of one tick.
int32_t FolderTimerTick(void* unused);
void ProcessNextJobFile();

// Forgets what the watcher remembered between ticks (a new host run).
void ResetFolderWatcherMemory();

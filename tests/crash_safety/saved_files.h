#pragma once

// The files the system saves, each set up in the test's folder (the current
// directory, and the configuration folder for the settings) with a previous
// content and in-memory changes that a save then writes.

#include "tests/crash_safety/save_probe.h"

#include <cstddef>
#include <memory>

namespace mixotron::testing {

// The database maker's music database, "mp3DataBase.txt": `lines` entries on disk;
// a scan's additions and a few deletions in memory.
std::unique_ptr<SaveUnderTest> musicDatabaseSave(size_t lines);

// The mixer's track info cache, "Mixotron.idb": `records` on disk; new tracks and
// a re-analysed one in memory, saved by save().
std::unique_ptr<SaveUnderTest> trackCacheSave(size_t records);
// The same, saved when the cache is destroyed at shutdown.
std::unique_ptr<SaveUnderTest> trackCacheSaveAtShutdown(size_t records);
// The same, from a cache that held only half of the file: the other half is
// copied over from the old file while the new one is written.
std::unique_ptr<SaveUnderTest> trackCacheSaveCarryingUnloadedRecords(size_t records);

// The settings file: the setup tool's values, the mixer's layout and `otherValues`
// values of another program's key on disk; the mixer's new layout in memory.
std::unique_ptr<SaveUnderTest> settingsSave(size_t otherValues);

// A playlist of `paths` tracks replaced by an edited one.
std::unique_ptr<SaveUnderTest> playlistSave(size_t paths);

}  // namespace mixotron::testing

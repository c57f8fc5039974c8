#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The texts the database maker shows about the database, worked out here so that
// they can be checked without a window.
namespace mixotron::cratefiler {

// The status bar's first panel: "Total : 12 files".
std::string totalFilesText(std::size_t entryCount);

// The status bar's second panel: "12 matching files".
std::string matchingFilesText(std::size_t rowCount);

// The about window's count: "12 files in the database".
std::string databaseFilesText(std::size_t entryCount);

// The removal window's question: "Are you sure to delete 'Rock 1' ?".
std::string deletionQuestion(std::string_view discName);

// The scan's question when the disc is in the database already.
std::string updateQuestion(std::string_view discName);

// What the status bar says while a scan runs.
std::string scanProgressText(std::size_t filesFound, std::string_view folder);

// Why a disc name cannot be used, or nothing when it can. A name holding "="
// would cut every entry of the disc in the wrong place: the mixer takes all after
// the first "=" as the file's path and could load none of its files. A line break
// would split each entry into two lines.
std::optional<std::string> discNameRefusal(std::string_view discName);

// The note after a scan that stopped because the drive, or a folder on it, could
// not be read: what failed and that the database is unchanged.
std::string unreadDriveText(std::string_view folder, std::string_view reason,
                            std::string_view discName, bool replacing);

// The question when the main window closes while changes could not be saved.
std::string unsavedChangesQuestion(std::string_view saveError);

// The note after a scan that met files whose names hold line breaks.
std::string unstorableFilesText(std::size_t fileCount, std::string_view firstPath);

}  // namespace mixotron::cratefiler

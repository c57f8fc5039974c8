#include "cratefiler/texts.h"

#include "common/music_database_line.h"

namespace mixotron::cratefiler {

std::string totalFilesText(std::size_t entryCount) {
  return "Total : " + std::to_string(entryCount) + " files";
}

std::string matchingFilesText(std::size_t rowCount) {
  return std::to_string(rowCount) + " matching files";
}

std::string databaseFilesText(std::size_t entryCount) {
  return std::to_string(entryCount) + " files in the database";
}

std::string deletionQuestion(std::string_view discName) {
  return "Are you sure to delete '" + std::string(discName) + "' ?";
}

std::string updateQuestion(std::string_view discName) {
  return "CD '" + std::string(discName) + "' already is in the database. Do you want to update it?";
}

std::string scanProgressText(std::size_t filesFound, std::string_view folder) {
  return "Scanning: " + std::to_string(filesFound) + (filesFound == 1 ? " file" : " files") +
         " found, reading " + std::string(folder);
}

std::optional<std::string> discNameRefusal(std::string_view discName) {
  if (discName.find('=') != std::string_view::npos) {
    return "A CD name cannot contain \"=\": the mixer reads everything after the first "
           "\"=\" of an entry as the file's path, and could load no file of this CD. Please "
           "choose another name.";
  }
  if (holdsLineBreak(discName)) {
    return "A CD name cannot contain a line break. Please choose another name.";
  }
  return std::nullopt;
}

std::string unreadDriveText(std::string_view folder, std::string_view reason,
                            std::string_view discName, bool replacing) {
  std::string text = "The drive could not be read, so the scan was stopped:\n";
  if (!folder.empty()) text += std::string(folder) + ": ";
  text += std::string(reason) + ".\n\n";
  text += replacing ? "The entries of CD '" + std::string(discName) + "' are kept as they were."
                    : std::string("Nothing was added to the database.");
  return text;
}

std::string unsavedChangesQuestion(std::string_view saveError) {
  return "The last changes to the music database could not be saved:\n" +
         std::string(saveError) +
         "\n\nSave again, close anyway and lose the changes, or cancel?";
}

std::string unstorableFilesText(std::size_t fileCount, std::string_view firstPath) {
  std::string text = std::to_string(fileCount) +
                     (fileCount == 1 ? " file was" : " files were") +
                     " left out of the database: a line break in a file or folder name "
                     "cannot be stored in it. ";
  text += fileCount == 1 ? "The file is:\n" : "The first is:\n";
  text += firstPath;
  return text;
}

}  // namespace mixotron::cratefiler

#include "cratefiler/texts.h"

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

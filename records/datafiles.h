// The five data files of the lab and how their paths are formed: the current
// folder as the system reports it, "/", and the name (at the root this gives
// "//name", which the file system accepts). The journal is opened by its bare
// name. No program changes its current folder.
#pragma once

#include <string>

namespace records {

constexpr const char *kQuestFile1 = "Qest.txt";      // questions 1 to 5
constexpr const char *kQuestFile2 = "Qest1.txt";     // questions 6 to 10
constexpr const char *kStudentsFile = "Students.DAT";
constexpr const char *kInstructionsFile = "1.rtf";
constexpr const char *kTheoryFile = "1.htm";

std::string currentFolder();
std::string dataPath(const std::string &name);
// True when a regular file of that name exists (a folder does not count).
bool fileExists(const std::string &name);

} // namespace records

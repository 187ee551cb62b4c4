/*
 * Builds a data file's path from the process's current folder and tells whether a name is a
 * regular file; currentFolder doubles its buffer until getcwd fits and returns "" on any other
 * failure.
 */
#include "datafiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace records {

std::string currentFolder()
{
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::string dataPath(const std::string &name)
{
    return currentFolder() + "/" + name;
}

bool fileExists(const std::string &name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace records

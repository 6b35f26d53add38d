/*
 * Holds the text file type from InitFileTypes until ReleaseShared, otherwise null.
 */
#include "filetypes1.h"

namespace FileTypes1 {
std::unique_ptr<FileType> ptext;
}

/*
 * Builds the library path under Documents without creating the folder.
 */
#include "libraryfolder.h"

FolderItem LibraryFolder() {
    return SpecialFolder::Documents().Child(kLibraryFolderName);
}

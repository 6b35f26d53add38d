#pragma once

#include "platform/files.h"

// The folder of story files, directly inside the user's Documents folder. It need not exist.
inline const QString kLibraryFolderName = QStringLiteral("VizovUrez Bookshelf");
FolderItem LibraryFolder();

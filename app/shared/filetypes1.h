#pragma once

#include "platform/files.h"

#include <memory>

namespace FileTypes1 {
// The document file type "text".
extern std::unique_ptr<FileType> ptext;
}  // namespace FileTypes1

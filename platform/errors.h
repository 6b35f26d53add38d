#pragma once

#include <stdexcept>

// Raised when an operation is applied to an object reference that holds none: a folder item,
// a text stream or a speech channel that was never obtained.
class MissingObjectError : public std::runtime_error {
public:
    explicit MissingObjectError(const char* what) : std::runtime_error(what) {}
};

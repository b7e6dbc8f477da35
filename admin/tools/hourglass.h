#pragma once

#include "mysqlaccess/accessservices.h"

namespace quarim {

// The busy cursor for the length of a scope.
struct Hourglass {
    Hourglass() { mysqlaccess::accessServices().busyCursor->begin(); }
    ~Hourglass() { mysqlaccess::accessServices().busyCursor->end(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

} // namespace quarim

#pragma once

// The scanner's character classes under the name the scanner's source still
// includes; this header goes with that include line.
#include "mysqlaccess/parser/charclasses.h"

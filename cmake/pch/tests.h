// Precompiled once for every test program: the window set and GoogleTest.
#pragma once

#include "cmake/pch/widgets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

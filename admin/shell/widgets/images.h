#pragma once

#include <QIcon>

namespace quarim {

// Pictures of the main window's image list by index.
constexpr int kPicConnectionOpen = 3;
constexpr int kPicConnectionClosed = 4;
constexpr int kPicDatabaseActive = 8;
constexpr int kPicDatabaseInactive = 9;

QIcon picture(int index);

} // namespace quarim

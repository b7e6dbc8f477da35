#pragma once

#include <QString>
#include <QStringList>

namespace workstation {

// What the operator typed: the window writes these before each handler.
struct TlgEntryFields {
    QString headline;
    QString grade; // service marks text
    QString town;
    QString province;
    QString district;
    QString index;
    QString os;
    QString address;
    QString dest;
    QStringList memoLines;
    QString signature;
};

} // namespace workstation

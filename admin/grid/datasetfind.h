#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace mysqlaccess {
class TDataSet;
} // namespace mysqlaccess

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// The grid frames' Find over the listed fields: asks for the value through `ui`, moves the dataset to each match (OnFound gets
// the field that matched) and asks whether to go on forward or backward.
void FindInDataSet(platform::UiService& ui, mysqlaccess::TDataSet* dataSet, const QStringList& fieldNames,
                   const std::function<void(const QString&)>& onFound);

} // namespace quarim

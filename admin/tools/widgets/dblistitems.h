#pragma once

#include <QTreeWidgetItem>
#include <QVariant>

namespace quarim {

// The model object (table, query or report) a list item of the database window stands for.
constexpr int kDbItemObjectRole = Qt::UserRole;

template<typename T>
T* objectOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<T*>(reinterpret_cast<void*>(item->data(0, kDbItemObjectRole).value<quintptr>())) : nullptr;
}

inline void setObject(QTreeWidgetItem* item, void* object)
{
    item->setData(0, kDbItemObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

} // namespace quarim

#pragma once

#include <QTreeWidgetItem>
#include <QVariant>

namespace quarim {

// The database window's list items carry the object they show.
inline constexpr int kTreeItemObjectRole = Qt::UserRole;

template<typename T>
T* objectOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<T*>(reinterpret_cast<void*>(item->data(0, kTreeItemObjectRole).value<quintptr>())) : nullptr;
}

inline void setObject(QTreeWidgetItem* item, void* object)
{
    item->setData(0, kTreeItemObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

} // namespace quarim

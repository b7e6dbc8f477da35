#pragma once

#include <QString>

#include <vector>

namespace workstation {

// The column chooser's list: one entry per grid column, in column order, checked
// when the column is shown.
class ColumnChoice {
public:
    struct Entry {
        QString title;
        bool checked = false;
    };

    void fill(std::vector<Entry> entries) { m_entries = std::move(entries); }
    const std::vector<Entry>& entries() const { return m_entries; }
    void setChecked(int index, bool checked) { m_entries.at(size_t(index)).checked = checked; }

    // "Выбрать все" inverts every check; pressed twice it restores them.
    void invertAll();
    // Column i is shown exactly when entry i is checked.
    std::vector<bool> visibility() const;

private:
    std::vector<Entry> m_entries;
};

} // namespace workstation

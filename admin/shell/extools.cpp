/*
 * Keeps the external tools as owned records in a list, loaded from flat values under one fixed key
 * when the list is made: "Count", then Title, ExecPath and WorkPath with the index appended.
 * WriteBack replaces that key's whole content with the current list.
 */
#include "admin/shell/extools.h"

#include "admin/shell/settingsstore.h"

namespace quarim {
namespace {

const QString kExToolsKey = QStringLiteral("Software/Veltro/Quarim/ExTools");

} // namespace

TExTools::TExTools(SettingsStore& store)
    : m_store(store)
{
    m_store.createKey(kExToolsKey);
    // A missing count gives an empty list; missing texts read as empty.
    const int count = m_store.readInteger(kExToolsKey, QStringLiteral("Count")).value_or(0);
    for (int n = 0; n < count; ++n) {
        TExTool* tool = Add();
        const QString suffix = QString::number(n);
        tool->Title = m_store.readString(kExToolsKey, QStringLiteral("Title") + suffix).value_or(QString());
        tool->ExecPath = m_store.readString(kExToolsKey, QStringLiteral("ExecPath") + suffix).value_or(QString());
        tool->WorkPath = m_store.readString(kExToolsKey, QStringLiteral("WorkPath") + suffix).value_or(QString());
    }
}

// The returned pointer stays valid as the list grows, since each tool has its own heap object.
TExTool* TExTools::Add()
{
    m_items.push_back(std::make_unique<TExTool>());
    return m_items.back().get();
}

void TExTools::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

void TExTools::Move(int from, int to)
{
    // With A, B, C, Move(0, 2) erases A to leave B, C, then inserts it at 2 to give B, C, A; to
    // must be at most Count() - 1.
    auto tool = std::move(m_items.at(static_cast<size_t>(from)));
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(tool));
}

TExTool* TExTools::FindByTitle(const QString& title) const
{
    for (const auto& tool : m_items)
        if (tool->Title == title)
            return tool.get();
    return nullptr;
}

void TExTools::WriteBack()
{
    // Deleting first removes numbered values beyond the new count, e.g. Title5 after the list
    // shrank to three tools.
    m_store.deleteKey(kExToolsKey);
    m_store.createKey(kExToolsKey);
    m_store.writeString(kExToolsKey, QStringLiteral("Count"), QString::number(Count()));
    for (int n = 0; n < Count(); ++n) {
        const QString suffix = QString::number(n);
        m_store.writeString(kExToolsKey, QStringLiteral("Title") + suffix, GetItem(n)->Title);
        m_store.writeString(kExToolsKey, QStringLiteral("ExecPath") + suffix, GetItem(n)->ExecPath);
        m_store.writeString(kExToolsKey, QStringLiteral("WorkPath") + suffix, GetItem(n)->WorkPath);
    }
}

} // namespace quarim

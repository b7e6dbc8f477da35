/*
 * Opens the file that keeps window placements, and reads and writes a window's placement in it.
 * FormSettingsFile opens the file once and remembers either the open file or its refusal, so later
 * calls give the same result without retrying. ReadPlacement takes each field from a section,
 * falling back to the caller's defaults. WritePlacement writes the fields through SettingsWrites,
 * which keeps the first failed outcome so the user can be told once through TellFailure.
 */
#include "workstation/core/forms/formsettings.h"

#include "platform/uiservice.h"
#include "workstation/core/settings/extinifile.h"

#include <QDir>

namespace workstation {

namespace {

const QString kMaximize = QStringLiteral("maximize");
const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

} // namespace

FormSettingsFile::FormSettingsFile() = default;

FormSettingsFile::~FormSettingsFile() = default;

TExtIniFile* FormSettingsFile::Open(const QString& folder)
{
    // The first call decides for the whole run: once the file is open or refused, a later folder
    // is ignored, and after a refusal the result is null.
    if (m_file || m_refusal)
        return m_file.get();
    m_path = QDir(folder).filePath(QString::fromLatin1(kFormSettingsFileName));
    // The file is kept only when it reports no refusal; otherwise it is dropped, and m_refusal
    // makes later calls return null at once.
    auto file = std::make_unique<TExtIniFile>(m_path);
    m_refusal = file->refusal();
    if (!m_refusal)
        m_file = std::move(file);
    return m_file.get();
}

WindowPlacement ReadPlacement(TExtIniFile& file, const QString& section, const WindowPlacement& defaults)
{
    WindowPlacement p;
    p.maximize = file.ReadBool(section, kMaximize, defaults.maximize);
    p.top = file.ReadInteger(section, kTop, defaults.top);
    p.left = file.ReadInteger(section, kLeft, defaults.left);
    p.width = file.ReadInteger(section, kWidth, defaults.width);
    p.height = file.ReadInteger(section, kHeight, defaults.height);
    return p;
}

platform::Outcome WritePlacement(TExtIniFile& file, const QString& section, const WindowPlacement& placement)
{
    SettingsWrites writes(file);
    writes.Bool(section, kMaximize, placement.maximize);
    writes.Integer(section, kTop, placement.top);
    writes.Integer(section, kLeft, placement.left);
    writes.Integer(section, kWidth, placement.width);
    writes.Integer(section, kHeight, placement.height);
    return writes.Outcome();
}

void SettingsWrites::keep(platform::Outcome written)
{
    // Only the first failure is kept; later writes still run, but their outcomes, failed or not,
    // never replace it.
    if (m_outcome.ok())
        m_outcome = std::move(written);
}

void SettingsWrites::Bool(const QString& section, const QString& key, bool value)
{
    keep(m_file.WriteBool(section, key, value));
}

void SettingsWrites::Integer(const QString& section, const QString& key, int value)
{
    keep(m_file.WriteInteger(section, key, value));
}

void SettingsWrites::TellFailure(platform::UiService& ui) const
{
    // Nothing is shown when every write succeeded; otherwise one error box names the file.
    if (!m_outcome.ok())
        ui.messageBox(QStringLiteral("Ошибка"),
                      m_outcome.text(QStringLiteral("Настройки окна не сохранены в файл"), m_file.fileName()),
                      platform::MsgIcon::Error, platform::MsgOk);
}

} // namespace workstation

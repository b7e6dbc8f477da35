/*
 * Gives Qt's own file dialog Russian column headers and entry types, and shows times and sizes in
 * the program locale. It does this with a display-only proxy between the dialog's file system
 * model and its views. It also widens the places sidebar to fit its longest entry.
 */
#include "platform/widgets/filedialogtexts.h"

#include "platform/programlocale.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

#include <algorithm>

namespace platform {
namespace {

// The file system model's columns.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kTimeColumn = 3;

// Only the display text of a QFileSystemModel's valid entries and the horizontal headers change;
// every other role and source passes through unchanged.
class ProgramTextsProxy final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case kTypeColumn:
            return typeText(info);
        case kTimeColumn:
            return programLocale().toString(info.lastModified(), QLocale::ShortFormat);
        case kSizeColumn:
            // Folders show an empty size column instead of a size.
            return info.isDir() ? QString() : programLocale().formattedDataSize(info.size());
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only horizontal display headers are replaced; column 0 is the name column.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0:
                return QStringLiteral("Имя");
            case kSizeColumn:
                return QStringLiteral("Размер");
            case kTypeColumn:
                return QStringLiteral("Тип");
            case kTimeColumn:
                return QStringLiteral("Изменен");
            default:
                break;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    static QString typeText(const QFileInfo& info)
    {
        if (info.isDir())
            return QStringLiteral("Папка");
        const QString suffix = info.suffix();
        // For example, "report.csv" reads "Файл CSV", and a file without an extension reads
        // "Файл".
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
    }
};

} // namespace

void useProgramTexts(QFileDialog& dialog)
{
    // Only the dialog's own widgets can take a proxy; a desktop's dialog speaks
    // the desktop's language anyway.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An English program (its default locale English) keeps Qt's own texts.
    if (QLocale().language() == programLocale().language())
        dialog.setProxyModel(new ProgramTextsProxy(&dialog));
    // The places on the left ("Компьютер") read whole.
    if (auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar")); places && places->model()) {
        // Room beyond the text for the entry's icon and the view's margins.
        constexpr int kIconAndMargins = 48;
        int widest = 0;
        // The widest text in column 0 over all rows, measured in the sidebar's own font.
        for (int row = 0; row < places->model()->rowCount(); ++row)
            widest = std::max(widest, places->fontMetrics().horizontalAdvance(places->model()->index(row, 0).data().toString()));
        places->setMinimumWidth(widest + kIconAndMargins);
    }
}

} // namespace platform

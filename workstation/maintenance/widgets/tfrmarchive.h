#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;

namespace workstation {

// "Сброс данных в архив": the date before which rows move to the archive.
class TfrmArchive : public QDialog {
    Q_OBJECT
public:
    // The date field starts at today.
    explicit TfrmArchive(const QDate& today, QWidget* parent = nullptr);
    QDate Date() const;
    void SetDate(const QDate& date);

private:
    QDateEdit* m_date;
};

} // namespace workstation

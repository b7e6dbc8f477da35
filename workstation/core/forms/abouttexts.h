#pragma once

#include <QString>

namespace workstation {

// Texts of the about box. The version text goes into the work journal at every start.
inline const QString kAboutCaption = QStringLiteral("О программе...");
inline const QString kAboutDescription = QStringLiteral("Прием платежей");
inline const QString kProgramVersion = QStringLiteral("5.5.702");
inline const QString kProgramDate = QStringLiteral("2024-02-20");
inline const QString kAboutOrganisation = QStringLiteral("Отдел автоматизации почтовой связи");
inline const QString kAboutYears = QStringLiteral("2004-2024");

// Version and date on two lines.
QString AboutVersionText();

// Where the about box leaves its version text: the cash-module framework's logger,
// which writes trace records into the work journal. Without one the text goes nowhere.
class IVersionTrace {
public:
    virtual ~IVersionTrace() = default;
    virtual void Trace(const QString& text) = 0;
};

} // namespace workstation

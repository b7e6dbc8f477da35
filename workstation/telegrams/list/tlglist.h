#pragma once

#include "workstation/telegrams/record/tlgrecord.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace workstation {

// The shift a telegram list shows.
struct TlgShift {
    int operId = 0;
    QString date;        // eight digits, year month day
    QString displayDate; // "dd.mm.yyyy"
    QString operName;
};

// The current shift: the operator on duty and the day of the shift's opening time.
TlgShift CurrentTlgShift(int operId, const QString& shiftDay, const QString& operName);

// "Просмотр телеграмм за текущую смену" for the operator's current shift, else the
// date and the operator.
QString TlgListCaption(const TlgShift& shown, const TlgShift& current);

struct TlgListFilter {
    QString mainDatabase; // [COMMON] DatabaseName
    int depart = 0;
    int number = 0;
    bool output = true;
    bool input = true;
};
// The list statement of the shift; empty when the main database name is not a
// usable identifier or the shift date is not eight digits.
QString TlgListSql(const TlgShift& shift, const TlgListFilter& filter);

// The parser panel of an outgoing row: each section's label, its text and "'".
QStringList ParsedTlgLines(const QString& text, const TlgSections& sections);
// A section's text: its length of characters from its position (from 1).
QString TlgSectionText(const QString& text, const TlgSectionPos& pos);

// A field read as a whole number; nothing for an empty, NULL or other text.
std::optional<int> WholeNumber(const QString& text);

// The fields of the current row the menus depend on, as the list read them.
struct TlgRowState {
    bool hasRows = false;
    QString direct;
    QString status;
    QString refund;
    QString paymentId;
    QString useCash;         // tlg_type.cash of the row's type
    QString paySourceNumber; // the payment's check number, empty when none
    QString dayNumber;
};

// Main menu items that depend on the row.
struct TlgMenuState {
    bool cancel = false;   // "Отменить"
    bool annul = false;    // "Аннулировать"
    bool markSent = false; // "Пометить отправленной"
    bool current = false;  // "Текущая", "Копия", "Распечатать"
};
TlgMenuState TlgMenus(const TlgRowState& row);

// The grid's popup menu.
struct TlgPopupState {
    bool view = false;       // "Текущая"
    bool copy = false;       // "Копия"
    bool pay = false;        // "Оплатить"
    bool printCheck = false; // "Печать чека"
    bool send = false;       // "Отправить"
};
TlgPopupState TlgPopup(const TlgRowState& row, bool useCash);

} // namespace workstation

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <initializer_list>

namespace vorlink {

// One output of ScanText: an integer for "%d", a text for "%A", "%D", "%s".
class ScanOut {
public:
    static constexpr int kDefaultCapacity = 64;

    ScanOut(std::nullptr_t) {}
    ScanOut(int* number)
        : m_number(number)
    {
    }
    // A field without a width takes at most capacity characters.
    ScanOut(QByteArray* text, int capacity = kDefaultCapacity)
        : m_text(text)
        , m_capacity(capacity)
    {
    }

    int* number() const { return m_number; }
    QByteArray* text() const { return m_text; }
    int capacity() const { return m_capacity; }

private:
    int* m_number = nullptr;
    QByteArray* m_text = nullptr;
    int m_capacity = 0;
};

// Matches a telegram header or service message against a format and returns
// the number of fields stored; matching stops at the first mismatch.
//   ordinary characters match themselves, "%%" a percent sign, "% " one or more blanks;
//   "%" ["."] [w] letter is a field: A telegram letters, D digits as text,
//   d digits as a number, s characters that are not white space.
// With a width the field takes exactly w characters; with "." an "A" field may
// end early. A number or a digit field that would not fit its output is not read.
int ScanText(QByteArrayView format, QByteArrayView text, std::initializer_list<ScanOut> outputs);

bool IsTelegramLetter(unsigned char byte);

} // namespace vorlink

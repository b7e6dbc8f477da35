#pragma once

#include <QString>
#include <QStringList>

// A string list whose whole text uses a settable line break. The data sheet keeps
// CR LF; the SQL splitter and the macro expansion set it empty and use the list as
// a buffer of pieces.
class TVXStringList : public QStringList {
public:
    TVXStringList() = default;
    TVXStringList(const QStringList& lines)
        : QStringList(lines)
    {
    }
    virtual ~TVXStringList() = default;

    const QString& LineBreak() const { return m_lineBreak; }
    void SetLineBreak(const QString& lineBreak) { m_lineBreak = lineBreak; }

    // Every line followed by the line break, the last one too.
    virtual QString GetTextStr() const;
    // Every character of the line break ends a line, and a run of them counts as
    // one, so empty lines vanish; with an empty line break the text is one line.
    virtual void SetTextStr(const QString& text);

    QString Text() const { return GetTextStr(); }
    void SetText(const QString& text) { SetTextStr(text); }

    // The lines as comma text: a line holding a blank, a control character, a
    // comma or a double quote is written in double quotes with inner quotes doubled.
    QString CommaText() const;
    // Values separated by commas or blanks; a value in double quotes may hold both,
    // and a doubled quote inside stands for one.
    void SetCommaText(const QString& text);

private:
    QString m_lineBreak = QStringLiteral("\r\n");
};

#pragma once

#include <QByteArray>
#include <QString>

namespace mysqlaccess {
class TDataSet;
class TField;
} // namespace mysqlaccess

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

struct TExTool;

// The BLOB editor's copy of one field's bytes and its round trips: to and from
// the field, files and an external tool's temporary copy.
class BlobContent {
public:
    QByteArray Content;
    bool ToolStarted = false;
    QString TempFileName;

    // The field of that name; nullptr when the dataset has none.
    static mysqlaccess::TField* FindField(mysqlaccess::TDataSet* dataSet, const QString& fieldName);
    // The field's bytes (a BLOB or memo field; nothing for others). False when the
    // field is missing: then only the content is emptied.
    bool LoadFromField(mysqlaccess::TDataSet* dataSet, const QString& fieldName);
    // Into the field, putting the dataset into edit state unless it is editing or
    // inserting; empty content makes the field NULL. Not posted. Content the field
    // holds already is not written: a text the connection shows with '?' for what
    // its set lacks would be stored as those '?'.
    void WriteToField(mysqlaccess::TDataSet* dataSet, const QString& fieldName) const;
    // Throws, naming the field, when the content is a TEXT column's value shown
    // through a connection whose set lacks some of its characters ('?' for each),
    // and the row, read again as its table holds it, holds other characters there
    // or cannot be read: such bytes are no copy of the stored text to hand out.
    void CheckShownWhole(mysqlaccess::TDataSet* dataSet, const QString& fieldName) const;

    // The largest value a LONGBLOB statement can carry in practice.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    // The file's bytes into the content; throws with the reason when it is missing,
    // a link, a pipe, a device, a folder or larger than kMaxFileBytes.
    void LoadFromFile(const QString& fileName);

    // Writes a temporary copy and hands it to the tool: "*.ext" opens the copy (its
    // name ending in ".ext") with the desktop's handler, otherwise the tool's
    // program, when it exists, gets the copy's name. Not waited for, failures not
    // reported. False when nothing was started.
    bool OpenWith(const TExTool& tool);
    // The tool's copy back into the content; false when no tool was started since
    // the last load or its copy is gone. Throws when the copy cannot be read, as
    // LoadFromFile: what took its name (a link, say) is not followed.
    bool ReadToolResult();
    // After a file's bytes were loaded (from a file or a tool's copy) for a TEXT
    // column: they are the file's text, read as its byte order mark declares, or as
    // UTF-8, or as the encoding the user names for bytes that are no UTF-8, and are
    // kept in the column's form. False when the user declined or the bytes are no
    // text of the encoding named (said in a box): the caller puts back what it had.
    // Other columns keep the bytes as they are.
    bool TakeFileText(platform::UiService& ui, mysqlaccess::TDataSet* dataSet, const QString& fieldName, const QString& fileName);

    // The Text page's text of the content: a TEXT column's in the connection's
    // character set, as the row holds it; a BLOB's as UTF-8. The page gives back what
    // it shows, so bytes its text would not give back as they are (no text of the
    // column's set, no UTF-8 in a BLOB) are only shown, refusal saying why. The editor
    // holds a line break as LF: a text whose every line break is CR LF is given to it
    // with LF and gets its CR LF back.
    struct PageText {
        QString text;
        bool crlf = false;
        QString refusal;
    };
    PageText TextPage(mysqlaccess::TDataSet* dataSet, const QString& fieldName) const;
    // Why an editor's copy of page.text would not come back as the content (a
    // character it keeps its own way); empty when it would.
    QString EditorRefusal(mysqlaccess::TDataSet* dataSet, const QString& fieldName, const PageText& page,
                          const QString& editorText) const;
    // The page's edited text as the content. Throws, leaving the content, when the
    // column cannot hold one of its characters.
    void TakePageText(mysqlaccess::TDataSet* dataSet, const QString& fieldName, const QString& edited, bool crlf);
    // The "General" page's view ("Hex:" or "Normal:") of the first kViewedBytes: a
    // view of megabytes froze the window for seconds as it was laid out.
    static constexpr qsizetype kViewedBytes = 64 * 1024;
    QString GeneralViewText(mysqlaccess::TDataSet* dataSet, const QString& fieldName, bool hex) const;
    // Text as the content, in the column's form as the Text page's.
    void SetContentText(mysqlaccess::TDataSet* dataSet, const QString& fieldName, const QString& text);

    // "2.38 MB", "1.46 KB", "1024 bytes".
    static QString SizeText(qint64 size);
    static QString TypeText(bool empty, const QString& imageDescription);
    // The picture format a reader detects, as the type panel names it.
    static QString ImageDescription(const QByteArray& format);

    // The "Normal:" view: bytes as characters, tabs expanded to 8, other control
    // characters shown as dots. The "Hex:" view: 16 bytes a line with their offset.
    static QString NormalViewText(const QString& text);
    static QString HexViewText(const QByteArray& bytes);
    // The length of the text's longest line.
    static qsizetype LongestLine(const QString& text);
};

inline const QString kBlobCaption = QStringLiteral("BLOB");
inline const QString kOpenWithFirst = QStringLiteral("First open the blob data by using Open With...");
inline const QString kOnlyOneFile = QStringLiteral("Only one file can be loaded");

} // namespace quarim

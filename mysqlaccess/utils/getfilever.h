#pragma once

#include "mysqlaccess/utils/versionresource.h"
#include "platform/filebytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text entries of a file's version resource, read in the order CompanyName,
// FileDescription, FileVersion, InternalName, LegalCopyright, OriginalFilename,
// ProductName, ProductVersion, ProductType. Reading stops at the first entry the
// resource lacks; entries with empty values are left out. Nothing is reported: a
// missing file or resource leaves the lists empty.
class TGetVersionInfoFromFile {
public:
    explicit TGetVersionInfoFromFile(const QString& fileName);

    void LoadFromFile(const QString& fileName);
    // The resource given as the bytes of the section; its texts are UTF-8, and an
    // entry that is not is taken as missing.
    void LoadFromResource(const platform::FileBytes& resource);

    // Value of the first entry of that name, without regard to case; empty when none.
    QString GetValue(const QString& name) const;

    const QString& FileName() const { return m_fileName; } // empty when the file did not exist
    const QStringList& Names() const { return m_names; }
    const QStringList& Values() const { return m_values; }

private:
    QString m_fileName;
    QStringList m_values;
    QStringList m_names;
};

// The bytes of a named section of an ELF file; empty when the file is not ELF or
// has no such section.
platform::FileBytes ReadElfSection(const QString& fileName, const QByteArray& sectionName);

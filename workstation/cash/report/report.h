#pragma once

#include "workstation/cash/report/xmltree.h"
#include "workstation/core/journal/cashlogger.h"

#include <QByteArray>

namespace workstation {

class DbConnection;
class DbQuery;

class IReport {
public:
    virtual ~IReport() = default;
    virtual void Run() = 0;
};

class IReportLoader {
public:
    virtual ~IReportLoader() = default;
    // The loaded tree, owned by the loader; none when loading failed.
    virtual CXML* Load() = 0;
};

class IReportSaver {
public:
    // The shift report keeps its text saver by the common base of several kinds.
    virtual ~IReportSaver() = default;
    virtual void Save(CElement* tree) = 0;
};

// Binds one loader to one saver (neither owned): a failed load skips the saver.
class CReportEntity : public IReport {
public:
    CReportEntity(IReportLoader* loader, IReportSaver* saver)
        : m_loader(loader)
        , m_saver(saver)
    {
    }
    void Run() override;

private:
    IReportLoader* m_loader;
    IReportSaver* m_saver;
};

class CReportLoaderEntity : public IReportLoader {
public:
    // Drops the previous load's elements; the declaration and code pages stay.
    CXML* Load() override;

protected:
    CXML m_xml;
};

class CReportLoaderDataSet : public CReportLoaderEntity {
public:
    // One attribute per field of the current row, in field order, in 1251 ("" for NULL).
    static void AddFields(const DbQuery& dataset, CElement* element);
    // One "subbody" child per row; the dataset ends on the record it started on.
    static void AddRows(DbQuery& dataset, CElement* element);
};

class CReportSaverEntity : public IReportSaver {
public:
    explicit CReportSaverEntity(ILogger* logger = nullptr)
        : m_logger(logger)
    {
    }

    void Save(CElement*) override {}
    void SetLogger(ILogger* logger) { m_logger = logger; }
    void Log(const QString& text) const;

    // The first attribute of that name; a missing one is logged and reads as "".
    QByteArray GetValue(const CElement* element, const QByteArray& name) const;
    // Leading blanks, a sign and the leading digits count ("12.50" gives 12); else 0.
    int32_t GetIntValue(const CElement* element, const QByteArray& name) const;
    // '.' as decimal separator; a text that is no number gives 0.
    double GetFloatValue(const CElement* element, const QByteArray& name) const;

private:
    ILogger* m_logger;
};

// Text savers append their document (1251 bytes) to Text.
class CReportSaverToString : public CReportSaverEntity {
public:
    using CReportSaverEntity::CReportSaverEntity;
    QByteArray GetText() const { return m_text; }

protected:
    QByteArray m_text;
};

// Savers that write rows of the shift tables on the payments connection (not owned).
class CReportSaverToDatabase : public CReportSaverEntity {
public:
    CReportSaverToDatabase(DbConnection* connection, ILogger* logger)
        : CReportSaverEntity(logger)
        , m_connection(connection)
    {
    }

protected:
    DbConnection* m_connection;
};

} // namespace workstation

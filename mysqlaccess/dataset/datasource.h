#pragma once

#include "mysqlaccess/dataset/dataset.h"
#include "mysqlaccess/dataset/dbtypes.h"

#include <QString>

#include <functional>
#include <vector>

namespace mysqlaccess {

class TDataLink;

// Joins a dataset to the links (grids, master links) that follow it.
class TDataSource : private DataSetFollower {
public:
    TDataSource() = default;
    ~TDataSource() override;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    TDataSetState State() const;
    // True when a link of this source leads to the given dataset (master chains).
    bool IsLinkedTo(const TDataSet* dataSet) const;

    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnStateChange;

private:
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField* field) override;
    void DataSetDestroyed() override;

    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    std::vector<TDataLink*> m_links;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void EditingChanged() {}
    // The dataset is about to post: controls write their pending change.
    virtual void UpdateData() {}
    // The dataset leaves edit mode or moves: controls write their pending change.
    virtual void CheckBrowseMode() {}

private:
    void DataEvent(TDataEvent event, TField* field);
    TDataSource* m_dataSource = nullptr;
    bool m_wasActive = false;
};

// The link of a detail dataset to its master: any change of the master's record
// or state reaches OnMasterChange, the master closing reaches OnMasterDisable.
class TMasterDataLink : public TDataLink {
public:
    // Master field names, separated by ';'.
    const QString& FieldNames() const { return m_fieldNames; }
    void SetFieldNames(const QString& names) { m_fieldNames = names; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;

private:
    QString m_fieldNames;
};

} // namespace mysqlaccess

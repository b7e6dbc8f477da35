/*
 * Relays a dataset's events to the links that follow it. A TDataSource registers as its dataset's
 * follower, and each TDataLink adds itself to one source's list. A dataset event therefore passes
 * from the source to each link, and the link dispatches it to one virtual hook. Source and link
 * point at each other without owning one another, so each destructor detaches its own side first.
 * A source reads as inactive when it is disabled or has no dataset, and its links follow that
 * state.
 */
#include "mysqlaccess/dataset/datasource.h"

#include "mysqlaccess/dataset/dataset.h"

#include <algorithm>

namespace mysqlaccess {

TDataSource::~TDataSource()
{
    // Clearing each link's pointer keeps that link's destructor from later erasing itself from
    // this source's freed list.
    for (TDataLink* link : m_links)
        link->m_dataSource = nullptr;
    // Unregisters from the dataset so it never calls back into this object. The deUpdateState this
    // sends still reaches the links listed here, and they now see themselves inactive.
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveFollower(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->AddFollower(this);
    // Any change of dataset is reported as a state change so links recompute Active. Swapping one
    // open dataset for another leaves them active, so they get EditingChanged.
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::DataSetDestroyed()
{
    // The dataset is already going away, so RemoveFollower is not called. Links then see the
    // source as inactive.
    m_dataSet = nullptr;
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    DataEvent(deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const
{
    // A disabled source reports dsInactive even while its dataset is open, and that is what turns
    // its links inactive.
    return m_dataSet && m_enabled ? m_dataSet->State() : dsInactive;
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const
{
    return m_dataSet == dataSet;
}

void TDataSource::DataEvent(TDataEvent event, TField* field)
{
    if (event == deUpdateState && OnStateChange)
        OnStateChange(*this);
    // Iterates a copy because a link's handler may attach or detach links, which changes m_links
    // during the loop.
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links)
        link->DataEvent(event, field);
    // Only value and position events reach OnDataChange. The field is passed only for
    // deFieldChange; null means the whole record.
    if (OnDataChange
        && (event == deFieldChange || event == deRecordChange || event == deDataSetChange || event == deDataSetScroll))
        OnDataChange(*this, event == deFieldChange ? field : nullptr);
}

TDataLink::~TDataLink()
{
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == m_dataSource)
        return;
    // Compares activity before and after the move, so moving a link between two active sources
    // raises no ActiveChanged.
    const bool wasActive = Active();
    if (m_dataSource)
        std::erase(m_dataSource->m_links, this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->m_links.push_back(this);
    // Re-synced so that the next deUpdateState compares against the new source's state.
    m_wasActive = Active();
    if (m_wasActive != wasActive)
        ActiveChanged();
}

TDataSet* TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    return m_dataSource && m_dataSource->State() != dsInactive;
}

void TDataLink::DataEvent(TDataEvent event, TField* field)
{
    switch (event) {
    case deUpdateState: {
        const bool active = Active();
        // An unchanged activity means the dataset changed state while active, for example from
        // browse to edit.
        if (active != m_wasActive) {
            m_wasActive = active;
            ActiveChanged();
        } else {
            EditingChanged();
        }
        break;
    }
    case deFieldChange:
    case deRecordChange:
        RecordChanged(field);
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled();
        break;
    case deLayoutChange:
    case deFieldListChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateData();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    default:
        break;
    }
}

void TMasterDataLink::ActiveChanged()
{
    if (Active()) {
        if (OnMasterChange)
            OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TMasterDataLink::RecordChanged(TField* field)
{
    if (!OnMasterChange || !Active())
        return;
    // A null field means the whole record changed. A single-field change counts only for a name in
    // the ';' list, matched without case: with 'ID;Code', a change of 'code' fires and one of
    // 'Name' does not. An empty list ignores every single-field change.
    if (field) {
        const QStringList names = m_fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!names.contains(field->FieldName(), Qt::CaseInsensitive))
            return;
    }
    OnMasterChange();
}

} // namespace mysqlaccess

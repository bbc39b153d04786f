/*
 * Turns dataset, data source and data-link notifications into strings appended to one shared Log,
 * so tests can compare whole sequences. EventName maps a data event to its name. TRecLink logs
 * every data event it receives and then hands the event to the base link. It also keeps the scroll
 * distances and UpdateData calls it sees in public fields. Record installs closures on the
 * dataset's and the source's handlers that push fixed names into the same Log. Those closures hold
 * the Log by reference, so it must outlive every dataset and source passed to Record.
 */
#pragma once
// Records every event of a dataset, of a data source and of data links as
// short strings, in the order they happen.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "data/data_source.h"
#include "data/dataset.h"

namespace memds {

inline const char* EventName(data::TDataEvent e)
{
    // Lookup is by the enumeration's underlying value, so these names must stay in the same order
    // as data::TDataEvent's enumerators.
    static const char* names[] = {"deFieldChange",    "deRecordChange",    "deDataSetChange",      "deDataSetScroll",
                                  "deLayoutChange",   "deUpdateRecord",    "deUpdateState",        "deCheckBrowseMode",
                                  "dePropertyChange", "deFieldListChange", "deFocusControl",       "deParentScroll",
                                  "deConnectChange",  "deReconcileError",  "deDisabledStateChange"};
    return names[static_cast<int>(e)];
}

using Log = std::vector<std::string>;

// A link that logs the data events it receives ("link:<event>", scroll
// events with their distance) and the distance of DataSetScrolled.
class TRecLink : public data::TDataLink {
public:
    explicit TRecLink(Log* log, std::string name = "link") : FLog(log), FName(std::move(name)) {}
    // The scroll and disabled-state events carry a number, which is printed in brackets, for
    // example "link:deDataSetScroll(-3)". Field changes are logged by name alone, whatever info
    // carries.
    void DataEvent(data::TDataEvent event, intptr_t info) override
    {
        // A null log turns the link into a silent one whose events are still passed on; the 4-row
        // link in the window tests is built this way.
        if (FLog && event != data::TDataEvent::deFieldChange) {
            if (event == data::TDataEvent::deDataSetScroll || event == data::TDataEvent::deDisabledStateChange)
                FLog->push_back(fmt::format("{}:{}({})", FName, EventName(event), info));
            else
                FLog->push_back(fmt::format("{}:{}", FName, EventName(event)));
        } else if (FLog) {
            FLog->push_back(FName + ":deFieldChange");
        }
        // The event is logged before the base link handles it, so an entry appears even when the
        // handling frees other links.
        data::TDataLink::DataEvent(event, info);
    }
    void DataSetScrolled(int distance) override
    {
        // Every call is kept; the window tests look only at the last distance and clear the vector
        // before each step.
        Scrolled.push_back(distance);
        data::TDataLink::DataSetScrolled(distance);
    }
    // Only counts the call and does not forward it to the base link.
    void UpdateData() override { ++UpdateDataCalls; }
    std::vector<int> Scrolled;
    int UpdateDataCalls = 0;

private:
    Log* FLog;
    std::string FName;
};

// Attaches a logging handler to every event of the dataset and the source.
inline void Record(Log& log, data::TDataSet& ds, data::TDataSource* src = nullptr)
{
    // The name is a string literal kept by pointer. The handler is bound with the dataset as its
    // owner object.
    auto ev = [&log, &ds](const char* name) {
        return data::TDataSetNotifyEvent::Bind(&ds, [&log, name](data::TDataSet*) { log.push_back(name); });
    };
    // Each assignment replaces any handler the dataset already had, so calling Record twice does
    // not log an event twice.
    ds.BeforeOpen = ev("BeforeOpen");
    ds.AfterOpen = ev("AfterOpen");
    ds.BeforeClose = ev("BeforeClose");
    ds.AfterClose = ev("AfterClose");
    ds.BeforeInsert = ev("BeforeInsert");
    ds.AfterInsert = ev("AfterInsert");
    ds.BeforeEdit = ev("BeforeEdit");
    ds.AfterEdit = ev("AfterEdit");
    ds.BeforePost = ev("BeforePost");
    ds.AfterPost = ev("AfterPost");
    ds.BeforeCancel = ev("BeforeCancel");
    ds.AfterCancel = ev("AfterCancel");
    ds.BeforeDelete = ev("BeforeDelete");
    ds.AfterDelete = ev("AfterDelete");
    ds.BeforeScroll = ev("BeforeScroll");
    ds.AfterScroll = ev("AfterScroll");
    ds.BeforeRefresh = ev("BeforeRefresh");
    ds.AfterRefresh = ev("AfterRefresh");
    ds.OnNewRecord = ev("OnNewRecord");
    if (src) {
        src->OnStateChange =
            data::TNotifyEvent::Bind(src, [&log](components::TObject*) { log.push_back("OnStateChange"); });
        // A data change not tied to one field arrives with a null field and is logged as
        // "OnDataChange(nil)".
        src->OnDataChange = data::TDataChangeEvent::Bind(src, [&log](components::TObject*, data::TField* f) {
            log.push_back(f ? "OnDataChange(" + core::ToUtf8(f->FieldName()) + ")" : "OnDataChange(nil)");
        });
        src->OnUpdateData =
            data::TNotifyEvent::Bind(src, [&log](components::TObject*) { log.push_back("OnUpdateData"); });
    }
}

} // namespace memds

// TCustomClientDataSet: expression and callback filters on the engine
// cursor, finding with the filter, and the open/close of that state.
#include "components/persistent.h"
#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/db_error.h"
#include "data/field.h"
#include "data/field_types.h"
#include "data/fields.h"
#include "data/filter/filter_parser.h"

namespace data {

namespace {

// The dataset's fields as the filter parser sees them.
class TDataSetFieldSource final : public IFilterFieldSource {
public:
    explicit TDataSetFieldSource(const TDataSet& ds) : FDataSet(ds) {}
    bool FindField(std::u16string_view name, TFilterFieldInfo& out) const override
    {
        TField* f = FDataSet.FindField(name);
        if (!f)
            return false;
        out = Info(f);
        return true;
    }
    std::vector<TFilterFieldInfo> AllFields() const override
    {
        std::vector<TFilterFieldInfo> all;
        for (int i = 0; i < FDataSet.FieldCount(); ++i)
            all.push_back(Info(FDataSet.Fields()[i]));
        return all;
    }
    // 8-bit string fields hold one byte per character.
    std::string TranslateToStored(std::u16string_view text) const override { return TStringField::ToStored(text); }

private:
    static TFilterFieldInfo Info(TField* f)
    {
        TFilterFieldInfo info;
        info.FieldNo = f->FieldNo();
        info.FieldName = f->FieldName();
        info.DataType = f->DataType();
        info.Size = f->Size();
        info.FieldKind = f->FieldKind();
        info.Origin = f->Origin();
        return info;
    }
    const TDataSet& FDataSet;
};

} // namespace

std::vector<uint8_t> TCustomClientDataSet::ParseFilterText(const std::u16string& text, TFilterOptions options) const
{
    TDataSetFieldSource source(*this);
    TExprParser parser(source, true, nullptr, u"", {TParserOption::poExtSyntax}, options, u"");
    parser.SetExprParams(text, options, {TParserOption::poExtSyntax}, u"");
    return parser.FilterData();
}

std::vector<uint8_t> TCustomClientDataSet::LocateFilter(const std::vector<TLocateKey>& keys,
                                                        TFilterOptions options) const
{
    TDataSetFieldSource source(*this);
    return LocateFilterData(source, keys, options);
}

std::vector<uint8_t> TCustomClientDataSet::ParseExpression(const std::u16string& text, TParserOptions parserOptions,
                                                           const std::u16string& fieldName) const
{
    TDataSetFieldSource source(*this);
    TExprParser parser(source, true, nullptr, fieldName, parserOptions, {}, text);
    return parser.FilterData();
}

void TCustomClientDataSet::DropFilter(engine::hDSFilter& handle)
{
    if (handle != 0 && FDSCursor)
        FDSCursor->DropFilter(handle);
    handle = 0;
}

void TCustomClientDataSet::AddExprFilter(const std::u16string& text, TFilterOptions options)
{
    DropFilter(FExprFilter);
    if (text.empty())
        return;
    const std::vector<uint8_t> blob = ParseFilterText(text, options);
    engine::hDSFilter handle = 0;
    Check(FDSCursor->AddFilter(blob.data(), static_cast<std::uint32_t>(blob.size()), &handle));
    FExprFilter = handle;
}

engine::DSBool TCustomClientDataSet::FilterCallback(engine::DSClientData client, const std::uint8_t* record)
{
    auto* ds = reinterpret_cast<TCustomClientDataSet*>(client);
    bool accept = true;
    const std::uint8_t* saveBuffer = ds->FFilterBuffer;
    ds->FFilterBuffer = record;
    const TDataSetState saveState = ds->SetTempState(TDataSetState::dsFilter);
    try {
        if (const TFilterRecordEvent& handler = ds->OnFilterRecord())
            handler(ds, accept);
    } catch (...) {
        // an exception in the handler must not unwind through the engine
        components::HandleException(std::current_exception());
    }
    ds->RestoreState(saveState);
    ds->FFilterBuffer = saveBuffer;
    return accept ? 1 : 0;
}

void TCustomClientDataSet::AddFuncFilter()
{
    DropFilter(FFuncFilter);
    engine::hDSFilter handle = 0;
    Check(FDSCursor->AddFilterCallBack(reinterpret_cast<engine::DSClientData>(this), &FilterCallback, &handle));
    FFuncFilter = handle;
}

void TCustomClientDataSet::ActivateFilters()
{
    if (!Filter().empty())
        AddExprFilter(Filter(), FilterOptions());
    if (OnFilterRecord())
        AddFuncFilter();
}

void TCustomClientDataSet::DeactivateFilters()
{
    DropFilter(FFuncFilter);
    DropFilter(FExprFilter);
}

void TCustomClientDataSet::SetFiltered(bool value)
{
    if (!Active()) {
        TDataSet::SetFiltered(value);
        return;
    }
    CheckBrowseMode();
    if (value != Filtered()) {
        // The status filter is cleared: its view of the change log goes with
        // it, as when StatusFilter is set to [].
        if (FStatusFilter.Bits() != 0) {
            if (!FFieldsIndex && FIndexName == u"CHANGEINDEX")
                SetIndexName(u"DEFAULT_ORDER");
            Check(FDSBase->SetProp(engine::dspropCHANGEINDEX_VIEW, 0));
            FStatusFilter = {};
        }
        DropFindCursor();
        Check(FDSCursor->MoveToBOF());
        if (value) {
            try {
                ActivateFilters();
            } catch (...) {
                DeactivateFilters();
                First();
                throw;
            }
        } else {
            DeactivateFilters();
        }
        FStatusFilter = {};
        TDataSet::SetFiltered(value);
    }
    First();
}

void TCustomClientDataSet::SetFilterText(const std::u16string& value)
{
    if (Active() && Filtered()) {
        CheckBrowseMode();
        if (value != Filter()) {
            // The previous filter is gone once a new text is tried; a text that
            // does not parse raises and Filter keeps its previous text, so the
            // visible records and the property disagree. Put the old one back.
            try {
                AddExprFilter(value, FilterOptions());
            } catch (...) {
                try {
                    AddExprFilter(Filter(), FilterOptions());
                } catch (...) {}
                First();
                throw;
            }
        }
        DropFindCursor();
        First();
    } else if (Active()) {
        // Only stored; a text that does not parse raises when the filter is
        // next used. The cursor kept for finding has the old filter.
        DropFindCursor();
    }
    TDataSet::SetFilterText(value);
}

void TCustomClientDataSet::SetFilterOptions(TFilterOptions value)
{
    if (Active() && Filtered()) {
        CheckBrowseMode();
        if (value.Bits() != FilterOptions().Bits())
            AddExprFilter(Filter(), value);
        DropFindCursor();
        First();
    } else if (Active()) {
        DropFindCursor();
    }
    TDataSet::SetFilterOptions(value);
}

void TCustomClientDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler)
{
    if (Active() && Filtered()) {
        CheckBrowseMode();
        const bool had = static_cast<bool>(OnFilterRecord());
        TDataSet::SetOnFilterRecord(handler);
        if (!had && handler)
            AddFuncFilter();
        else if (had && !handler)
            DropFilter(FFuncFilter);
        DropFindCursor();
        First();
        return;
    }
    if (Active())
        DropFindCursor();
    TDataSet::SetOnFilterRecord(handler);
}

bool TCustomClientDataSet::FindRecord(bool restart, bool goForward)
{
    CheckBrowseMode();
    UpdateCursorPos();
    CursorPosChanged();
    DoBeforeScroll();
    engine::IDSCursor* cursor = FDSCursor.get();
    // Set when the lookup cursor already stands on the answer.
    bool positioned = false;
    engine::EngineResult r = engine::DBERR_NONE;
    if (!Filtered()) {
        // The record the search starts from, taken before the filters touch the cursor.
        std::vector<uint8_t> current(static_cast<std::size_t>(BookmarkSize()));
        if (!restart)
            Check(FDSCursor->GetCurrentBookMark(current.data()));
        if (restart)
            DropFindCursor();
        if (!FFindCursor) {
            // The clone takes the filters over from the dataset's cursor,
            // which must be left without them however this ends.
            try {
                ActivateFilters();
                engine::DSRef<engine::IDSCursor> clone;
                Check(engine::CreateDSCursor(clone.put()));
                Check(clone->CloneCursor(FDSCursor.get()));
                FFindCursor = std::move(clone);
            } catch (...) {
                DeactivateFilters();
                throw;
            }
            DeactivateFilters();
        }
        if (!restart && (FFindCursor->MoveToBookMark(current.data()) != engine::DBERR_NONE ||
                         FFindCursor->GetCurrentRecord(nullptr) != engine::DBERR_NONE)) {
            // The filter does not accept the current record, so the lookup
            // cursor has no place for it: the answer is the first record
            // after (or before) it, in the dataset's order, that it accepts.
            r = SeekAccepted(current, goForward);
            positioned = true;
        }
        cursor = FFindCursor.get();
    }
    if (!positioned) {
        if (goForward) {
            if (restart)
                Check(cursor->MoveToBOF());
            r = cursor->MoveRelative(1);
        } else {
            if (restart)
                Check(cursor->MoveToEOF());
            r = cursor->MoveRelative(-1);
        }
    }
    if (cursor != FDSCursor.get() && r == engine::DBERR_NONE) {
        std::vector<uint8_t> bookmark(static_cast<std::size_t>(BookmarkSize()));
        Check(cursor->GetCurrentBookMark(bookmark.data()));
        FDSCursor->MoveToBookMark(bookmark.data());
        r = FDSCursor->GetCurrentRecord(nullptr);
    }
    bool found = false;
    if (r == engine::DBERR_NONE) {
        Resync({TResyncModeItem::rmExact, TResyncModeItem::rmCenter});
        found = true;
        DoAfterScroll();
    }
    SetFound(found);
    return found;
}

engine::EngineResult TCustomClientDataSet::SeekAccepted(const std::vector<uint8_t>& from, bool goForward)
{
    engine::DSRef<engine::IDSCursor> walker;
    Check(engine::CreateDSCursor(walker.put()));
    Check(walker->CloneCursor(FDSCursor.get()));
    const engine::EngineResult at = walker->MoveToBookMark(from.data());
    if (at != engine::DBERR_NONE && at != engine::DBERR_BOF && at != engine::DBERR_EOF)
        Check(goForward ? walker->MoveToBOF() : walker->MoveToEOF()); // the record is gone: from an end
    std::vector<uint8_t> bookmark(static_cast<std::size_t>(BookmarkSize()));
    for (;;) {
        const engine::EngineResult r = walker->MoveRelative(goForward ? 1 : -1);
        if (r != engine::DBERR_NONE)
            return r;
        Check(walker->GetCurrentBookMark(bookmark.data()));
        if (FFindCursor->MoveToBookMark(bookmark.data()) == engine::DBERR_NONE &&
            FFindCursor->GetCurrentRecord(nullptr) == engine::DBERR_NONE)
            return engine::DBERR_NONE;
    }
}

// ------------------------------------------------------------------ open and close

void TCustomClientDataSet::OpenExtras()
{
    for (TKeyBuffer& key : FKeyBuffers)
        key = TKeyBuffer{false, false, 0, std::vector<uint8_t>(static_cast<std::size_t>(FRecordSize), 0)};
    FKeyBuffer = nullptr;
    if (!FIndexName.empty()) {
        if (FFieldsIndex)
            SortOnFieldList(FIndexName);
        else
            SwitchToIndex(FIndexName);
    }
    ReadIndexInfo();
    if (Filtered())
        ActivateFilters();
}

void TCustomClientDataSet::CloseExtras()
{
    FFindCursor = {};
    FExprFilter = 0;
    FFuncFilter = 0;
    FFilterBuffer = nullptr;
    for (TKeyBuffer& key : FKeyBuffers)
        key = TKeyBuffer{};
    FKeyBuffer = nullptr;
    FRanged = false;
    FIndexFieldNos.clear();
}

} // namespace data

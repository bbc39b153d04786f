// The lookup list of the data grid's editor: the lookup dataset's rows by
// their list field, each with its key values.
#include "grids/popup_data_list.h"

#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"

namespace grids {

DEFINE_CLASS(TPopupDataList)
END_CLASS

TPopupDataList::TPopupDataList(components::TComponent* owner) : TPopupListbox(owner) {}

void TPopupDataList::ClearListSource()
{
    FListSource = nullptr;
    FKeyField.clear();
    FListField.clear();
    FKeys.clear();
    Items().clear();
    SetItemIndex(-1);
}

void TPopupDataList::SetListSource(data::TDataSource* source, const std::u16string& keyFields,
                                   const std::u16string& listField)
{
    ClearListSource();
    FListSource = source;
    FKeyField = keyFields;
    FListField = listField;
    data::TDataSet* ds = source ? source->DataSet() : nullptr;
    // Only a browsing dataset is walked: moving an edited one would post it.
    if (!ds || ds->State() != data::TDataSetState::dsBrowse)
        return;
    data::TField* list = ds->FieldByName(listField);
    std::vector<std::u16string> texts;
    std::vector<core::Variant> keys;
    const data::TBookmark here = ds->Bookmark();
    ds->DisableControls();
    struct Restore {
        data::TDataSet* D;
        const data::TBookmark& B;
        ~Restore()
        {
            try {
                if (!B.empty() && D->BookmarkValid(B))
                    D->GotoBookmark(B);
            } catch (...) {
                // The list is read; where the cursor ends up is not worth a failure.
            }
            D->EnableControls();
        }
    } restore{ds, here};
    for (ds->First(); !ds->Eof(); ds->Next()) {
        texts.push_back(list->DisplayText());
        keys.push_back(ds->FieldValues(keyFields));
    }
    Items() = std::move(texts);
    FKeys = std::move(keys);
}

core::Variant TPopupDataList::KeyValue() const
{
    const int i = ItemIndex();
    return i >= 0 && static_cast<size_t>(i) < FKeys.size() ? FKeys[static_cast<size_t>(i)] : core::Null();
}

void TPopupDataList::SetKeyValue(const core::Variant& value)
{
    for (size_t i = 0; i < FKeys.size(); ++i)
        if (data::SameLookupKey(FKeys[i], value)) {
            SetItemIndex(static_cast<int>(i));
            return;
        }
    SetItemIndex(-1);
}

} // namespace grids

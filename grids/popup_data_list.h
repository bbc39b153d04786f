#pragma once
// TPopupDataList: the list a lookup field's editor drops down. It shows the
// rows of the lookup dataset (reached through a data source) by their list
// field and keeps each row's key values, so that the row chosen gives the
// key to write into the edited dataset's key fields.
#include <string>
#include <vector>

#include "core/variant.h"
#include "grids/popup_listbox.h"

namespace data {
class TDataSource;
}

namespace grids {

class TPopupDataList : public TPopupListbox {
    DECLARE_CLASS(TPopupDataList, TPopupListbox)
public:
    explicit TPopupDataList(components::TComponent* owner);

    // Attaches the list to `source`'s dataset and reads its rows: the text of
    // `listField`, keyed by the values of `keyFields` (names separated by
    // ';'). The dataset's current record is kept. Without a source (or an
    // open dataset) the list is empty.
    void SetListSource(data::TDataSource* source, const std::u16string& keyFields, const std::u16string& listField);
    void ClearListSource();
    data::TDataSource* ListSource() const { return FListSource; }
    const std::u16string& KeyField() const { return FKeyField; }
    const std::u16string& ListField() const { return FListField; }

    // The key values of the selected row (Null when none is selected); setting
    // selects the row with those key values (none when there is none).
    core::Variant KeyValue() const;
    void SetKeyValue(const core::Variant& value);

private:
    data::TDataSource* FListSource = nullptr;
    std::u16string FKeyField, FListField;
    std::vector<core::Variant> FKeys;
};

} // namespace grids

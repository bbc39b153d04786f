#pragma once
// TStringItems: a published list of strings (a column's PickList), stored in
// a form description as the defined property "Strings", a list of strings.
#include <string>
#include <vector>

#include "components/persistent.h"

namespace grids {

class TStringItems : public components::TPersistent {
    DECLARE_CLASS(TStringItems, components::TPersistent)
public:
    TStringItems() = default;

    std::vector<std::u16string>& Strings() { return FStrings; }
    const std::vector<std::u16string>& Strings() const { return FStrings; }
    void SetStrings(const std::vector<std::u16string>& value) { FStrings = value; }
    bool Empty() const { return FStrings.empty(); }

    void Assign(components::TPersistent* source) override;
    void DefineProperties(components::TFiler& filer) override;

private:
    std::vector<std::u16string> FStrings;
};

} // namespace grids

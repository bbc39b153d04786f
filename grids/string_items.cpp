// The published string list: copying and the "Strings" property.
#include "grids/string_items.h"

#include "components/filer.h"
#include "components/reader.h"
#include "components/writer.h"

namespace grids {

using namespace components;

// Copies and streams a list of strings as one published property. Assign copies the strings from
// another TStringItems, clears them when the source is null, and passes any other source to the
// base. DefineProperties writes "Strings" only if the list differs from the ancestor's, or, with
// no ancestor, is non-empty.
DEFINE_CLASS(TStringItems)
END_CLASS

void TStringItems::Assign(TPersistent* source)
{
    if (auto* s = dynamic_cast<TStringItems*>(source)) {
        FStrings = s->FStrings;
        return;
    }
    if (!source) {
        FStrings.clear();
        return;
    }
    TPersistent::Assign(source);
}

void TStringItems::DefineProperties(TFiler& filer)
{
    const auto* ancestor = dynamic_cast<const TStringItems*>(filer.Ancestor());
    const bool differs = ancestor ? ancestor->FStrings != FStrings : !FStrings.empty();
    filer.DefineProperty(
        u"Strings",
        [this](TReader& r) {
            // Clears before reading, so loading replaces the strings rather than appending to
            // them.
            FStrings.clear();
            r.ReadListBegin();
            while (!r.EndOfList())
                FStrings.push_back(r.ReadString());
            r.ReadListEnd();
        },
        [this](TWriter& w) {
            w.WriteListBegin();
            for (const std::u16string& s : FStrings)
                w.WriteString(s);
            w.WriteListEnd();
        },
        differs);
}

} // namespace grids

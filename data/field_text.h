#pragma once
// The other text fields: TWideStringField (16-bit text of at most Size
// characters, kept by the storage as a 2-byte length in bytes followed by the
// characters) and TGuidField (a string field holding a GUID in braces).
#include <string>

#include "data/field_types.h"

namespace data {

class TWideStringField : public TTextFieldBase {
    DECLARE_CLASS(TWideStringField, TTextFieldBase)
public:
    explicit TWideStringField(components::TComponent* owner);

    void CheckTypeSize(int value) override;
    std::u16string GetAsString() const override;
    int GetDataSize() const override { return (FSize + 1) * 2; }
    // Longer text is cut at Size characters, as for 8-bit string fields.
    void SetAsString(const std::u16string& value) override;
};

class TGuidField : public TStringField {
    DECLARE_CLASS(TGuidField, TStringField)
public:
    explicit TGuidField(components::TComponent* owner);

    // A GUID is 38 characters: any other size is invalid.
    void CheckTypeSize(int value) override;
    int GetDefaultWidth() const override { return 38; }
    // Empty text clears; anything else must be "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
    void SetAsString(const std::u16string& value) override;

    static bool IsGuidText(std::u16string_view text);
};

} // namespace data

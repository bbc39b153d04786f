/*
 * Blob-backed fields whose values live outside the record buffer and pass through blob streams
 * created by the dataset. Every accessor goes through ReadBlob or WriteBlob. ReadBlob fetches the
 * whole blob as bytes. WriteBlob pushes bytes into a write-mode stream and flushes it. Memo text
 * is converted through TStringField's stored form. Wide memo text is stored as raw UTF-16 code
 * units, two bytes each. Graphic fields keep the plain blob behaviour.
 */
#include "data/field_blob.h"

#include <cstring>

#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_types.h"

namespace data {

using components::TComponent;

TBlobField::TBlobField(TComponent* owner) : TBlobField(owner, TFieldType::ftBlob) {}

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner) { SetDataTypeInit(type); }

void TBlobField::CheckTypeSize(int value)
{
    // Zero is accepted; only a negative size is rejected.
    if (value < 0)
        DatabaseError(msg::InvalidFieldSize);
}

namespace {
// The caller hears of a failed store; the stream must not try again (and
// report the same failure a second time) when it is destroyed.
void FlushOrDrop(TDataSetBlobStream& stream)
{
    try {
        // Flush is where the written value is stored, so its failure is the one the caller must
        // see.
        stream.Flush();
    } catch (...) {
        stream.Detach();
        throw;
    }
}
} // namespace

// Blob values are moved through the dataset's blob streams, so the field
// works with any dataset that keeps blobs.
bool TBlobField::ReadBlob(core::Bytes& value) const
{
    // Cleared first, so a null blob or a missing stream leaves the value empty.
    value.clear();
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    std::unique_ptr<TDataSetBlobStream> stream =
        FDataSet->CreateBlobStream(const_cast<TBlobField*>(this), TBlobStreamMode::bmRead);
    // No stream, or a null blob, returns false with an empty value. Callers that ignore the result
    // therefore see an empty blob.
    if (!stream || stream->IsNull())
        return false;
    value = stream->Data();
    return true;
}

void TBlobField::WriteBlob(const core::Bytes* value)
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    std::unique_ptr<TDataSetBlobStream> stream = FDataSet->CreateBlobStream(this, TBlobStreamMode::bmWrite);
    // A dataset that cannot open a write stream for this field is reported as an access error.
    if (!stream)
        AccessError(u"String");
    // A null pointer or empty bytes writes nothing, so the flush stores whatever the fresh write
    // stream holds.
    if (value && !value->empty())
        stream->WriteBuffer(value->data(), value->size());
    FlushOrDrop(*stream);
}

void TBlobField::LoadFromStream(core::TStream& source)
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    std::unique_ptr<TDataSetBlobStream> stream = FDataSet->CreateBlobStream(this, TBlobStreamMode::bmWrite);
    if (!stream)
        AccessError(u"String");
    // If the copy fails, the stream is detached so that its destruction does not try to store the
    // partly copied value.
    try {
        stream->CopyFrom(source, 0);
    } catch (...) {
        stream->Detach();
        throw;
    }
    FlushOrDrop(*stream);
}

void TBlobField::SaveToStream(core::TStream& dest) const
{
    core::Bytes v;
    // The result is ignored: a null blob writes nothing to dest.
    ReadBlob(v);
    if (!v.empty())
        dest.WriteBuffer(v.data(), v.size());
}

void TBlobField::LoadFromFile(const std::u16string& fileName)
{
    core::TFileStream file(core::ToUtf8(fileName), core::TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TBlobField::SaveToFile(const std::u16string& fileName) const
{
    core::Bytes v;
    ReadBlob(v);
    // A null blob is saved as an empty file.
    core::SaveFileAtomically(core::ToUtf8(fileName), v);
}

int64_t TBlobField::BlobSize() const
{
    core::Bytes v;
    ReadBlob(v);
    // The size is found by reading the whole blob and counting its bytes.
    return static_cast<int64_t>(v.size());
}

core::Bytes TBlobField::GetAsBytes() const
{
    core::Bytes v;
    ReadBlob(v);
    return v;
}

std::u16string TBlobField::GetAsString() const
{
    core::Bytes v;
    ReadBlob(v);
    // Memo bytes are turned into text by TStringField's conversion from stored form, the inverse
    // of SetAsString below.
    return TStringField::FromStored(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
}

core::Variant TBlobField::GetAsVariant() const
{
    core::Bytes v;
    if (!ReadBlob(v))
        return core::Null();
    return v;
}

// Both display text and edit text show the class description, never the blob contents.
void TBlobField::GetText(std::u16string& text, bool) const { text = GetClassDesc(); }

// Empty bytes are passed as a null pointer, which writes no bytes.
void TBlobField::SetAsBytes(const core::Bytes& value) { WriteBlob(value.empty() ? nullptr : &value); }

void TBlobField::SetAsString(const std::u16string& value)
{
    const std::string stored = TStringField::ToStored(value);
    const core::Bytes bytes(stored.begin(), stored.end());
    SetAsBytes(bytes);
}

void TBlobField::SetVarValue(const core::Variant& value) { SetBytesOrText(value); }

// Memo fields transliterate by default, matching Default(1) on the Transliterate property below.
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, TFieldType::ftMemo) { FTransliterate = true; }

core::Variant TMemoField::GetAsVariant() const
{
    if (IsNull())
        return core::Null();
    return GetAsString();
}

TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner, TFieldType::ftWideMemo) {}

std::u16string TWideMemoField::GetAsString() const
{
    core::Bytes v;
    ReadBlob(v);
    // Two bytes make one character, and an odd trailing byte is dropped: 5 bytes give 2
    // characters.
    std::u16string out(v.size() / 2, u'\0');
    if (!out.empty())
        std::memcpy(out.data(), v.data(), out.size() * 2);
    return out;
}

core::Variant TWideMemoField::GetAsVariant() const
{
    if (IsNull())
        return core::Null();
    return GetAsString();
}

void TWideMemoField::SetAsString(const std::u16string& value)
{
    // Each code unit is copied as two bytes in native order, the layout GetAsString reads back.
    core::Bytes bytes(value.size() * 2);
    if (!value.empty())
        std::memcpy(bytes.data(), value.data(), bytes.size());
    SetAsBytes(bytes);
}

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner, TFieldType::ftGraphic) {}

// clang-format off
// clang-format off
DEFINE_CLASS(TBlobField)
    .Property(u"Size", &TBlobField::Size, &TBlobField::SetSize).Default(0)
END_CLASS
DEFINE_CLASS(TMemoField)
    .Property(u"Transliterate", &TMemoField::Transliterate, &TMemoField::SetTransliterate).Default(1)
END_CLASS
// clang-format on
DEFINE_CLASS(TWideMemoField)
END_CLASS
DEFINE_CLASS(TGraphicField)
END_CLASS
// clang-format on

} // namespace data

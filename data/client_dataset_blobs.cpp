// TCustomClientDataSet: blob values through streams over the engine's blob
// store, and the release of blobs an abandoned edit created.
#include "data/client_dataset.h"

namespace data {

// The value is read from and written to the engine record in the record
// buffer of the state the stream was made in.
std::unique_ptr<TDataSetBlobStream> TCustomClientDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    if (!field || field->DataSet() != this)
        return nullptr;
    auto stream = std::make_unique<TDataSetBlobStream>(field, mode);
    TCustomClientDataSet* self = this;
    const TRecordBuffer buffer = GetActiveRecBuf();
    auto load = [self, field, buffer](core::Bytes& value) {
        value.clear();
        engine::IDSCursor* cursor = self->DSCursor();
        if (!buffer || !cursor || field->FieldNo() < 1)
            return false;
        const auto fieldNo = static_cast<std::uint32_t>(field->FieldNo());
        engine::DSBool blank = 0;
        self->Check(cursor->GetField(buffer, fieldNo, nullptr, &blank));
        if (blank)
            return false;
        std::uint32_t length = 0;
        self->Check(cursor->GetBlobLen(buffer, fieldNo, &length));
        value.resize(length);
        if (length == 0)
            return true;
        const engine::EngineResult r = cursor->GetBlob(buffer, fieldNo, 0, value.data(), &length);
        if (r == engine::DBERR_FIELDISBLANK) {
            value.clear();
            return false;
        }
        self->Check(r);
        value.resize(length);
        return true;
    };
    auto store = [self, field, buffer](const core::Bytes* value) {
        engine::IDSCursor* cursor = self->DSCursor();
        // The buffer must still be the one being edited (not a recycled window row).
        if (!buffer || !cursor || self->GetActiveRecBuf() != buffer)
            DatabaseError(msg::NotEditing, self);
        if (field->FieldNo() < 1)
            DatabaseErrorFmt(nullptr, "Field '{}' not found", core::ToUtf8(field->DisplayName()));
        const auto fieldNo = static_cast<std::uint32_t>(field->FieldNo());
        if (value)
            self->Check(cursor->PutBlob(buffer, fieldNo, 0, value->data(), static_cast<std::uint32_t>(value->size())));
        else
            self->Check(cursor->PutBlob(buffer, fieldNo, 0, nullptr, 0));
    };
    stream->Open(load, store);
    return stream;
}

void TCustomClientDataSet::InternalCancel()
{
    if (!FDSBase)
        return;
    const TFieldList& fields = FieldList();
    bool hasBlobs = false;
    for (int i = 0; i < fields.Count() && !hasBlobs; ++i)
        hasBlobs = fields.Fields(i)->IsBlob();
    if (!hasBlobs)
        return;
    // Blob values written during the abandoned edit are given back: each one
    // the edit buffer names (a value a stored record uses stays), then those
    // of cursors that have gone. Another cursor's edit keeps its values. An
    // engine that keeps them until its next commit has nothing to do here.
    const TRecordBuffer buffer = GetActiveRecBuf();
    auto release = [this](std::uint32_t id) {
        const engine::EngineResult r = FDSBase->ReleaseBlobs(id);
        if (r != engine::DBERR_NOTSUPPORTED)
            Check(r);
    };
    if (buffer && FDSCursor) {
        for (int i = 0; i < fields.Count(); ++i) {
            const TField* f = fields.Fields(i);
            if (!f->IsBlob() || f->FieldKind() != TFieldKind::fkData || f->FieldNo() < 1)
                continue;
            std::uint32_t id = 0;
            engine::DSBool blank = 1;
            if (FDSCursor->GetField(buffer, static_cast<std::uint32_t>(f->FieldNo()), &id, &blank) ==
                    engine::DBERR_NONE &&
                !blank && id != 0 && !(id & engine::dsDELAYEDBIT))
                release(id);
        }
    }
    release(0);
}

} // namespace data

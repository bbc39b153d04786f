// DSCursor: properties, descriptors and the change callback.
#include "engine/cursor_lock.h"
#include "engine/dscursor.h"

#include <cstring>

namespace engine {

// ---------------------------------------------------------------------------
// Properties and descriptors

EngineResult DSCursor::GetCursorProps(DSProps* props) noexcept
{
    CURSOR_LOCK();
    // The table's properties are taken first; only the record buffer size, which is the table's
    // record size, and the bookmark size are then set by the cursor.
    if (EngineResult r = table_->GetProps(props))
        return r;
    props->iRecBufSize = table_->data().recSize;
    props->iBookMarkSize = DSBOOKMARKSIZE;
    return DBERR_NONE;
}

EngineResult DSCursor::GetIndexDescs(DSBool currentOnly, DSIDXDesc* indexes) noexcept
{
    CURSOR_LOCK();
    if (!indexes)
        return DBERR_INVALIDPARAM;
    // With currentOnly exactly one descriptor is written, that of the cursor's current order;
    // otherwise the table fills the buffer with its own list.
    if (currentOnly) {
        *indexes = order_->desc();
        return DBERR_NONE;
    }
    return table_->GetIndexDescs(indexes);
}

EngineResult DSCursor::GetFieldDescs(DSFLDDesc* fields) noexcept
{
    CURSOR_LOCK();
    if (!fields)
        return DBERR_INVALIDPARAM;
    // The buffer must hold one entry per field. Entries come from the cursor's copy, so they carry
    // the read-only switches set through SetProp, while the optional-parameter count is read from
    // the table.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields[i] = fields_[i];
        fields[i].iOptParameters = table_->FieldParamCount(i);
    }
    return DBERR_NONE;
}

EngineResult DSCursor::GetRecordBlock(std::uint32_t*, std::uint8_t*) noexcept { return DBERR_NONE; }

EngineResult DSCursor::SetNotifyCallBack(DSClientData client, pfCHANGECallBack callback) noexcept
{
    CURSOR_LOCK();
    // The table keys the callback by this cursor; the destructor clears it again by passing a null
    // callback.
    table_->SetNotify(this, client, callback);
    notifyClient_ = client;
    notify_ = callback;
    return DBERR_NONE;
}

EngineResult DSCursor::GetProp(CURProp prop, void* value) noexcept
{
    CURSOR_LOCK();
    if (!value)
        return DBERR_INVALIDPARAM;
    switch (prop) {
    case curpropDSBASE:
        // a borrowed pointer: the cursor keeps the table alive
        *static_cast<IDSBase**>(value) = table_.get();
        return DBERR_NONE;
    case curpropGETORG_RECBUF: {
        // The original version needs a current record, and a crack returns its state; value must
        // have room for recSize bytes.
        Sync();
        if (state_ != DBERR_NONE)
            return state_;
        const std::uint32_t slot = order_->SlotAt(static_cast<std::uint32_t>(pos_));
        const std::uint32_t org = table_->OldestVersion(slot);
        if (org == 0)
            return DBERR_RECNOTFOUND; // no older version in the change log
        std::memcpy(value, table_->data().Rec(org), static_cast<std::size_t>(table_->data().recSize));
        return DBERR_NONE;
    }
    default: return DBERR_INVALIDPARAM;
    }
}

EngineResult DSCursor::SetProp(CURProp prop, std::uintptr_t value) noexcept
{
    CURSOR_LOCK();
    switch (prop) {
    case curpropSETCRACK:
        Sync();
        if (state_ != DBERR_NONE)
            return state_;
        // Only a cursor on a record can be put on a crack, and pos_ is kept. Zero asks for
        // DBERR_NOCURRREC; any value other than the four crack states puts the cursor back on its
        // record and fails.
        state_ = value == 0 ? DBERR_NOCURRREC : static_cast<EngineResult>(value);
        if (state_ != DBERR_NOCURRREC && state_ != DBERR_KEYORRECDELETED && state_ != DBERR_BOF &&
            state_ != DBERR_EOF) {
            state_ = DBERR_NONE;
            return DBERR_INVALIDPARAM;
        }
        ++changeCounter_;
        return DBERR_NONE;
    case curpropFLDWRITABLE:
    case curpropFLDREADONLY: {
        // value is a 1-based field number; only this cursor's copy changes, and TakeLayout carries
        // the switch over when the table's layout changes.
        if (value == 0 || value > fields_.size())
            return DBERR_INVALIDPARAM;
        auto& f = fields_[value - 1];
        if (prop == curpropFLDREADONLY)
            f.iFldAttr |= fldAttrREADONLY;
        else
            f.iFldAttr &= ~fldAttrREADONLY;
        return DBERR_NONE;
    }
    default: return DBERR_INVALIDPARAM;
    }
}

} // namespace engine

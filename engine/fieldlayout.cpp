// Record layout computation.
#include "engine/fieldlayout.h"

#include <cstring>

namespace engine {

bool IsStringType(std::int32_t type) noexcept { return type == fldZSTRING; }
bool HasChildren(std::int32_t type) noexcept { return type == fldADT || type == fldARRAY; }

// Width w is in characters or units; ZSTRING adds a terminator byte and UNICODE and VARBYTES a
// 2-byte prefix. BCD with width 0 takes the 34-byte form, ADT takes no bytes, ARRAY keeps
// givenLen, and unlisted types give -1.
std::int32_t StorageSize(std::int32_t type, std::int32_t w, std::int32_t givenLen) noexcept
{
    switch (type) {
    case fldZSTRING: return w + 1;
    case fldUNICODE:
    case fldVARBYTES: return w + 2;
    case fldBYTES: return w;
    case fldBLOB: return 4;
    case fldBOOL:
    case fldBOOL8:
    case fldINT8:
    case fldUINT8:
    case fldINT16:
    case fldUINT16: return 2;
    case fldBOOL32:
    case fldINT32:
    case fldUINT32:
    case fldDATE:
    case fldTIME:
    case fldSINGLE:
    case fldTABLE: return 4;
    case fldINT64:
    case fldUINT64:
    case fldFLOAT:
    case fldTIMESTAMP: return 8;
    case fldFLOATIEEE: return 10;
    case fldBCD:
    case fldFMTBCD: return w == 0 ? 34 : 2 + (w + 1) / 2;
    case fldDATETIME: return 16;
    case fldDATETIMEOFFSET: return 20;
    case fldADT: return 0;
    case fldARRAY: return givenLen;
    default: return -1;
    }
}

namespace {

// Walks the subtree starting at index i; returns one past its last field, or
// -1 when the children run past the end or nest too deeply.
int SubtreeEnd(std::vector<DSFLDDesc>& f, int i, int depth)
{
    // iUnits1 of an ADT or ARRAY is its direct child count; the children follow it in the array,
    // each possibly with a subtree of its own.
    if (depth > kMaxNesting)
        return -1;
    if (!HasChildren(f[i].iFldType))
        return i + 1;
    int j = i + 1;
    std::int32_t desc = 0;
    for (std::int32_t c = 0; c < f[i].iUnits1; ++c) {
        if (j >= static_cast<int>(f.size()))
            return -1;
        // Parent ids are 1-based, matching the iFieldID later set to index + 1.
        f[j].iFieldIDParent = static_cast<std::uint16_t>(i + 1);
        int e = SubtreeEnd(f, j, depth + 1);
        if (e < 0)
            return -1;
        // The recursive call has already set the child's iUnits2, so desc counts all descendants:
        // an ADT holding a leaf and an ADT of three leaves gets 1 + (1 + 3) = 5.
        desc += 1 + (HasChildren(f[j].iFldType) ? f[j].iUnits2 : 0);
        j = e;
    }
    f[i].iUnits2 = desc;
    return j;
}

} // namespace

EngineResult ComputeLayout(std::vector<DSFLDDesc>& in, const LayoutOptions& opts, std::int32_t* recSize) noexcept
{
    // More than 0xFFFF fields could not take distinct 16-bit field ids.
    if (in.size() > 0xFFFF)
        return DBERR_INVALIDPARAM;
    std::vector<DSFLDDesc> f;
    try {
        // All work happens on a copy swapped in only on success, so any failure leaves the
        // caller's descriptors untouched.
        f = in;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    std::int64_t size = 0;
    for (auto& d : f) {
        // Forces the name to end within its buffer.
        d.szName[DSNAMELEN - 1] = 0;
        if (d.iFldType == fldVARBYTES) {
            const auto st = d.iFldSubType;
            // Memo subtypes always become BLOB; for XML packets the wider subtype range and the H
            // subtypes also become BLOB, and subtype 0 becomes fixed BYTES.
            bool toBlob = st == fldstMEMO || st == fldstWIDEMEMO;
            if (opts.fromXml)
                toBlob =
                    toBlob || (st >= fldstMEMO && st <= fldstTYPEDBINARY) || st == fldstHMEMO || st == fldstHBINARY;
            if (toBlob)
                d.iFldType = fldBLOB;
            else if (opts.fromXml && st == 0)
                d.iFldType = fldBYTES;
        }
        std::int32_t w = d.iUnits1;
        if (w < 0)
            return DBERR_INVALIDPARAM;
        switch (d.iFldType) {
        case fldZSTRING:
            // A missing width is derived from iFldLen minus the terminator or prefix, so ZSTRING
            // length 11 gives width 10.
            if (w == 0 && d.iFldLen > 0)
                w = d.iFldLen - 1;
            if (w == 0 && d.iFldLen <= 0)
                return DBERR_INVALIDPARAM;
            break;
        case fldBYTES:
            if (w == 0 && d.iFldLen > 0)
                w = d.iFldLen;
            if (w == 0)
                return DBERR_INVALIDPARAM;
            break;
        case fldUNICODE:
        case fldVARBYTES:
            if (w == 0 && d.iFldLen > 2)
                w = d.iFldLen - 2;
            if (w == 0)
                return DBERR_INVALIDPARAM;
            break;
        case fldADT:
        case fldARRAY:
        case fldTABLE:
            if (w <= 0)
                return DBERR_INVALIDFLDTYPE;
            break;
        default: break;
        }
        if (w > kMaxFieldStorage)
            return DBERR_INVALIDFLDTYPE;
        const std::int32_t len = StorageSize(d.iFldType, w, d.iFldLen);
        if (len < 0 || len > kMaxFieldStorage)
            return DBERR_INVALIDFLDTYPE;
        if (len == 0 && !HasChildren(d.iFldType))
            return DBERR_INVALIDFLDTYPE;
        if (d.iFldType == fldBCD || d.iFldType == fldFMTBCD) {
            // Precision at most 64, and scale from 0 to 63 and not above precision, or 64 when
            // precision is 0.
            if (w > 64 || d.iUnits2 < 0 || d.iUnits2 > 63 || d.iUnits2 > (w ? w : 64))
                return DBERR_INVALIDFLDTYPE;
        }
        // (a BCD field keeps precision 0: it stands for the 34-byte form)
        if (w == 0 && d.iFldType != fldBLOB && d.iFldType != fldBCD && d.iFldType != fldFMTBCD)
            w = 1;
        d.iUnits1 = w;
        d.iFldLen = len;
        // Offsets follow array order, so an ADT takes no bytes and its children are laid out in
        // sequence after it.
        d.iFldOffsInRec = static_cast<std::int32_t>(size);
        size += len;
        if (size > 0x7FFFFFF)
            return DBERR_INVALIDFLDTYPE;
    }
    // Top-level fields keep parent 0, because SubtreeEnd sets parents only for children.
    for (auto& d : f)
        d.iFieldIDParent = 0;
    for (int i = 0; i < static_cast<int>(f.size());) {
        int e = SubtreeEnd(f, i, 0);
        if (e < 0)
            return DBERR_INVALIDFLDTYPE;
        i = e;
    }
    // One null-flag byte per field follows all values: an INT32 and a ZSTRING of width 10 take
    // offsets 0 and 4, values end at 15, the null flags sit at 15 and 16, and recSize is 17.
    for (std::size_t k = 0; k < f.size(); ++k) {
        f[k].iNullOffsInRec = static_cast<std::int32_t>(size + static_cast<std::int64_t>(k));
        f[k].iFieldID = static_cast<std::uint16_t>(k + 1);
    }
    *recSize = static_cast<std::int32_t>(size + static_cast<std::int64_t>(f.size()));
    in.swap(f);
    return DBERR_NONE;
}

} // namespace engine

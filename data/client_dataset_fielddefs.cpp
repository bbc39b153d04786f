// TCustomClientDataSet: field definitions from the engine's field
// descriptors, and the reverse for CreateDataSet.
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/packet_attribute.h"

namespace data {

namespace {

using namespace engine;

// Field type, size and precision that one engine descriptor maps to; for the BCD types Size
// carries the scale and Precision the digit count.
struct DefType {
    TFieldType Type;
    int Size;
    int Precision;
};

// The definition a descriptor gives, or none.
std::optional<DefType> MapDescriptor(const DSFLDDesc& d)
{
    const int st = d.iFldSubType;
    const int u1 = d.iUnits1;
    // A negative iUnits2 counts as its magnitude, so iUnits2 -2 and 2 both give a scale of 2.
    const int u2 = d.iUnits2 < 0 ? -d.iUnits2 : d.iUnits2;
    switch (d.iFldType) {
    case fldZSTRING: return DefType{st == fldstGUID ? TFieldType::ftGuid : TFieldType::ftString, u1, 0};
    case fldDATE: return DefType{TFieldType::ftDate, 0, 0};
    case fldBLOB: {
        TFieldType t = TFieldType::ftBlob;
        switch (st) {
        case fldstMEMO: t = TFieldType::ftMemo; break;
        case fldstFMTMEMO: t = TFieldType::ftFmtMemo; break;
        case fldstOLEOBJ: t = TFieldType::ftParadoxOle; break;
        case fldstGRAPHIC: t = TFieldType::ftGraphic; break;
        case fldstDBSOLEOBJ: t = TFieldType::ftDBaseOle; break;
        case fldstTYPEDBINARY: t = TFieldType::ftTypedBinary; break;
        case fldstWIDEMEMO: t = TFieldType::ftWideMemo; break;
        case fldstHMEMO: t = TFieldType::ftOraClob; break;
        case fldstHBINARY: t = TFieldType::ftOraBlob; break;
        default: break;
        }
        // A wide memo's iUnits1 counts bytes at two per character, so 40 gives a size of 20; every
        // other blob subtype keeps iUnits1 as it is.
        return DefType{t, st == fldstWIDEMEMO ? u1 / 2 : u1, 0};
    }
    case fldBOOL:
    case fldBOOL8:
    case fldBOOL32: return DefType{TFieldType::ftBoolean, 0, 0};
    // A 16-bit descriptor whose length is not 2 still yields a definition, of type ftUnknown,
    // rather than no definition.
    case fldINT16: return DefType{d.iFldLen == 2 ? TFieldType::ftSmallint : TFieldType::ftUnknown, 0, 0};
    case fldINT32: return DefType{st == fldstAUTOINC ? TFieldType::ftAutoInc : TFieldType::ftInteger, 0, 0};
    case fldFLOAT: return DefType{st == fldstMONEY ? TFieldType::ftCurrency : TFieldType::ftFloat, 0, 0};
    // Digits and scale swap places here: iUnits1 10 with iUnits2 2 gives Size 2 and Precision 10.
    case fldBCD: return DefType{TFieldType::ftBCD, u2, u1};
    case fldBYTES: return DefType{TFieldType::ftBytes, u1, 0};
    case fldTIME: return DefType{TFieldType::ftTime, 0, 0};
    case fldTIMESTAMP: return DefType{TFieldType::ftDateTime, 0, 0};
    case fldUINT16: return DefType{d.iFldLen == 2 ? TFieldType::ftWord : TFieldType::ftUnknown, 0, 0};
    case fldUINT32: return DefType{TFieldType::ftLongWord, 0, 0};
    case fldFLOATIEEE: return DefType{TFieldType::ftExtended, 0, 0};
    case fldVARBYTES: return DefType{TFieldType::ftVarBytes, u1, 0};
    case fldINT64:
    case fldUINT64: return DefType{TFieldType::ftLargeint, 0, 0};
    case fldADT: return DefType{TFieldType::ftADT, u1, 0};
    case fldARRAY: return DefType{TFieldType::ftArray, u1, 0};
    case fldREF: return DefType{TFieldType::ftReference, 0, 0};
    case fldTABLE: return DefType{st == fldstReference ? TFieldType::ftReference : TFieldType::ftDataSet, 0, 0};
    case fldDATETIME:
        return DefType{st == fldstORATIMESTAMP ? TFieldType::ftOraTimeStamp : TFieldType::ftTimeStamp, 0, 0};
    case fldFMTBCD: return DefType{TFieldType::ftFMTBcd, u2, u1};
    case fldWIDESTRING: return DefType{TFieldType::ftWideString, 0, 0};
    case fldSINGLE: return DefType{TFieldType::ftSingle, 0, 0};
    case fldINT8: return DefType{TFieldType::ftShortint, 0, 0};
    case fldUINT8: return DefType{TFieldType::ftByte, 0, 0};
    case fldDATETIMEOFFSET: return DefType{TFieldType::ftTimeStampOffset, 0, 0};
    // As with the wide memo, bytes are halved to characters: iUnits1 60 gives a size of 30.
    case fldUNICODE: return DefType{TFieldType::ftWideString, u1 / 2, 0};
    // An unlisted engine type gives no definition, and AddFieldDesc then leaves the field number
    // unused.
    default: return std::nullopt;
    }
}

// Engine column type, subtype and the two unit values, laid out as they go into a descriptor.
struct EngineType {
    int32_t Type;
    int32_t SubType;
    int32_t Units1;
    int32_t Units2;
};

// The engine column for a definition; Type fldUNKNOWN when it has none.
EngineType MapDefinition(TFieldType t, int size, int precision)
{
    switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: return {fldZSTRING, 0, size, 0};
    // A GUID definition without a size gets 38 characters.
    case TFieldType::ftGuid: return {fldZSTRING, fldstGUID, size > 0 ? size : 38, 0};
    case TFieldType::ftSmallint: return {fldINT16, 0, 0, 0};
    case TFieldType::ftInteger: return {fldINT32, 0, 0, 0};
    case TFieldType::ftAutoInc: return {fldINT32, fldstAUTOINC, 0, 0};
    case TFieldType::ftWord: return {fldUINT16, 0, 0, 0};
    case TFieldType::ftLongWord: return {fldUINT32, 0, 0, 0};
    case TFieldType::ftShortint: return {fldINT8, 0, 0, 0};
    case TFieldType::ftByte: return {fldUINT8, 0, 0, 0};
    case TFieldType::ftLargeint: return {fldINT64, 0, 0, 0};
    case TFieldType::ftBoolean: return {fldBOOL, 0, 0, 0};
    case TFieldType::ftFloat: return {fldFLOAT, 0, 0, 0};
    case TFieldType::ftCurrency: return {fldFLOAT, fldstMONEY, 0, 0};
    case TFieldType::ftExtended: return {fldFLOATIEEE, 0, 0, 0};
    case TFieldType::ftSingle: return {fldSINGLE, 0, 0, 0};
    // The reverse of MapDescriptor's BCD case: precision goes to Units1 (32 when none is given)
    // and the definition's size, the scale, goes to Units2.
    case TFieldType::ftBCD: return {fldBCD, 0, precision > 0 ? precision : 32, size};
    case TFieldType::ftFMTBcd: return {fldFMTBCD, 0, precision > 0 ? precision : 32, size};
    case TFieldType::ftDate: return {fldDATE, 0, 0, 0};
    case TFieldType::ftTime: return {fldTIME, 0, 0, 0};
    case TFieldType::ftDateTime: return {fldTIMESTAMP, 0, 0, 0};
    case TFieldType::ftTimeStamp: return {fldDATETIME, 0, 0, 0};
    case TFieldType::ftBytes: return {fldBYTES, 0, size, 0};
    case TFieldType::ftVarBytes: return {fldVARBYTES, 0, size, 0};
    case TFieldType::ftWideString:
    // Characters become bytes at two each, the inverse of the fldUNICODE case, so size 30 gives
    // Units1 60.
    case TFieldType::ftFixedWideChar: return {fldUNICODE, 0, size * 2, 0};
    // Plain blobs are written with the binary subtype; on reading, any unlisted blob subtype comes
    // back as ftBlob.
    case TFieldType::ftBlob: return {fldBLOB, fldstBINARY, 0, 0};
    case TFieldType::ftMemo: return {fldBLOB, fldstMEMO, 0, 0};
    case TFieldType::ftWideMemo: return {fldBLOB, fldstWIDEMEMO, 0, 0};
    case TFieldType::ftGraphic: return {fldBLOB, fldstGRAPHIC, 0, 0};
    case TFieldType::ftFmtMemo: return {fldBLOB, fldstFMTMEMO, 0, 0};
    case TFieldType::ftParadoxOle: return {fldBLOB, fldstOLEOBJ, 0, 0};
    case TFieldType::ftDBaseOle: return {fldBLOB, fldstDBSOLEOBJ, 0, 0};
    case TFieldType::ftTypedBinary: return {fldBLOB, fldstTYPEDBINARY, 0, 0};
    case TFieldType::ftOraClob: return {fldBLOB, fldstHMEMO, 0, 0};
    case TFieldType::ftOraBlob: return {fldBLOB, fldstHBINARY, 0, 0};
    case TFieldType::ftOraTimeStamp: return {fldDATETIME, fldstORATIMESTAMP, 0, 0};
    case TFieldType::ftADT: return {fldADT, 0, 0, 0};
    case TFieldType::ftArray: return {fldARRAY, 0, size, 0};
    case TFieldType::ftTimeStampOffset: return {fldDATETIMEOFFSET, 0, 0, 0};
    // Callers treat fldUNKNOWN as an unsupported type and raise an error.
    default: return {fldUNKNOWN, 0, 0, 0};
    }
}

} // namespace

void TCustomClientDataSet::InternalInitFieldDefs()
{
    // The property is set before the counts and descriptors are read, so both are taken with it in
    // force.
    Check(FDSBase->SetProp(dspropCOMPRESSARRAYS, 1));
    DSProps props{};
    Check(FDSBase->GetProps(&props));
    // A non-positive field count leaves the list empty, and the definitions end up cleared with
    // none added.
    std::vector<DSFLDDesc> descs(static_cast<size_t>(props.iFields > 0 ? props.iFields : 0));
    if (!descs.empty())
        Check(FDSBase->GetFieldDescs(descs.data()));
    TFieldDefs& defs = FieldDefs();
    defs.BeginUpdate();
    // EndUpdate runs on both the normal and the exception path, so the update count stays
    // balanced.
    try {
        defs.Clear();
        int fieldNo = 1;
        size_t next = 0;
        // Each AddFieldDesc call consumes at least one descriptor, so the loop ends.
        while (next < descs.size())
            AddFieldDesc(descs, next, fieldNo, defs, 0);
    } catch (...) {
        defs.EndUpdate();
        throw;
    }
    defs.EndUpdate();
}

// One descriptor (and, for an object type, the descriptors of its children)
// as a definition in `defs`; `next` and `fieldNo` move past what it took.
void TCustomClientDataSet::AddFieldDesc(const std::vector<engine::DSFLDDesc>& descs, size_t& next, int& fieldNo,
                                        TFieldDefs& defs, int depth)
{
    // next moves before any early return, so a link or an unmappable descriptor is still consumed.
    const size_t i = next++;
    const DSFLDDesc& d = descs[i];
    // A link descriptor takes a field number but gets no definition.
    if (d.iFldAttr & fldAttrLINK) {
        ++fieldNo;
        return;
    }
    // The name is bounded by DSNAMELEN because szName need not be zero-terminated when full.
    const std::string rawName(d.szName, strnlen(d.szName, DSNAMELEN));
    std::u16string name = core::FromUtf8(rawName);
    // A name the descriptor could not hold whole: its first 31 bytes (or
    // fewer, cut before a character) and the whole name in "FIELDNAME".
    char optName[DSNAMELEN] = {};
    std::snprintf(optName, sizeof optName, "%s", kFieldNameAttr);
    std::uint32_t type = 0, length = 0;
    const void* value = nullptr;
    std::string full;
    // The optional parameter is looked up by the descriptor's one-based position; the full name
    // replaces the short one only when the short one filled its buffer or is a prefix of it, e.g.
    // "ABC" against "ABCDEF".
    if (FDSBase->GetOptParameter(0, static_cast<std::uint32_t>(i + 1), optName, &type, &length, &value) == DBERR_NONE &&
        AttrText(type, value, length, full) && !full.empty() &&
        (rawName.size() == DSNAMELEN - 1 || full.compare(0, rawName.size(), rawName) == 0))
        name = core::FromUtf8(full);
    const std::u16string baseName = name;
    // A clash is resolved by numbering from the base name: with "ID" taken the name becomes
    // "ID_1", then "ID_2".
    for (int n = 1; defs.IndexOf(name) >= 0; ++n)
        name = core::FromUtf8(fmt::format("{}_{}", core::ToUtf8(baseName), n));
    const std::optional<DefType> mapped = MapDescriptor(d);
    // The type is checked after naming, and a failure returns before a field number is taken.
    if (!mapped)
        return;
    TFieldDef* def = defs.AddFieldDef();
    def->SetName(name);
    def->SetDataType(mapped->Type);
    def->SetSize(mapped->Size);
    def->SetPrecision(mapped->Precision);
    // The definition takes the current number and the counter moves to the next.
    def->SetFieldNo(fieldNo++);
    TFieldAttributes attrs;
    if (d.iFldAttr & fldAttrHIDDEN)
        attrs.Include(TFieldAttribute::faHiddenCol);
    if (d.iFldAttr & fldAttrREADONLY)
        attrs.Include(TFieldAttribute::faReadonly);
    if (d.iFldAttr & fldAttrREQUIRED)
        attrs.Include(TFieldAttribute::faRequired);
    if (d.iFldSubType == fldstFIXED)
        attrs.Include(TFieldAttribute::faFixed);
    def->SetAttributes(attrs);
    def->SetInternalCalcField(d.bCalculated != 0);
    // The engine nests a bounded number of levels; a damaged descriptor list
    // must not recurse without end.
    if ((mapped->Type != TFieldType::ftADT && mapped->Type != TFieldType::ftArray) || depth > 32)
        return;
    if (mapped->Type == TFieldType::ftADT) {
        // An object's iUnits1 children are read in order into its ChildDefs, stopping early at the
        // end of the list.
        for (int c = 0; c < d.iUnits1 && next < descs.size(); ++c)
            AddFieldDesc(descs, next, fieldNo, *def->ChildDefs(), depth + 1);
        return;
    }
    // An array: the first element stands for all of them; the others are skipped.
    if (d.iUnits1 <= 0 || next >= descs.size())
        return;
    const size_t first = next;
    // The element gets numbers from a copy, so the running fieldNo is advanced once below by the
    // whole array's span.
    int elementNo = fieldNo;
    AddFieldDesc(descs, next, elementNo, *def->ChildDefs(), depth + 1);
    // span is how many descriptors one element took, its own nested ones included.
    const size_t span = next - first;
    next = std::min(descs.size(), next + span * static_cast<size_t>(d.iUnits1 - 1));
    // Example: three integer elements with iUnits2 0 give span 1; next skips two more descriptors
    // and fieldNo rises by 3.
    fieldNo += d.iUnits2 > 0 ? d.iUnits2 : static_cast<int>(span) * d.iUnits1;
}

// Persistent internally calculated fields the table does not have yet
// become calculated columns of it, so that the engine keeps their values.
void TCustomClientDataSet::AddInternalCalcFields()
{
    DSProps props{};
    Check(FDSBase->GetProps(&props));
    // The table's current descriptors, read so that fields already present are not added twice.
    std::vector<DSFLDDesc> descs(static_cast<size_t>(props.iFields > 0 ? props.iFields : 0));
    if (!descs.empty())
        Check(FDSBase->GetFieldDescs(descs.data()));
    for (int i = 0; i < Fields().Count(); ++i) {
        TField* f = Fields().Fields(i);
        if (f->FieldKind() != TFieldKind::fkInternalCalc)
            continue;
        const std::string name = core::ToUtf8(f->FieldName());
        bool present = false;
        for (const DSFLDDesc& d : descs)
            present = present || core::SameText(core::FromUtf8(d.szName), f->FieldName());
        if (present)
            continue;
        const EngineType e = MapDefinition(f->DataType(), f->Size(), 0);
        // Object and array types, unmapped types and names too long for szName with its terminator
        // are refused.
        if (e.Type == fldUNKNOWN || e.Type == fldADT || e.Type == fldARRAY || name.size() >= sizeof(DSFLDDesc{}.szName))
            DatabaseErrorFmt(this, "Field '{}' cannot be a calculated or lookup field", name);
        DSFLDDesc d{};
        std::snprintf(d.szName, sizeof d.szName, "%s", name.c_str());
        d.iFldType = e.Type;
        d.iFldSubType = e.SubType;
        d.iUnits1 = e.Units1;
        d.iUnits2 = e.Units2;
        d.bCalculated = 1;
        // Each missing field is added to the table as its own calculated column.
        Check(FDSBase->AddField(&d));
    }
}

void TCustomClientDataSet::CreateDataSet()
{
    // CreateDataSet needs an inactive dataset; with no definitions but existing fields, the
    // definitions are first built from those fields.
    CheckInactive();
    if (FieldDefs().Count() == 0 && Fields().Count() > 0)
        InitFieldDefsFromFields();
    TFieldDefs& defs = FieldDefs();
    std::vector<DSFLDDesc> descs;
    // Names longer than a descriptor holds: (field number, whole name).
    std::vector<std::pair<std::uint32_t, std::string>> longNames;
    // std::function lets the lambda call itself; descriptors are appended depth first, parents
    // before children, so a descriptor's field number is its position plus one.
    std::function<void(TFieldDef*, const std::u16string&)> add = [&](TFieldDef* def, const std::u16string& defName) {
        const EngineType e = MapDefinition(def->DataType(), def->Size(), def->Precision());
        if (e.Type == fldUNKNOWN || ((e.Type == fldADT || e.Type == fldARRAY) && !def->HasChildDefs()))
            DatabaseErrorFmt(this, "Field '{}' is of an unsupported type", core::ToUtf8(def->Name()));
        DSFLDDesc d{};
        const std::string name = core::ToUtf8(defName);
        if (name.size() >= sizeof d.szName) {
            // The first 31 bytes, cut before a character rather than inside it.
            size_t cut = sizeof d.szName - 1;
            // The loop backs off while the first byte left out is a UTF-8 continuation byte: with
            // a three-byte character at bytes 30 to 32, cut stops at 30.
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut;
            std::memcpy(d.szName, name.data(), cut);
            // descs.size() + 1 is the field number this descriptor is about to take.
            longNames.emplace_back(static_cast<std::uint32_t>(descs.size() + 1), name);
        } else {
            std::memcpy(d.szName, name.data(), name.size());
        }
        d.iFldType = e.Type;
        // The fixed subtype applies only to string columns; faFixed on other types is ignored.
        d.iFldSubType =
            def->Attributes().Contains(TFieldAttribute::faFixed) && e.Type == fldZSTRING ? fldstFIXED : e.SubType;
        d.iUnits1 = e.Units1;
        d.iUnits2 = e.Units2;
        if (def->Attributes().Contains(TFieldAttribute::faHiddenCol))
            d.iFldAttr |= fldAttrHIDDEN;
        if (def->Attributes().Contains(TFieldAttribute::faReadonly))
            d.iFldAttr |= fldAttrREADONLY;
        if (def->Required())
            d.iFldAttr |= fldAttrREQUIRED;
        // For an object, iUnits1 holds the child count, which AddFieldDesc reads back.
        if (e.Type == fldADT)
            d.iUnits1 = def->ChildDefs()->Count();
        descs.push_back(d);
        if (e.Type == fldADT)
            for (int c = 0; c < def->ChildDefs()->Count(); ++c)
                add(def->ChildDefs()->Items(c), def->ChildDefs()->Items(c)->Name());
        else if (e.Type == fldARRAY && (def->Size() <= 0 || def->Size() > 0xFFFF))
            DatabaseError(data::msg::InvalidFieldSize);
        else if (e.Type == fldARRAY)
            for (int k = 0; k < def->Size(); ++k)
                add(def->ChildDefs()->Items(0), core::FromUtf8(fmt::format("{}[{}]", core::ToUtf8(defName), k)));
    };
    for (int i = 0; i < defs.Count(); ++i)
        add(defs.Items(i), defs.Items(i)->Name());
    if (descs.empty())
        DatabaseError(msg::NoFieldsDefined);
    engine::DSRef<engine::IDSBase> table = NewTable();
    EngineResult r = table->Create(static_cast<std::uint32_t>(descs.size()), descs.data(), "");
    // Long names are attached only while every step so far has succeeded.
    for (size_t k = 0; k < longNames.size() && r == DBERR_NONE; ++k) {
        // A string with a 2-byte length that counts its terminating zero.
        const std::string& name = longNames[k].second;
        // The length is little-endian and counts the zero: a 40-byte name gives 41, 0, then the 40
        // bytes and 0.
        std::vector<uint8_t> value{static_cast<uint8_t>(name.size() + 1), static_cast<uint8_t>((name.size() + 1) >> 8)};
        value.insert(value.end(), name.begin(), name.end());
        value.push_back(0);
        constexpr std::uint32_t kVaryingString2 = (dsfldZSTRING << 16) | dsVaryingFldType | 2;
        r = table->AddOptParameter(longNames[k].first, kFieldNameAttr, kVaryingString2,
                                   static_cast<std::uint32_t>(value.size()), value.data());
    }
    if (r != DBERR_NONE) {
        // The new table is FDSBase only while EngineMessage runs; afterwards FDSBase is empty and
        // the exception carries the message and the engine code.
        FDSBase = std::move(table);
        const std::u16string message = EngineMessage(r);
        FDSBase = {};
        throw EDBClient(message, r);
    }
    // On success any saved packet is dropped and the new table is opened as the dataset's data.
    FSavedPacket.reset();
    FDSBase = std::move(table);
    Open();
}

} // namespace data

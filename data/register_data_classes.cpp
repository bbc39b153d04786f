/*
 * Registers the client dataset, the data source and the listed field classes with the components
 * class registry in one call. The many headers are included only so that each StaticClass is
 * declared here.
 */
#include "data/register_data_classes.h"

#include "components/classes.h"
#include "data/client_dataset.h"
#include "data/data_source.h"
#include "data/field_bcd.h"
#include "data/field_binary.h"
#include "data/field_blob.h"
#include "data/field_boolean.h"
#include "data/field_dataset.h"
#include "data/field_datetime.h"
#include "data/field_interface.h"
#include "data/field_numbers.h"
#include "data/field_object.h"
#include "data/field_text.h"
#include "data/field_types.h"
#include "data/field_variant.h"

namespace data {

// A field class added to the data layer needs both its header above and an entry in this list
// before this function registers it.
void RegisterDataClasses()
{
    // The 38 descriptors, each passed by address, cover string, integer, floating, currency, BCD,
    // date and time, binary, blob and memo, GUID, variant and interface fields, plus the
    // structured ADT, array, dataset and reference fields.
    components::RegisterClasses({&TClientDataSet::StaticClass(),
                                 &TDataSource::StaticClass(),
                                 &TStringField::StaticClass(),
                                 &TIntegerField::StaticClass(),
                                 &TSmallintField::StaticClass(),
                                 &TShortintField::StaticClass(),
                                 &TByteField::StaticClass(),
                                 &TWordField::StaticClass(),
                                 &TAutoIncField::StaticClass(),
                                 &TFloatField::StaticClass(),
                                 &TBooleanField::StaticClass(),
                                 &TCurrencyField::StaticClass(),
                                 &TBCDField::StaticClass(),
                                 &TFMTBCDField::StaticClass(),
                                 &TDateField::StaticClass(),
                                 &TTimeField::StaticClass(),
                                 &TDateTimeField::StaticClass(),
                                 &TSQLTimeStampField::StaticClass(),
                                 &TSQLTimeStampOffsetField::StaticClass(),
                                 &TBytesField::StaticClass(),
                                 &TVarBytesField::StaticClass(),
                                 &TBlobField::StaticClass(),
                                 &TMemoField::StaticClass(),
                                 &TWideMemoField::StaticClass(),
                                 &TGraphicField::StaticClass(),
                                 &TWideStringField::StaticClass(),
                                 &TGuidField::StaticClass(),
                                 &TLargeintField::StaticClass(),
                                 &TLongWordField::StaticClass(),
                                 &TSingleField::StaticClass(),
                                 &TExtendedField::StaticClass(),
                                 &TVariantField::StaticClass(),
                                 &TInterfaceField::StaticClass(),
                                 &TIDispatchField::StaticClass(),
                                 &TADTField::StaticClass(),
                                 &TArrayField::StaticClass(),
                                 &TDataSetField::StaticClass(),
                                 &TReferenceField::StaticClass()});
}

} // namespace data

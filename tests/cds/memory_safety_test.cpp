// Writes and reads that must stay inside the buffers they address: a
// calculated field written while a key or a filtered record is shown, the
// update status read there, and a field destroyed while its dataset cannot
// close cleanly.
#include <gtest/gtest.h>

#include "components/persistent.h"
#include "scenario_helpers.h"
#include "support/error_of.h"

using namespace cdstest;
using namespace data;
using test_support::ErrorOf;

namespace {

// The program's dataset with a calculated string field "rotulo" added.
struct WithCalcField : ProgramDataSet {
    TStringField* Rotulo;

    WithCalcField()
    {
        Rotulo = new TStringField(Form.get());
        Rotulo->SetFieldName(u"rotulo");
        Rotulo->SetSize(40);
        Rotulo->SetFieldKind(TFieldKind::fkCalculated);
        Rotulo->SetDataSet(DataSet);
        OpenStored();
        AddRow(*DataSet, 1, u"ana");
        AddRow(*DataSet, 2, u"bia");
    }
};

} // namespace

TEST(MemorySafety, CalculatedFieldIsRefusedInTheKey)
{
    WithCalcField t;
    auto& ds = *t.DataSet;
    ds.SetIndexFieldNames(u"codigo");
    ds.SetKey();
    EXPECT_EQ(ErrorOf([&] { t.Rotulo->SetAsString(std::u16string(40, u'x')); }),
              "ClientDataSet1: Field 'rotulo' is not indexed and cannot be modified");
    EXPECT_TRUE(t.Rotulo->IsNull());
    t.Codigo->SetAsInteger(2);
    ds.Post();
    EXPECT_TRUE(ds.GotoKey());
    EXPECT_EQ(t.Nome->AsString(), u"bia");
}

TEST(MemorySafety, CalculatedFieldIsRefusedUnderTheFilter)
{
    WithCalcField t;
    auto& ds = *t.DataSet;
    std::string error, dataError;
    int offered = 0;
    ds.SetOnFilterRecord(TFilterRecordEvent::Bind(&ds, [&](TDataSet*, bool& accept) {
        ++offered;
        error = ErrorOf([&] { t.Rotulo->SetAsString(std::u16string(40, u'y')); });
        // nor is a data field: the record offered is the stored one
        dataError = ErrorOf([&] { t.Nome->SetAsString(u"zz"); });
        accept = true;
    }));
    ds.SetFiltered(true);
    ASSERT_GT(offered, 0);
    EXPECT_EQ(error, "ClientDataSet1: Dataset not in edit or insert mode");
    EXPECT_EQ(dataError, "ClientDataSet1: Dataset not in edit or insert mode");
    EXPECT_EQ(Names(ds), (std::vector<std::string>{"ana", "bia"}));
}

TEST(MemorySafety, UpdateStatusReadsTheActiveRowUnderTheFilterAndInTheKey)
{
    WithCalcField t;
    auto& ds = *t.DataSet;
    ds.MergeChangeLog();
    ds.First();
    ds.Edit();
    t.Nome->SetAsString(u"ana maria");
    ds.Post(); // the first row is now modified, the second unchanged
    ds.First();
    std::vector<TUpdateStatus> seen;
    ds.SetOnFilterRecord(TFilterRecordEvent::Bind(&ds, [&](TDataSet* d, bool& accept) {
        seen.push_back(d->UpdateStatus());
        accept = true;
    }));
    ds.SetFiltered(true);
    // The records are offered while the window still shows the first row,
    // whose status is the answer: a bare stored record has no status of its own.
    ASSERT_FALSE(seen.empty());
    for (TUpdateStatus status : seen)
        EXPECT_EQ(status, TUpdateStatus::usModified);
    ds.SetFiltered(false);
    ds.SetOnFilterRecord({});
    ds.First();
    ds.SetIndexFieldNames(u"codigo");
    ds.First();
    ds.SetKey();
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usModified);
    ds.Cancel();
}

TEST(MemorySafety, UpdateStatusOnAClosedDatasetRaises)
{
    ProgramDataSet p;
    EXPECT_EQ(ErrorOf([&] { p.DataSet->UpdateStatus(); }),
              "ClientDataSet1: Cannot perform this operation on a closed dataset");
}

TEST(MemorySafety, DestroyingAFieldWhoseDatasetFailsToCloseReportsTheError)
{
    std::vector<std::string> reported;
    auto previous = components::SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const core::Exception& x) {
            reported.push_back(core::ToUtf8(x.Message()));
        }
    });
    {
        ProgramDataSet p;
        p.OpenStored();
        p.DataSet->BeforeClose =
            TDataSetNotifyEvent::Bind(p.DataSet, [](TDataSet*) { throw EDatabaseError(u"cannot close now"); });
        delete p.Nome; // closes the dataset it belongs to
        EXPECT_EQ(reported, (std::vector<std::string>{"cannot close now"}));
        p.DataSet->BeforeClose = {};
    }
    components::SetExceptionHandler(previous);
}

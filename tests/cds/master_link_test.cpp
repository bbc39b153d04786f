// The links a detail dataset follows its master through.
#include "cds_fixture.h"
#include "scenario_helpers.h"
#include "data/data_source.h"

using namespace data;

namespace {

struct MasterDetail {
    cdstest::ProgramDataSet Master;
    std::unique_ptr<components::TComponent> Owner = std::make_unique<components::TComponent>(nullptr);
    TDataSource* Source;
    TClientDataSet* Detail;
    TMasterDataLink Link;
    int Changes = 0;
    int Disables = 0;
    void MasterChanged(TMasterDataLink*) { ++Changes; }
    void MasterDisabled(TMasterDataLink*) { ++Disables; }

    MasterDetail() : Source(new TDataSource(Owner.get())), Detail(new TClientDataSet(Owner.get())), Link(Detail)
    {
        Master.OpenStored();
        cdstest::AddRow(*Master.DataSet, 1, u"Ana");
        cdstest::AddRow(*Master.DataSet, 2, u"Bruno");
        Master.DataSet->First();
        Detail->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        Detail->CreateDataSet();
        Source->SetDataSet(Master.DataSet);
        Link.OnMasterChange = {this, &MasterDetail::MasterChanged};
        Link.OnMasterDisable = {this, &MasterDetail::MasterDisabled};
    }
};

} // namespace

TEST(MasterDataLink, FollowsTheMasterFieldsItNames)
{
    MasterDetail md;
    EXPECT_EQ(md.Link.GetDetailDataSet(), md.Detail);
    md.Link.SetFieldNames(u"codigo");
    md.Link.SetDataSource(md.Source);
    ASSERT_EQ(md.Link.Fields().size(), 1u);
    EXPECT_EQ(md.Link.Fields()[0], md.Master.Codigo);
    EXPECT_EQ(md.Changes, 1); // becoming active

    md.Master.DataSet->Next();
    EXPECT_EQ(md.Changes, 2); // the master moved

    md.Master.DataSet->Edit();
    const int before = md.Changes;
    md.Master.Nome->SetAsString(u"Bia"); // not a link field
    EXPECT_EQ(md.Changes, before);
    md.Master.Codigo->SetAsInteger(9);
    EXPECT_EQ(md.Changes, before + 1);
    md.Master.DataSet->Cancel();

    const int disables = md.Disables;
    md.Master.DataSet->Close();
    EXPECT_EQ(md.Disables, disables + 1);
    EXPECT_TRUE(md.Link.Fields().empty());
}

TEST(MasterDataLink, NoFieldsDisablesAndUnknownNamesRaise)
{
    MasterDetail md;
    md.Link.SetDataSource(md.Source);
    EXPECT_EQ(md.Changes, 0);
    EXPECT_EQ(md.Disables, 1); // active without fields
    EXPECT_THROW(md.Link.SetFieldNames(u"codigo;cidade"), EDatabaseError);
    EXPECT_TRUE(md.Link.Fields().empty());
    TDetailDataLink plain;
    EXPECT_EQ(plain.GetDetailDataSet(), nullptr);
}

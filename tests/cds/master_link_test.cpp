// The links a detail dataset follows its master through.
#include "cds_fixture.h"
#include "scenario_helpers.h"
#include "data/data_source.h"
#include "support/error_of.h"

using namespace data;

namespace {

// Master is the program's dataset with rows 1 Ana and 2 Bruno; Link follows it for Detail, and the
// two counters record how often it reports a change or a disable.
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

    // Members are initialized in declaration order, so Owner must stay declared before Source and
    // Detail, and Detail before Link, for these initializers to see valid objects.
    MasterDetail() : Source(new TDataSource(Owner.get())), Detail(new TClientDataSet(Owner.get())), Link(Detail)
    {
        Master.OpenStored();
        cdstest::AddRow(*Master.DataSet, 1, u"Ana");
        cdstest::AddRow(*Master.DataSet, 2, u"Bruno");
        Master.DataSet->First();
        Detail->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        Detail->CreateDataSet();
        Source->SetDataSet(Master.DataSet);
        // Handlers are bound only after setup and the link has no data source yet, so both
        // counters start at zero.
        Link.OnMasterChange = {this, &MasterDetail::MasterChanged};
        Link.OnMasterDisable = {this, &MasterDetail::MasterDisabled};
    }
};

} // namespace

TEST(MasterDataLink, FollowsTheMasterFieldsItNames)
{
    MasterDetail md;
    EXPECT_EQ(md.Link.GetDetailDataSet(), md.Detail);
    // Names are set before the source; on activation they resolve to the master's own field
    // objects.
    md.Link.SetFieldNames(u"codigo");
    md.Link.SetDataSource(md.Source);
    ASSERT_EQ(md.Link.Fields().size(), 1u);
    EXPECT_EQ(md.Link.Fields()[0], md.Master.Codigo);
    EXPECT_EQ(md.Changes, 1); // becoming active

    md.Master.DataSet->Next();
    EXPECT_EQ(md.Changes, 2); // the master moved

    md.Master.DataSet->Edit();
    const int before = md.Changes;
    // Nome is not named by the link, so editing it raises no change, while Codigo below raises
    // exactly one.
    md.Master.Nome->SetAsString(u"Bia"); // not a link field
    EXPECT_EQ(md.Changes, before);
    md.Master.Codigo->SetAsInteger(9);
    EXPECT_EQ(md.Changes, before + 1);
    md.Master.DataSet->Cancel();

    const int disables = md.Disables;
    // Closing the master disables the link once and clears its resolved fields.
    md.Master.DataSet->Close();
    EXPECT_EQ(md.Disables, disables + 1);
    EXPECT_TRUE(md.Link.Fields().empty());
}

TEST(MasterDataLink, NoFieldsDisablesAndUnknownNamesRaise)
{
    MasterDetail md;
    // With no field names the link reports a disable when it becomes active, not a change.
    md.Link.SetDataSource(md.Source);
    EXPECT_EQ(md.Changes, 0);
    EXPECT_EQ(md.Disables, 1); // active without fields
    // The master has no field cidade, so resolution raises and no fields are kept.
    EXPECT_THROW(md.Link.SetFieldNames(u"codigo;cidade"), EDatabaseError);
    EXPECT_TRUE(md.Link.Fields().empty());
    TDetailDataLink plain;
    EXPECT_EQ(plain.GetDetailDataSet(), nullptr);
}

TEST(CircularLinks, ASourceCannotFeedADataSetThatItFollows)
{
    components::TComponent owner(nullptr);
    // Each call gives an open dataset with one integer field and a data source named "Src" plus
    // the dataset's name, both owned by owner.
    auto make = [&](const char16_t* name) {
        auto* ds = new TClientDataSet(&owner);
        ds->SetName(name);
        ds->FieldDefs().Add(u"codigo", TFieldType::ftInteger);
        ds->CreateDataSet();
        auto* src = new TDataSource(&owner);
        src->SetName(std::u16string(u"Src") + name);
        return std::pair{ds, src};
    };
    auto [a, srcA] = make(u"A");
    auto [b, srcB] = make(u"B");
    auto [c, srcC] = make(u"C");
    const std::string circular = "Circular datalinks are not allowed";
    // A follows SrcA, which is then asked to show A itself
    a->SetMasterSource(srcA);
    // The message is prefixed with the name of the component being set.
    EXPECT_EQ(test_support::ErrorOf([&] { srcA->SetDataSet(a); }), "SrcA: " + circular);
    EXPECT_EQ(srcA->DataSet(), nullptr);
    // a chain: B follows SrcA (showing C), C follows SrcB; SrcB cannot show B's master C... nor B
    a->SetMasterSource(nullptr);
    srcA->SetDataSet(c);
    b->SetMasterSource(srcA);
    // B follows SrcA showing C; once C follows SrcB, letting SrcB show B would close the loop B,
    // C, B.
    EXPECT_EQ(test_support::ErrorOf([&] {
                  c->SetMasterSource(srcB);
                  srcB->SetDataSet(b);
              }),
              "SrcB: " + circular);
    // and the other way round: a master source that shows this dataset or one that follows it
    srcC->SetDataSet(b);
    EXPECT_EQ(test_support::ErrorOf([&] { c->SetMasterSource(srcC); }), "C: " + circular); // C -> B -> C
    EXPECT_EQ(test_support::ErrorOf([&] { b->SetMasterSource(srcC); }), "B: " + circular);
    EXPECT_EQ(test_support::ErrorOf([&] { a->SetMasterSource(srcC); }), "");
    // The SetMasterSource call inside the failed lambda ran before the throw, so C still follows
    // SrcB, whose dataset stayed empty.
    EXPECT_EQ(c->MasterSource(), srcB);
    EXPECT_EQ(srcB->DataSet(), nullptr);
}

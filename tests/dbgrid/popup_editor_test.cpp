// The pop-up editor of a nested dataset: a grid of the same class owned by
// the grid, over the rows of the selected record's dataset field, in a
// floating window at the current cell; shown again rather than made twice,
// and freed when the grid's link goes inactive.
#include "../engine/packet_builder.h"
#include "data/field_dataset.h"
#include "object_fixture.h"

namespace dbgrid_test {
namespace {

using enginetest::Col;
using enginetest::Int;
using enginetest::NestedRows;
using enginetest::Row;
using enginetest::Var;
using enginetest::Width;

constexpr uint32_t kInt32 = 0x00010004u;
constexpr uint32_t kString = 0x00490001u;

class PopupEditorFixture : public ObjectGridFixture {
protected:
    // Orders (id, cliente) with their items (produto, qtd) nested.
    void OpenOrders()
    {
        enginetest::PacketBuilder b;
        Col itens{"itens", 0x050E0002u};
        itens.nested = {{"produto", kString, 0, {Width(15)}}, {"qtd", kInt32}};
        b.cols = {{"id", kInt32}, {"cliente", kString, 0, {Width(20)}}, itens};
        auto item = [](const char* produto, int32_t qtd) { return Row{0, {Var(produto), Int(qtd, 4)}}; };
        b.rows = {Row{0, {Int(1, 4), Var("ana"), NestedRows({item("caneta", 10), item("lapis", 11)})}},
                  Row{0, {Int(2, 4), Var("bia"), NestedRows({item("papel", 30)})}}};
        DataSet->SetDataPacket(b.Packet());
        Form->Show();
        Pump();
        Grid->SetFocus();
        Pump();
        Itens = dynamic_cast<data::TDataSetField*>(DataSet->FieldByName(u"itens"));
        ASSERT_NE(Itens, nullptr);
    }
    std::vector<grids::TCustomDBGrid*> Popups()
    {
        std::vector<grids::TCustomDBGrid*> grids;
        for (int i = 0; i < Grid->ComponentCount(); ++i)
            if (auto* g = dynamic_cast<grids::TCustomDBGrid*>(Grid->Components(i)))
                grids.push_back(g);
        return grids;
    }
    grids::TColumn* ItensColumn() { return Column(ColumnOf(u"itens")); }

    data::TDataSetField* Itens = nullptr;
};

TEST_F(PopupEditorFixture, ShowsTheNestedRowsInAFloatingGridAtTheCurrentCell)
{
    OpenOrders();
    Grid->SetSelectedIndex(ColumnOf(u"itens"));
    const grids::TRect cell = Grid->CellRect(Grid->Col(), Grid->Row());
    Grid->ShowPopupEditor(ItensColumn());
    Pump();
    ASSERT_EQ(Popups().size(), 1u);
    grids::TCustomDBGrid* popup = Popups()[0];
    EXPECT_EQ(&popup->ClassType(), &grids::TDBGrid::StaticClass());
    ASSERT_NE(popup->DataSource(), nullptr);
    EXPECT_EQ(popup->DataSource()->Owner(), popup);
    EXPECT_EQ(popup->DataSource()->DataSet(), Itens->NestedDataSet());
    EXPECT_TRUE(Itens->NestedDataSet()->Active());
    EXPECT_EQ(popup->RecordRows(), 2);
    EXPECT_EQ(popup->CellText(0, 0), u"caneta");
    EXPECT_EQ(popup->CellText(1, 1), u"11");
    EXPECT_TRUE(popup->Focused());
    // It takes the grid's look and behaviour.
    EXPECT_EQ(popup->DBOptions(), Grid->DBOptions());
    EXPECT_FALSE(popup->ReadOnly());
    EXPECT_EQ(popup->Color(), Grid->Color());
    EXPECT_EQ(popup->FixedColor(), Grid->FixedColor());
    EXPECT_TRUE(popup->Font()->Equals(*Grid->Font()));
    EXPECT_TRUE(popup->TitleFont()->Equals(*Grid->TitleFont()));
    // Its floating window stands at the cell's bottom-right corner, as wide
    // as its columns, a quarter of the screen high, and the grid fills it.
    auto* host = dynamic_cast<controls::TCustomForm*>(popup->Parent());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->Visible());
    const platform::TPoint corner = Grid->ClientToScreen({cell.Right, cell.Bottom});
    EXPECT_EQ(host->Left(), corner.X);
    EXPECT_EQ(host->Top(), corner.Y);
    EXPECT_EQ(host->ClientHeight(), platform::GetSystemMetrics(platform::SM_CYSCREEN) / 4);
    int columns = 0;
    for (int32_t i = 0; i < popup->ColCount(); ++i)
        columns += popup->ColWidths(i);
    EXPECT_GE(host->ClientWidth(), columns);
    EXPECT_LT(host->ClientWidth(), platform::GetSystemMetrics(platform::SM_CXSCREEN) / 2);
    EXPECT_EQ(popup->Width(), host->ClientWidth());
    EXPECT_EQ(popup->Height(), host->ClientHeight());
    // The nested rows follow the record.
    DataSet->Next();
    Pump();
    EXPECT_EQ(popup->RecordRows(), 1);
    EXPECT_EQ(popup->CellText(0, 0), u"papel");
}

TEST_F(PopupEditorFixture, AnExistingPopupIsShownAgainAndGoesWithTheLink)
{
    OpenOrders();
    Grid->ShowPopupEditor(ItensColumn(), 100, 120);
    Pump();
    ASSERT_EQ(Popups().size(), 1u);
    grids::TCustomDBGrid* popup = Popups()[0];
    auto* host = dynamic_cast<controls::TCustomForm*>(popup->Parent());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Left(), 100);
    EXPECT_EQ(host->Top(), 120);
    host->Close();
    Pump();
    EXPECT_FALSE(host->Visible());
    Grid->SetFocus();
    Grid->ShowPopupEditor(ItensColumn());
    Pump();
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0], popup);
    EXPECT_TRUE(host->Visible());
    EXPECT_TRUE(popup->Focused());
    // Closing the dataset frees every pop-up grid with its window.
    DataSet->Close();
    Pump();
    EXPECT_TRUE(Popups().empty());
}

TEST_F(PopupEditorFixture, APopupOfAReadOnlyGridIsReadOnly)
{
    OpenOrders();
    Grid->SetReadOnly(true);
    Grid->ShowPopupEditor(ItensColumn());
    Pump();
    ASSERT_EQ(Popups().size(), 1u);
    grids::TCustomDBGrid* popup = Popups()[0];
    EXPECT_TRUE(popup->ReadOnly());
    popup->SetCol(2);
    hl::TypeText(u"7");
    Pump();
    EXPECT_EQ(Itens->NestedDataSet()->State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(popup->CellText(1, 0), u"10");
}

TEST_F(PopupEditorFixture, TheEditButtonOpensThePopupUnlessTheGridHandlesIt)
{
    OpenOrders();
    Grid->SetSelectedIndex(ColumnOf(u"itens"));
    struct Handler {
        int Calls = 0;
        void Click(components::TObject*) { ++Calls; }
    } handler;
    Grid->OnEditButtonClick = core::Closure<void(components::TObject*)>(&handler, &Handler::Click);
    Grid->EditButtonClick();
    EXPECT_EQ(handler.Calls, 1);
    EXPECT_TRUE(Popups().empty());
    Grid->OnEditButtonClick = {};
    Grid->EditButtonClick();
    EXPECT_EQ(Popups().size(), 1u);
    // A column of any other field has no pop-up editor.
    Grid->ShowPopupEditor(Column(ColumnOf(u"cliente")));
    Grid->ShowPopupEditor(nullptr);
    EXPECT_EQ(Popups().size(), 1u);
}

TEST_F(PopupEditorFixture, AGridFreedWithItsPopupOpenTakesThePopupAlong)
{
    OpenOrders();
    Grid->ShowPopupEditor(ItensColumn());
    Pump();
    ASSERT_EQ(Popups().size(), 1u);
    delete Grid;
    Grid = nullptr;
    Pump();
    EXPECT_TRUE(DataSet->Active());
}

} // namespace
} // namespace dbgrid_test

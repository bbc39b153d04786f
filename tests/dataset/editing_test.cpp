// Editing, bookmarks, opening and closing, and what survives failures.
#include "fixture.h"
#include "support/error_of.h"

using namespace memds;

namespace {

using test_support::ErrorOf;

// Reads codigo from every buffer in the link's window, with 0 for a null value such as a freshly
// appended record. It moves the link's active record while reading, and then restores it, so the
// caller's position is unchanged.
std::vector<int> WindowCodes(Table& t)
{
    std::vector<int> out;
    const int saved = t.link->ActiveRecord();
    for (int i = 0; i < t.link->RecordCount(); ++i) {
        t.link->SetActiveRecord(i);
        out.push_back(t.codigo->IsNull() ? 0 : t.codigo->AsInteger());
    }
    t.link->SetActiveRecord(saved);
    return out;
}

} // namespace

// Modified stays false after Edit and turns true only when a field is written. Post stores the
// value, goes back to browse and clears Modified, so a second Post finds no edit to finish.
TEST(Editing, EditPostStoresTheValue)
{
    Table t(3);
    t.Open();
    t.ds->Next();
    t.ds->Edit();
    EXPECT_FALSE(t.ds->Modified());
    t.nome->SetText(u"Maria");
    EXPECT_TRUE(t.ds->Modified());
    t.ds->Post();
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(t.ds->Modified());
    // Row 1, column 1 is nome of the second stored row, because Next moved off the first row
    // before Edit.
    EXPECT_EQ(t.ds->RowText(1, 1), "Maria");
    EXPECT_EQ(t.nome->AsString(), u"Maria");
    EXPECT_EQ(ErrorOf([&] { t.ds->Post(); }), "ClientDataSet1: Dataset not in edit or insert mode");
    // ClearFields is held to the same rule as Post and needs edit or insert mode.
    EXPECT_EQ(ErrorOf([&] { t.ds->ClearFields(); }), "ClientDataSet1: Dataset not in edit or insert mode");
}

TEST(Editing, AppendAndCancelKeepTheWindow)
{
    Table t(10, 4);
    t.Open();
    t.ds->Append();
    EXPECT_EQ(t.ds->State(), TDataSetState::dsInsert);
    // Append loads the tail of the data: the last three stored rows plus the blank new buffer,
    // which reads 0. The new record is active at slot 3, is flagged bfEOF and has no bookmark
    // until it is posted.
    EXPECT_EQ(WindowCodes(t), (std::vector<int>{8, 9, 10, 0}));
    EXPECT_EQ(t.ds->ActiveRecord(), 3);
    EXPECT_EQ(t.ds->GetBookmarkFlag(t.ds->ActiveBuffer()), TBookmarkFlag::bfEOF);
    EXPECT_TRUE(t.ds->GetBookmark().empty());
    // Cancel drops the blank buffer and reloads the window from 7 to 10, so the last stored record
    // takes slot 3.
    t.ds->Cancel();
    EXPECT_EQ(t.Current(), 10);
    EXPECT_EQ(t.ds->ActiveRecord(), 3);
    EXPECT_EQ(WindowCodes(t), (std::vector<int>{7, 8, 9, 10}));
}

TEST(Editing, AppendPostAddsAtTheEnd)
{
    Table t(2, 3);
    t.Open();
    t.ds->Append();
    t.codigo->SetText(u"77");
    t.nome->SetText(u"novo");
    t.ds->Post();
    // The appended row is stored after the two existing rows, and the window of 3 then shows all
    // of them.
    ASSERT_EQ(t.ds->Rows().size(), 3u);
    EXPECT_EQ(t.ds->RowInt(2), 77);
    EXPECT_EQ(t.Current(), 77);
    EXPECT_EQ(WindowCodes(t), (std::vector<int>{1, 2, 77}));
}

TEST(Editing, InsertBeforeTheCurrentRecord)
{
    Table t(3, 3);
    t.Open();
    t.ds->Next();
    const TBookmark current = t.ds->GetBookmark();
    t.ds->Insert();
    EXPECT_EQ(t.ds->ActiveRecord(), 1);
    EXPECT_EQ(t.ds->GetBookmarkFlag(t.ds->ActiveBuffer()), TBookmarkFlag::bfInserted);
    // A TBookmark is four bytes here, so GetBookmarkData copies into a buffer of that size. The
    // inserted buffer carries the bookmark of the record it was inserted before.
    TBookmark kept(4);
    t.ds->GetBookmarkData(t.ds->ActiveBuffer(), kept.data());
    EXPECT_EQ(kept, current);
    t.codigo->SetAsInteger(15);
    // Post stores the new row at the current record's index, so 15 takes row 1 and the old record
    // with 2 moves to row 2.
    t.ds->Post();
    EXPECT_EQ(t.ds->RowInt(1), 15);
    EXPECT_EQ(t.ds->RowInt(2), 2);
    EXPECT_EQ(t.Current(), 15);

    // In an empty dataset there is no record to insert before, so the inserted buffer is flagged
    // bfBOF instead of bfInserted.
    Table e(0, 3);
    e.Open();
    e.ds->Insert();
    EXPECT_EQ(e.ds->GetBookmarkFlag(e.ds->ActiveBuffer()), TBookmarkFlag::bfBOF);
    e.codigo->SetAsInteger(1);
    e.ds->Post();
    EXPECT_EQ(e.ds->Rows().size(), 1u);
    EXPECT_FALSE(e.ds->IsEmpty());
}

TEST(Editing, DeleteVariants)
{
    Table t(3, 3);
    t.Open();
    t.ds->Insert();
    // Delete during an insert only cancels it, so no stored row goes away.
    t.ds->Delete(); // cancels the insert
    EXPECT_EQ(t.ds->Rows().size(), 3u);
    t.ds->Edit();
    t.codigo->SetAsInteger(100);
    t.ds->Delete(); // discards the change and deletes the stored record
    ASSERT_EQ(t.ds->Rows().size(), 2u);
    EXPECT_EQ(t.ds->RowInt(0), 2);
    EXPECT_EQ(t.Current(), 2);
    // Two more deletes empty the dataset, and a further Delete on the empty dataset raises.
    t.ds->Delete();
    t.ds->Delete();
    EXPECT_TRUE(t.ds->IsEmpty());
    EXPECT_EQ(ErrorOf([&] { t.ds->Delete(); }), "ClientDataSet1: Cannot perform this operation on an empty dataset");
    t.ds->Close();
    // A loop over member-function pointers checks that every one of these operations raises the
    // same closed-dataset message.
    for (auto op :
         {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete, &TDataSet::CheckBrowseMode})
        EXPECT_EQ(ErrorOf([&] { (t.ds->*op)(); }), "ClientDataSet1: Cannot perform this operation on a closed dataset");
}

TEST(Editing, RequiredFieldMustHaveAValue)
{
    Table t(1);
    t.nome->SetRequired(true);
    t.Open();
    TField* focused = nullptr;
    // A data link that records which field the dataset asks it to focus. It also sets the
    // reference to null, so the test can see that the request reached the link.
    struct Focus : TRecLink {
        using TRecLink::TRecLink;
        TField** Out = nullptr;
        void FocusControl(TField** ref) override
        {
            *Out = *ref;
            *ref = nullptr;
        }
    } focus(nullptr);
    focus.Out = &focused;
    focus.SetDataSource(t.src);
    t.ds->Append();
    t.codigo->SetAsInteger(3);
    // A required field left null makes Post raise and ask the links to focus that field. The
    // record stays in insert mode and codigo keeps its value, so the user can complete it.
    EXPECT_EQ(ErrorOf([&] { t.ds->Post(); }), "Field 'nome' must have a value");
    EXPECT_EQ(focused, t.nome);
    EXPECT_EQ(t.ds->State(), TDataSetState::dsInsert);
    EXPECT_EQ(t.codigo->AsInteger(), 3);
    t.nome->SetReadOnly(true); // a read-only required field may stay null
    t.ds->Post();
    EXPECT_EQ(t.ds->Rows().size(), 2u);
}

TEST(Editing, PostErrorActions)
{
    struct Case {
        TDataAction Action;
        const char* Error;
        TDataSetState StateAfter;
        int Calls;
    };
    // With daFail the original message is raised and edit mode stays. With daAbort a silent abort
    // is raised, recorded here as an empty message. With daRetry the handler clears FailPost, so
    // the retried post succeeds and the dataset returns to browse. In every case the handler runs
    // once.
    const Case cases[] = {
        {TDataAction::daFail, "Post failed", TDataSetState::dsEdit, 1},
        {TDataAction::daAbort, "", TDataSetState::dsEdit, 1},
        {TDataAction::daRetry, "", TDataSetState::dsBrowse, 1},
    };
    for (const Case& c : cases) {
        Table t(2);
        t.Open();
        t.ds->Edit();
        t.codigo->SetAsInteger(50);
        t.ds->FailPost = true;
        int calls = 0;
        // The handler closes over the loop's Case by reference. It is bound again for each case on
        // a new Table.
        t.ds->OnPostError = TDataSetErrorEvent::Bind(t.ds, [&](TDataSet*, EDatabaseError&, TDataAction& a) {
            ++calls;
            a = c.Action;
            if (a == TDataAction::daRetry)
                t.ds->FailPost = false;
        });
        std::string error;
        // EAbort has its own catch clause and is recorded as an empty message, which is the error
        // the daAbort and daRetry rows expect.
        try {
            t.ds->Post();
        } catch (const core::EAbort&) {
            error = "";
        } catch (const core::Exception& e) {
            error = core::ToUtf8(e.Message());
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(t.ds->State(), c.StateAfter);
        EXPECT_EQ(calls, c.Calls);
        // codigo reads 50 in every case: either the edit buffer still holds it, or the retried
        // post stored it.
        EXPECT_EQ(t.codigo->AsInteger(), 50);
    }
}

TEST(Editing, NewRecordErrorReturnsToBrowse)
{
    Table t(3, 3);
    t.Open();
    // An exception from OnNewRecord ends the insert. The dataset returns to browse with its window
    // and current record as they were before Insert.
    t.ds->OnNewRecord = TDataSetNotifyEvent::Bind(t.ds, [](TDataSet*) { data::DatabaseError(u"no"); });
    EXPECT_THROW(t.ds->Insert(), EDatabaseError);
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(WindowCodes(t), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.Current(), 1);
}

TEST(Editing, InsertAndAppendRecord)
{
    Table t(2, 3);
    t.Open();
    // The values are given in field order. AppendRecord posts them at once and leaves the dataset
    // in browse.
    t.ds->AppendRecord({int32_t{9}, std::u16string(u"nove")});
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    ASSERT_EQ(t.ds->Rows().size(), 3u);
    EXPECT_EQ(t.ds->RowText(2, 1), "nove");
    t.ds->First();
    // Only the first field is given, and nome stays null. The new row is placed before the current
    // record, which is the first one.
    t.ds->InsertRecord({int32_t{0}});
    EXPECT_EQ(t.ds->RowInt(0), 0);
    // A failing value puts the moved buffer back and leaves browse mode intact.
    t.ds->First();
    // The string cannot be converted for an integer field. The failed InsertRecord adds no row,
    // because the count stays 4 from the two earlier inserts.
    EXPECT_EQ(ErrorOf([&] { t.ds->InsertRecord({std::u16string(u"x")}); }), "Invalid value for field 'codigo'");
    EXPECT_EQ(t.ds->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(t.ds->ControlsDisabled());
    EXPECT_EQ(t.ds->Rows().size(), 4u);
    EXPECT_EQ(WindowCodes(t), (std::vector<int>{0, 1, 2}));
}

// Reading an old value uses a temporary state; the pending change must
// survive it and still be posted by CheckBrowseMode.
TEST(Editing, TemporaryStateKeepsModified)
{
    Table t(2);
    t.Open();
    t.ds->Edit();
    t.codigo->SetAsInteger(40);
    (void)t.codigo->OldValue();
    EXPECT_TRUE(t.ds->Modified());
    t.ds->CheckBrowseMode();
    EXPECT_EQ(t.ds->RowInt(0), 40);
}

TEST(Bookmarks, GotoCompareAndValidate)
{
    Table t(100, 5);
    t.Open();
    // MoveBy(41) from the first record lands on record 42.
    t.ds->MoveBy(41);
    const TBookmark b42 = t.ds->Bookmark();
    ASSERT_EQ(b42.size(), 4u);
    t.ds->Last();
    const TBookmark b100 = t.ds->Bookmark();
    // An earlier bookmark compares below a later one. Two empty bookmarks compare as equal.
    EXPECT_LT(t.ds->CompareBookmarks(b42, b100), 0);
    EXPECT_EQ(t.ds->CompareBookmarks({}, {}), 0);
    t.ds->GotoBookmark(b42);
    EXPECT_EQ(t.Current(), 42);
    EXPECT_EQ(t.ds->ActiveRecord(), 2); // centred in a window of 5
    EXPECT_TRUE(t.ds->BookmarkValid(b42));
    t.log.clear();
    // An empty bookmark is ignored: no event is logged and the position stays where it was.
    t.ds->GotoBookmark({});
    EXPECT_TRUE(t.log.empty());
    // This bookmark names no stored record, so it fails validation and GotoBookmark raises "Record
    // not found".
    const TBookmark bogus{0xFF, 0xFF, 0, 0};
    EXPECT_FALSE(t.ds->BookmarkValid(bogus));
    EXPECT_EQ(ErrorOf([&] { t.ds->GotoBookmark(bogus); }), "ClientDataSet1: Record not found");
    // The string form of the bookmark round-trips through SetBookmarkStr back to record 42.
    const std::string asText = t.ds->GetBookmarkStr();
    t.ds->First();
    t.ds->SetBookmarkStr(asText);
    EXPECT_EQ(t.Current(), 42);
}

TEST(Opening, FailuresLeaveTheDataSetClosed)
{
    Table t(5, 3);
    // FailInternalOpen makes Open raise before any fetch. The dataset is left inactive, so the
    // next Open starts from scratch.
    t.ds->FailInternalOpen = true;
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), "Cannot open");
    EXPECT_EQ(t.ds->State(), TDataSetState::dsInactive);
    t.ds->FailInternalOpen = false;
    // FailFetchAfter of -1 turns the fetch failure off again.
    t.ds->FailFetchAfter = 0; // the first fetch raises
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), "Fetch failed");
    EXPECT_EQ(t.ds->State(), TDataSetState::dsInactive);
    EXPECT_FALSE(t.link->Active());
    t.ds->FailFetchAfter = -1;
    t.Open();
    EXPECT_EQ(t.Current(), 1);
}

TEST(Opening, FetchErrorDuringMoveKeepsTheWindow)
{
    Table t(10, 3);
    Record(t.log, *t.ds, t.src);
    t.Open();
    // The fetch limit is counted from the fetches done so far, so the failure comes partway
    // through the move.
    t.ds->FailFetchAfter = t.ds->Fetches + 1;
    t.log.clear();
    EXPECT_EQ(ErrorOf([&] { t.ds->MoveBy(5); }), "Fetch failed");
    // The links see a single scroll and AfterScroll still fires. The dataset stays on the record
    // it reached, 4, in the last slot of its window of 3, and not on the 6 that MoveBy(5) aimed
    // for.
    EXPECT_EQ(t.log, (Log{"link:deCheckBrowseMode", "BeforeScroll", "link:deDataSetScroll(-1)", "OnDataChange(nil)",
                          "AfterScroll"}));
    EXPECT_EQ(t.Current(), 4);
    EXPECT_EQ(t.ds->ActiveRecord(), 2);
}

TEST(Opening, ActiveStoredInTheFormOpensInLoaded)
{
    Table t(2);
    Record(t.log, *t.ds, t.src);
    // While the component is loading and reading, SetActiveProp stores the wish and opens nothing.
    // No event fires until Loaded applies it.
    t.ds->SetState(components::TComponentState::csLoading, true);
    t.ds->SetState(components::TComponentState::csReading, true);
    t.ds->SetActiveProp(true);
    EXPECT_FALSE(t.ds->Active());
    EXPECT_TRUE(t.log.empty());
    t.ds->SetState(components::TComponentState::csReading, false);
    t.ds->Loaded();
    EXPECT_TRUE(t.ds->Active());
    EXPECT_EQ(t.log.front(), "BeforeOpen");
}

TEST(Opening, NamedSubComponentPrefix)
{
    components::TComponent form(nullptr);
    form.SetName(u"Form1");
    auto* ds = new TMemDataSet(&form, TableColumns());
    ds->SetName(u"Inner");
    // A plain component's message is prefixed with its own name. A subcomponent also gets its
    // owner's name, and a null component leaves the message as it is.
    EXPECT_EQ(data::ComponentMessage(u"m", ds), u"Inner: m");
    ds->SetSubComponent(true);
    EXPECT_EQ(data::ComponentMessage(u"m", ds), u"Form1.Inner: m");
    EXPECT_EQ(data::ComponentMessage(u"m", nullptr), u"m");
}

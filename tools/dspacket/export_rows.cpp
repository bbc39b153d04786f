/*
 * Rebuilds each top-level row from the reader's Begin/Value/Nested/End callbacks into a RawRow
 * tree whose cells point into the packet, then hands each finished row to the callbacks.
 * StreamRows chooses the default order: either the packet's slot order, or a position table built
 * from the source's visible rows. Collector releases rows in that order and parks any row that
 * arrives early in a map until the rows before it are out. Exceptions from the callbacks are
 * caught inside the visitor and turned into an engine error that stops the reader. StreamRows
 * rethrows them once ReadRows returns.
 */
#include "export_rows.h"

#include <strings.h>

#include "engine/dstypes.h"
#include "packet_source.h"

namespace dspacket {

using namespace engine;

namespace {

class Collector final : public RowVisitor {
public:
    // position: the place in the default order of each row (-1: not
    // shown); empty: the default order is the packet's own.
    Collector(const std::vector<std::int32_t>& position, const RowCallback& visible, const RowCallback* all)
        : position_(position), visible_(visible), all_(all), slotOrder_(position.empty())
    {}

    // The stack holds one frame per open row. An empty stack means a top-level row, which reuses
    // top_ after clearing it. Otherwise the row is appended to the nested table that its parent
    // frame is reading.
    EngineResult BeginRow(int, std::uint8_t status) override
    {
        RawRow* r = nullptr;
        if (stack_.empty()) {
            r = &top_;
            r->cells.clear();
            r->nested.clear();
        } else {
            Frame& f = stack_.back();
            r = &f.row->nested[static_cast<std::size_t>(f.nested)].rows.emplace_back();
        }
        r->status = status;
        stack_.push_back(Frame{r, -1});
        return DBERR_NONE;
    }
    EngineResult Value(int, std::uint32_t, std::uint8_t blank, const std::uint8_t* p, std::uint32_t len) override
    {
        stack_.back().row->cells.push_back(RawCell{blank, p, len, -1});
        return DBERR_NONE;
    }
    EngineResult BeginNested(int, std::uint32_t, std::int32_t count) override
    {
        Frame& f = stack_.back();
        // A nested table takes a placeholder cell whose nested field indexes the row's nested
        // list, so cells keep one entry per column. For example, the row's second nested column
        // gets f.nested = 1.
        f.nested = static_cast<std::int32_t>(f.row->nested.size());
        f.row->cells.push_back(RawCell{0, nullptr, 0, f.nested});
        f.row->nested.push_back(RawNested{count, {}});
        return DBERR_NONE;
    }
    EngineResult EndNested(int, std::uint32_t) override
    {
        stack_.back().nested = -1;
        return DBERR_NONE;
    }
    EngineResult EndRow(int) override
    {
        // Only the end of a top-level row delivers anything; the end of a nested row just closes
        // its frame.
        stack_.pop_back();
        if (!stack_.empty())
            return DBERR_NONE;
        try {
            Deliver();
        } catch (...) {
            error = std::current_exception();
            // The non-zero result makes the reader stop, and StreamRows rethrows the stored
            // exception.
            return DBERR_NA;
        }
        return DBERR_NONE;
    }

    std::exception_ptr error;

private:
    void Deliver()
    {
        // slot counts every top-level row in packet order, hidden ones included, so it can index
        // position_.
        const std::size_t slot = slot_++;
        if (all_)
            (*all_)(top_, slot);
        // In slot order, a visible row simply takes the next place. With a position table, a slot
        // past its end gets -1 and is skipped. Example: position {2,-1,0,1}: slot 0 waits for
        // place 2, slot 1 is dropped, slot 2 goes out as 0 and slot 3 as 1. The waiting row then
        // follows as 2.
        const std::int32_t pos = slotOrder_ ? ((top_.status & dsIsNotVisible) ? -1 : static_cast<std::int32_t>(next_))
                                 : slot < position_.size() ? position_[slot]
                                                           : -1;
        if (pos < 0)
            return;
        if (static_cast<std::size_t>(pos) != next_) {
            waiting_.emplace(static_cast<std::size_t>(pos), std::move(top_));
            // top_ was moved out, so it is reset before the next BeginRow reuses it.
            top_ = RawRow{};
            return;
        }
        visible_(top_, next_++);
        // Rows waiting for the following places are released in one run, as long as the places are
        // consecutive.
        for (auto it = waiting_.find(next_); it != waiting_.end(); it = waiting_.find(next_)) {
            visible_(it->second, next_++);
            waiting_.erase(it);
        }
    }

    struct Frame {
        RawRow* row;
        std::int32_t nested; // the nested table being read, -1 none
    };
    const std::vector<std::int32_t>& position_;
    const RowCallback& visible_;
    const RowCallback* all_;
    bool slotOrder_;
    std::vector<Frame> stack_;
    RawRow top_;
    std::size_t slot_ = 0, next_ = 0;
    std::map<std::size_t, RawRow> waiting_;
};

} // namespace

EngineResult StreamRows(PacketSource& source, const RowCallback& visible, const RowCallback* all, std::string& where)
{
    // Without a DEFAULT_ORDER or a change log the default order is the
    // order of the rows in the packet, current versions only; else the
    // engine's cursor gives it.
    bool slotOrder = true;
    // Any DEFAULT_ORDER or CHANGE_LOG attribute, compared without regard to case, switches off
    // slot order.
    for (const PacketAttr& a : source.Extract().levels()[0].tableAttrs)
        slotOrder = slotOrder && strcasecmp(a.name.c_str(), "DEFAULT_ORDER") != 0 &&
                    strcasecmp(a.name.c_str(), "CHANGE_LOG") != 0;
    std::vector<std::int32_t> position;
    if (!slotOrder) {
        std::vector<std::uint32_t> order;
        if (EngineResult r = source.VisibleRows(order))
            return r;
        position.assign(source.RowCount(), -1);
        // position maps a slot to its place in the visible order. Slots the cursor does not show
        // stay -1, and order entries past the row count are ignored.
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i] < position.size())
                position[order[i]] = static_cast<std::int32_t>(i);
        if (position.empty())
            position.push_back(-1); // no rows, but not the packet's order
    }
    Collector c(position, visible, all);
    const EngineResult r = source.ReadRows(c, where);
    if (c.error)
        std::rethrow_exception(c.error);
    return r;
}

} // namespace dspacket

#pragma once
// The prologue of every DSCursor entry point: a cursor bound to no table
// answers 9986; otherwise the table is locked for the rest of the call and
// the cursor takes over a field list the table changed since its last call.
#define CURSOR_LOCK()                                                                                                  \
    if (!Bound())                                                                                                      \
        return DBERR_INVALIDPARAM;                                                                                     \
    std::lock_guard lock_(table_->mutex());                                                                            \
    SyncLayout()

#pragma once

#include <cstddef>
#include <vector>

#include "QVRListPtr.h"

/// Storage of one kind of cells of a base mesh: every cell made, in creation order, removed ones
/// included until the mesh purges them, and the list handed out to callers. The handed-out list
/// holds the live cells in creation order as of its last refresh.
template <class T>
struct QVRDylCellStore {
  std::vector<T*> all;
  QVRListPtr<T> list;
  std::size_t seen = 0;             // cells of `all` already looked at by the last refresh
  bool removedSinceRefresh = false;
  int live = 0;
  int lastIdentifier = 0;

  void Add(T* cell) {
    all.push_back(cell);
    ++live;
  }

  void NoteRemoved() {
    --live;
    removedSinceRefresh = true;
  }

  /// Brings the list up to date: a full rebuild after removals, else the new cells appended.
  QVRListPtr<T>& Refresh() {
    if (removedSinceRefresh) {
      list.RemoveAll();
      list.Reserve(live);
      seen = 0;
      removedSinceRefresh = false;
    }
    for (; seen < all.size(); ++seen)
      if (!all[seen]->IsRemoved()) list.Append(all[seen]);
    return list;
  }

  /// Takes the removed cells out of `all` and hands them over (the caller frees them); the list
  /// is rebuilt.
  std::vector<T*> TakeRemoved() {
    std::vector<T*> removed;
    std::size_t kept = 0;
    for (T* c : all) {
      if (c->IsRemoved()) removed.push_back(c);
      else all[kept++] = c;
    }
    all.resize(kept);
    removedSinceRefresh = true;
    Refresh();
    return removed;
  }
};

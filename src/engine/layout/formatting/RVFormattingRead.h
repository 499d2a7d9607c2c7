// One read of a formatting stream with the streams nested in it. An item whose data holds layout
// of its own (a table: its sizes and its cells' draw items) reads it aside and hands the change
// here, so that a stream refused further on changes nothing: the changes are made once the
// outermost stream is whole, and what the read did meanwhile is undone (last first) when it is
// refused. The reader of draw items and such an item open one each; only the outermost acts.
#pragma once

#include <functional>

class TRVFormattingReadScope {
 public:
  struct TState;
  TRVFormattingReadScope();
  ~TRVFormattingReadScope();
  TRVFormattingReadScope(const TRVFormattingReadScope&) = delete;
  TRVFormattingReadScope& operator=(const TRVFormattingReadScope&) = delete;
  // A change to make when the outermost read is whole.
  void Defer(std::function<void()> Change);
  // What undoes a change the read made at once, should the outermost read be refused.
  void OnRefused(std::function<void()> Undo);
  // The read of this scope is whole; the outermost makes the deferred changes.
  void Commit();

 private:
  TState* FState;
  bool FOwner;
  bool FCommitted = false;
};

/*
 * Finds a page's generated table by linear search; an unlisted page gives nullptr.
 */
#include "CodePageTables.h"

namespace {
#include "codepages/index.inc"
}  // namespace

const TCodePageTable* FindCodePageTable(unsigned codePage) {
  for (const TCodePageTable& t : kCodePageTables)
    if (t.CodePage == codePage) return &t;
  return nullptr;
}

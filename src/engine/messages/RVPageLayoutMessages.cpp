#include "RVPageLayoutMessages.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "RVALocalize.h"
#include "RVClasses.h"

namespace {
// The blocks made for loaded languages; they live until the unit's finalization.
std::vector<std::unique_ptr<TRVPageLayoutMessages>>& LoadedBlocks() {
  static std::vector<std::unique_ptr<TRVPageLayoutMessages>> blocks;
  return blocks;
}
}  // namespace

const TRVPageLayoutMessages& EnglishPageLayoutBlock() {
  static const TRVPageLayoutMessages block = [] {
    TRVPageLayoutMessages b;
    for (int i = 0; i < RV_PAGELAYOUT_MESSAGE_COUNT; i++) b.Texts[i] = EnglishPageLayoutMessages[i];
    return b;
  }();
  return block;
}

void AttachEnglishPageLayoutMessages() { RVAAttachPageLayoutMessages(u"English (US)", &EnglishPageLayoutBlock()); }

void LoadPageLayoutMessages() {
  // Blocks of languages that a reload freed go with them.
  auto& blocks = LoadedBlocks();
  std::erase_if(blocks, [](const std::unique_ptr<TRVPageLayoutMessages>& b) {
    for (Integer k = 0; k < RVALanguageCount(); k++)
      if (RVAGetLanguage(k)->SRVMessages == b.get()) return false;
    return true;
  });
  // The lines were read together with each language's messages, so a file that was skipped
  // has no language here and cannot shift the blocks of the others.
  for (Integer k = 1; k < RVALanguageCount(); k++) {
    TRVALanguageInfo* lang = RVAGetLanguage(k);
    if (!lang->LoadedFromFile || lang->SRVMessages) continue;
    auto block = std::make_unique<TRVPageLayoutMessages>();
    size_t n = std::min<size_t>(lang->PageLayoutLines.size(), RV_PAGELAYOUT_MESSAGE_COUNT);
    for (size_t j = 0; j < n; j++) block->Texts[j] = lang->PageLayoutLines[j];
    lang->SRVMessages = block.get();
    LoadedBlocks().push_back(std::move(block));
  }
}

void RVInitializePageLayoutMessages() {
  AttachEnglishPageLayoutMessages();
  LoadPageLayoutMessages();
}

void RVFinalizePageLayoutMessages() {
  auto& blocks = LoadedBlocks();
  for (Integer k = 0; k < RVALanguageCount(); k++) {
    TRVALanguageInfo* lang = RVAGetLanguage(k);
    for (const auto& b : blocks)
      if (lang->SRVMessages == b.get()) lang->SRVMessages = nullptr;
  }
  blocks.clear();
}

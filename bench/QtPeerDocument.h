// The peer of the benchmark document: Qt's rich-text document (QTextDocument) with the same
// 40,000 paragraphs of 100 characters, each in the text style and paragraph style that
// bench_document::Build gives it (the style sheet's face, size, weight, slant, underline and
// colour; left or centred), laid out with the same 5-pixel margins at the same text width. The
// editing and hit-testing benchmarks time the engine and this peer on the same work.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "GuiApplication.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"

namespace bench_document {

// A style sheet colour as Qt's: the system colours (the text colour) are black.
inline QColor PeerColor(TColor Color) {
  if (static_cast<Cardinal>(Color) & 0xFF000000u) return Qt::black;
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

struct TQtPeerDocument {
  // Style is the engine's style sheet of the benchmark (fonts set as the engine formats them);
  // TextWidth the engine's text width.
  TQtPeerDocument(TRVStyle& Style, int TextWidth) {
    RVEnsureGuiApplication();
    doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(true);
    doc->setDocumentMargin(5);
    std::vector<QTextCharFormat> chars;
    for (Integer i = 0; i < kStyles; ++i) {
      TFontInfo* fi = Style.TextStyles()->GetItem(i);
      QFont font(QString::fromStdU16String(fi->FontName()));
      // In pixels at 96 per inch, as the engine's screen: the same size whatever Qt takes the
      // screen's resolution to be.
      font.setPixelSize((fi->SizeDouble() * 96 + 72) / 144);
      font.setBold(fi->Style().Contains(fsBold));
      font.setItalic(fi->Style().Contains(fsItalic));
      font.setUnderline(fi->Style().Contains(fsUnderline));
      QTextCharFormat f;
      f.setFont(font);
      f.setForeground(PeerColor(fi->Color()));
      chars.push_back(f);
    }
    std::vector<QTextBlockFormat> paras;
    for (Integer i = 0; i < 2; ++i) {
      QTextBlockFormat f;
      f.setAlignment(Style.ParaStyles()->GetItem(i)->Alignment() == rvaCenter ? Qt::AlignHCenter : Qt::AlignLeft);
      paras.push_back(f);
    }
    const auto runs = Runs(1);
    QTextCursor c(doc.get());
    c.beginEditBlock();
    for (int p = 0; p < kParagraphs; ++p) {
      if (p == 0)
        c.setBlockFormat(paras[0]);
      else
        c.insertBlock(paras[static_cast<size_t>(p % 2)]);
      c.insertText(QString::fromStdU16String(runs[static_cast<size_t>(p)]), chars[static_cast<size_t>(p % kStyles)]);
    }
    c.endEditBlock();
    doc->clearUndoRedoStacks();
    doc->setTextWidth(TextWidth + 10);  // the margins are 5 on each side
    doc->documentLayout()->documentSize();  // the whole document laid out, as the engine's
  }

  // Inserts Text at character Offs (from 0) of paragraph Para through a cursor, and lays out
  // the changed paragraph at once, as an editor shows it.
  void Type(int Para, int Offs, const QString& Text) {
    QTextBlock block = doc->findBlockByNumber(Para);
    QTextCursor c(doc.get());
    c.setPosition(block.position() + Offs);
    c.insertText(Text);
    benchmark::DoNotOptimize(doc->documentLayout()->blockBoundingRect(c.block()));
  }

  std::unique_ptr<QTextDocument> doc;
};

}  // namespace bench_document

/*
 * Builds and frees the shared table of default bullets, each a text with a font that the bullet
 * object owns.
 */
#include "ParaListRVFrm.h"

RV_IMPLEMENT_CLASS(TBulletCharacter, TObject)

TBulletCharacter* RVADefaultBullets[RVA_DEFAULT_BULLET_COUNT] = {};

TBulletCharacter::TBulletCharacter() : FFont(std::make_unique<TFont>()) {}
TBulletCharacter::~TBulletCharacter() = default;

void RVACreateDefaultBullets() {
  struct Row {
    const char16_t* FontName;
    TFontCharset Charset;
    const char16_t* Text;
  };
  static constexpr Row kRows[RVA_DEFAULT_BULLET_COUNT] = {
      {u"Symbol", SYMBOL_CHARSET, u"\u00B7"},    {u"Courier New", ANSI_CHARSET, u"o"},
      {u"Wingdings", SYMBOL_CHARSET, u"\u00A7"}, {u"Wingdings", SYMBOL_CHARSET, u"q"},
      {u"Wingdings", SYMBOL_CHARSET, u"v"},      {u"Wingdings", SYMBOL_CHARSET, u"\u00FC"}};
  for (int i = 0; i < RVA_DEFAULT_BULLET_COUNT; i++) {
    // A filled slot is kept, so a repeated call neither leaks its bullet nor invalidates pointers
    // to it.
    if (RVADefaultBullets[i]) continue;
    auto* b = new TBulletCharacter();
    b->Font()->SetName(kRows[i].FontName);
    b->Font()->SetSize(12);
    b->Font()->SetCharset(kRows[i].Charset);
    b->FontSize = 12;
    b->Text = kRows[i].Text;
    RVADefaultBullets[i] = b;
  }
}

void RVAFreeDefaultBullets() {
  for (TBulletCharacter*& b : RVADefaultBullets) {
    delete b;
    // Null slots let this run twice without a double delete, and let RVACreateDefaultBullets fill
    // the table again.
    b = nullptr;
  }
}

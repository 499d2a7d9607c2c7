// The undoable primitives of properties, styles, whole sub-documents and compound item changes.
// As every primitive, each checks what it is given, records first and then changes; none of
// them formats (except where a control's document is laid out again through its control),
// moves the caret or reports a change.
#include <cmath>

#include "Graphics.h"
#include "RVClasses.h"
#include "RVERVData.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace {

[[noreturn]] void PropsUndoError() { throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo)); }

enum class TPropKind { Ordinal, Text };

// The published property of Object that a primitive will set; raises what the property
// functions raise for an unknown name or a property of another kind, and for one that cannot
// be set, before the primitive records anything.
void CheckSettableProp(const TObject* Object, const UnicodeString& Name, TPropKind Kind) {
  const TPropInfo* p = GetPropInfo(Object, Name);
  if (!p) throw EPropertyError(Format(u"Unknown property: %s", {Name}));
  const bool fits = Kind == TPropKind::Text
                        ? p->Kind == TTypeKind::tkUString || p->Kind == TTypeKind::tkLString
                        : p->Kind == TTypeKind::tkInteger || p->Kind == TTypeKind::tkInt64 ||
                              p->Kind == TTypeKind::tkEnumeration || p->Kind == TTypeKind::tkSet;
  if (!fits || !p->Writable()) throw EPropertyError(Format(u"Invalid property type: %s", {Name}));
}

// A new record of UndoInfoClass (nullptr: T), which must be a T.
template <typename T>
std::unique_ptr<T> NewPropsRecord(TClass UndoInfoClass) {
  if (!UndoInfoClass) return std::make_unique<T>();
  std::unique_ptr<TObject> object(UndoInfoClass->Create());
  auto* record = dynamic_cast<T*>(object.get());
  if (!record) PropsUndoError();
  object.release();
  return std::unique_ptr<T>(record);
}

// Sets what Change sets between the item's two hooks; the second runs also when setting fails.
template <typename F>
void ChangeItemProperties(TCustomRVItemInfo* Item, F&& Change) {
  Item->BeforeUndoChangeProperty();
  try {
    Change();
  } catch (...) {
    Item->AfterUndoChangeProperty();
    throw;
  }
  Item->AfterUndoChangeProperty();
}

TRVStyle& StyleOf(TCustomRVData* Data) {
  TRVStyle* style = Data ? Data->GetRVStyle() : nullptr;
  if (!style) PropsUndoError();
  return *style;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Published properties of items

TRVUndoModifyItemProps* TRVEditRVData::Do_ModifyItemIntProperty(Integer ItemNo, TObject* SubObject,
                                                                 const UnicodeString& PropertyName, Integer Value,
                                                                 bool AffectSize, bool AffectWidth,
                                                                 TClass UndoInfoClass) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) PropsUndoError();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  TObject* object = SubObject ? SubObject : item;
  CheckSettableProp(object, PropertyName, TPropKind::Ordinal);
  const Int64 old = GetOrdProp(object, PropertyName);
  if (old == Value) return nullptr;
  TRVUndoModifyItemIntProperty* info = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto record = NewPropsRecord<TRVUndoModifyItemIntProperty>(UndoInfoClass);
    record->ItemNo = ItemNo;
    record->PropertyName = PropertyName;
    record->Value = static_cast<Integer>(old);
    record->AffectWidth = AffectWidth;
    record->AffectSize = AffectSize;
    record->SubObject = SubObject;
    info = record.get();
    list->AddInfo(std::move(record));
  }
  ChangeItemProperties(item, [&] { SetOrdProp(object, PropertyName, Value); });
  return info;
}

TRVUndoModifyItemProps* TRVEditRVData::Do_ModifyItemStrProperty(Integer ItemNo, TObject* SubObject,
                                                                 const UnicodeString& PropertyName,
                                                                 const TRVUnicodeString& Value, TClass UndoInfoClass) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) PropsUndoError();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  TObject* object = SubObject ? SubObject : item;
  CheckSettableProp(object, PropertyName, TPropKind::Text);
  const UnicodeString old = GetStrProp(object, PropertyName);
  if (old == Value) return nullptr;
  TRVUndoModifyItemStrProperty* info = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto record = NewPropsRecord<TRVUndoModifyItemStrProperty>(UndoInfoClass);
    record->ItemNo = ItemNo;
    record->PropertyName = PropertyName;
    record->Value = old;
    record->SubObject = SubObject;
    info = record.get();
    list->AddInfo(std::move(record));
  }
  ChangeItemProperties(item, [&] { SetStrProp(object, PropertyName, Value); });
  return info;
}

TRVUndoModifyItemProps* TRVEditRVData::Do_ModifyItemIntProperties(Integer ItemNo, TObject* SubObject,
                                                                   const TStringList* PropList, bool AffectSize,
                                                                   bool AffectWidth, TClass UndoInfoClass) {
  if (ItemNo < 0 || ItemNo >= ItemCount() || !PropList) PropsUndoError();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  TObject* object = SubObject ? SubObject : item;
  // The properties that differ, from the last to the first, with their old values; every name
  // is checked before anything is recorded or set.
  auto record = NewPropsRecord<TRVUndoModifyItemIntProperties>(UndoInfoClass);
  for (Integer i = PropList->Count() - 1; i >= 0; --i) {
    const UnicodeString name = PropList->Get(i);
    CheckSettableProp(object, name, TPropKind::Ordinal);
    const Int64 old = GetOrdProp(object, name);
    if (old != static_cast<Integer>(PropList->GetInt(i)))
      record->PropList.AddObject(name, reinterpret_cast<TObject*>(static_cast<NativeInt>(old)));
  }
  TRVUndoModifyItemIntProperties* info = nullptr;
  if (record->PropList.Count() > 0)
    if (TRVUndoList* list = GetUndoList()) {
      record->ItemNo = ItemNo;
      record->AffectWidth = AffectWidth;
      record->AffectSize = AffectSize;
      record->SubObject = SubObject;
      info = record.get();
      list->AddInfo(std::move(record));
    }
  ChangeItemProperties(item, [&] {
    for (Integer i = PropList->Count() - 1; i >= 0; --i) {
      const UnicodeString name = PropList->Get(i);
      const Integer value = static_cast<Integer>(PropList->GetInt(i));
      if (GetOrdProp(object, name) != value) SetOrdProp(object, name, value);
    }
  });
  return info;
}

void TRVEditRVData::Do_ItemModifyTerminator(Integer ItemNo, bool Opening) {
  TRVUndoList* list = GetUndoList();
  if (!list) return;
  auto info = std::make_unique<TRVUndoModifyItemTerminator>();
  info->ItemNo = ItemNo;
  info->Opening = Opening;
  list->AddInfo(std::move(info));
}

// ---------------------------------------------------------------------------------------------
// The editor's own properties

namespace {

// The editor control whose properties the primitives change.
TCustomVazeVeda& EditorOfControl(TRVScroller* Control) {
  auto* editor = dynamic_cast<TCustomVazeVeda*>(Control);
  if (!editor) PropsUndoError();
  return *editor;
}

}  // namespace

void TRVEditRVData::Do_SetIntProperty(TRVIntProperty Prop, Integer Value) {
  TCustomVazeVeda& editor = EditorOfControl(FVazeVeda);
  const Integer old = editor.GetIntProperty(Prop);
  if (old == Value) return;
  const bool hadPageSetup = editor.DocParametersAssigned();
  TRVUndoEditorProp* record = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoEditorIntProp>();
    record = info.get();
    info->Prop = Prop;
    info->OldValue = old;
    list->AddInfo(std::move(info));
  }
  editor.SetIntProperty(Prop, Value);
  if (record) record->PageSetupMade = !hadPageSetup && editor.DocParametersAssigned();
}

void TRVEditRVData::Do_SetStrProperty(TRVStrProperty Prop, const TRVUnicodeString& Value) {
  TCustomVazeVeda& editor = EditorOfControl(FVazeVeda);
  TRVUnicodeString old = editor.GetStrProperty(Prop);
  if (old == Value) return;
  const bool hadPageSetup = editor.DocParametersAssigned();
  TRVUndoEditorProp* record = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoEditorStrProp>();
    record = info.get();
    info->Prop = Prop;
    info->OldValue = std::move(old);
    list->AddInfo(std::move(info));
  }
  editor.SetStrProperty(Prop, Value);
  if (record) record->PageSetupMade = !hadPageSetup && editor.DocParametersAssigned();
}

void TRVEditRVData::Do_SetFloatProperty(TRVFloatProperty Prop, TRVLength Value) {
  TCustomVazeVeda& editor = EditorOfControl(FVazeVeda);
  const TRVLength old = editor.GetFloatProperty(Prop);
  if (std::fabs(old - Value) <= 1e-20L) return;
  const bool hadPageSetup = editor.DocParametersAssigned();
  TRVUndoEditorProp* record = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoEditorFloatProp>();
    record = info.get();
    info->Prop = Prop;
    info->OldValue = old;
    list->AddInfo(std::move(info));
  }
  editor.SetFloatProperty(Prop, Value);
  if (record) record->PageSetupMade = !hadPageSetup && editor.DocParametersAssigned();
}

void TRVEditRVData::Do_SetBackgroundImage(TGraphic* Graphic) {
  TCustomVazeVeda& editor = EditorOfControl(FVazeVeda);
  auto* bitmap = dynamic_cast<TBitmap*>(editor.BackgroundBitmap());
  if (!Graphic || !bitmap) PropsUndoError();
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoBackgroundImage>();
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    info->OldGraphic = std::move(copy);
    list->AddInfo(std::move(info));
  }
  try {
    editor.SetBackgroundBitmap(Graphic);
  } catch (...) {
    // A picture that the bitmap cannot take is drawn onto white.
    bitmap->SetSize(Graphic->GetWidth(), Graphic->GetHeight());
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
    canvas->Draw(0, 0, Graphic);
  }
}

// ---------------------------------------------------------------------------------------------
// Styles

void TRVEditRVData::Do_ChangeAllParas(const TRVIntegerList* ParaMapList, TCustomRVData* SubDoc,
                                      const TRVIntegerList* NewIndices, TRVUndoList* List) {
  if (!SubDoc) PropsUndoError();
  TRVIntegerList* indices = nullptr;
  if (List) {
    auto info = std::make_unique<TRVUndoChangeAllParasInfo>();
    info->SubDoc = SubDoc;
    indices = &info->Indices;
    List->AddInfo(std::move(info));
  }
  Integer index = 0;
  SubDoc->ChangeParagraphStyles(ParaMapList, NewIndices, indices, index);
}

void TRVEditRVData::Do_ChangeAllTextStyles(const TRVIntegerList* StyleMapList, TCustomRVData* SubDoc,
                                           const TRVIntegerList* NewIndices, TRVUndoList*) {
  if (!SubDoc) PropsUndoError();
  TRVIntegerList* indices = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoChangeAllTextStyleInfo>();
    info->SubDoc = SubDoc;
    indices = &info->Indices;
    list->AddInfo(std::move(info));
  }
  Integer index = 0;
  SubDoc->ChangeTextStyles(StyleMapList, NewIndices, indices, index);
}

bool TRVEditRVData::Do_ChangeStyleTemplates(TRVStyleTemplateCollection* NewStyleTemplates) {
  TRVStyle& style = StyleOf(this);
  // A style sheet that takes its templates from a main sheet refuses them before anything is
  // recorded.
  if (style.MainRVStyle()) RaiseVazeVedaError(TRVErrorMessage::rverrStyleTemplatesMainRVStyle);
  // Templates are copied with their ids both ways: the styles refer to their templates by id,
  // and a copy under new ids would leave them bound to nothing.
  TRVStyleTemplateCollection* templates = style.OwnStyleTemplates();
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoStyleTemplate>();
    info->OldStyleTemplates = std::make_unique<TRVStyleTemplateCollection>(nullptr);
    info->OldStyleTemplates->AssignStyleTemplates(templates, true);
    list->AddInfo(std::move(info));
  }
  if (NewStyleTemplates) templates->AssignStyleTemplates(NewStyleTemplates, true);
  DoStyleTemplatesChange();
  return true;
}

void TRVEditRVData::Do_RememberStyles(TCustomRVData* SubDoc, TRVUndoList* List) {
  if (!List) return;
  TRVStyle& style = StyleOf(SubDoc);
  auto info = std::make_unique<TRVUndoTextParaStyles>();
  info->SubDoc = SubDoc;
  info->OldTextStyles = std::make_unique<TFontInfos>(style.GetTextStyleClass(), &style);
  info->OldTextStyles->Assign(style.TextStyles());
  info->OldParaStyles = std::make_unique<TParaInfos>(style.GetParaStyleClass(), &style);
  info->OldParaStyles->Assign(style.ParaStyles());
  List->AddInfo(std::move(info));
}

// ---------------------------------------------------------------------------------------------
// A whole sub-document

namespace {

// A sub-document inside another document is written without what belongs to the root (the
// style sheet, the page setup, the document properties): reading it back must not replace those.
std::unique_ptr<TRVMemoryStream> SaveSubDoc(TCustomRVData* SubDoc) {
  auto stream = std::make_unique<TRVMemoryStream>();
  const bool root = SubDoc->GetAbsoluteRootData() == SubDoc;
  if (!SubDoc->SaveRVFToStream(*stream, false, clNone, nullptr, nullptr, root)) PropsUndoError();
  return stream;
}

bool LoadSubDoc(TCustomRVData* SubDoc, TStream& Stream) {
  Stream.SetPosition(0);
  TColor color = clNone;
  TRVStyle* style = SubDoc->GetRVStyle();
  return SubDoc->LoadRVFFromStream(Stream, color, nullptr, nullptr, style ? style->StyleTemplates() : nullptr);
}

}  // namespace

void TRVEditRVData::Do_ChangeSubDoc(TStream& Stream, TCustomRVData* SubDoc) {
  // Reading clears the document first; the lists that record here must not go with it.
  if (!SubDoc || SubDoc == this || SubDoc == GetAbsoluteRootData()) PropsUndoError();
  std::unique_ptr<TRVMemoryStream> former = SaveSubDoc(SubDoc);
  TRVMemoryStream* kept = former.get();
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoChangeSubDoc>();
    info->SubDoc = SubDoc;
    info->Stream = std::move(former);
    list->AddInfo(std::move(info));
  }
  if (!LoadSubDoc(SubDoc, Stream)) {
    // What was read so far is no document anyone saved: the former content comes back whole.
    LoadSubDoc(SubDoc, *kept);
    throw EReadError(RVErrorMessage(TRVErrorMessage::rverrReadingRVFSubdocument));
  }
  if (auto* root = dynamic_cast<RUrozEzadRVData*>(SubDoc)) RVFormatControlOfData(root);
}

void TRVEditRVData::RememberSubDoc(std::unique_ptr<TRVMemoryStream> Stream, TCustomRVData* SubDoc) {
  BeginUndoSequence(rvutSubDoc, true);
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoChangeSubDoc>();
    info->SubDoc = SubDoc;
    info->Stream = std::move(Stream);
    list->AddInfo(std::move(info));
  }
  Change();
}

void RVFormatControlOfData(RUrozEzadRVData* Data) {
  if (!Data) return;
  if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(Data->FVazeVeda))
    viewer->Format();
  else
    Data->Format(false, false);
}

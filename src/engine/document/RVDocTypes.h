// The small enumerations and sets that documents, items, layout and editing share: document
// state and flags, viewer options, item and control actions and reformatting kinds (vertical
// alignment, which the foundation's DocX helpers take too, stands in RVFuncs). Files never store
// their order except where a set is written as a number.
#pragma once

#include "RVFuncs.h"  // TRVVAlign
#include "System.h"

enum TRVState {
  rvstMakingSelection, rvstLineSelection, rvstDrawHover, rvstSkipFormatting, rvstFormatting,
  rvstFormattingPart, rvstChangingBkPalette, rvstCompletelySelected, rvstClearing, rvstDoNotMoveChildren,
  rvstForceStyleChangeEvent, rvstIgnoreNextChar, rvstDoNotTab, rvstDeselecting, rvstUnAssigningChosen,
  rvstNoScroll, rvstFinalizingUndo, rvstRTFSkipPar, rvstLoadingAsPartOfItem, rvstLoadingAsSubDoc,
  rvstNoKillFocusEvents, rvstEditorUnformatted, rvstNameSet, rvstFirstParaAborted, rvstLastParaAborted,
  rvstInvalidSelection, rvstDoNotClearCurTag, rvstStartingDragDrop, rvstCanDragDropDeleteSelection,
  rvstKeyPress, rvstDoNotSaveContent, rvstPreserveSoftPageBreaks, rvstNoDBExitUpdate, rvstSavingPage,
  rvstRVFUsesUnits, rvstCreatingInplace, rvstNoSpecialCharacters, rvstJumpsJustBuilt,
  rvstNoStyleTemplateAdustment, rvstTouchMouseDown, rvstControlHiding
};
using TRVStates = TSet<TRVState>;

enum TRVFlag {
  rvflUseJumps, rvflIgnoreMouseLeave, rvflTrim, rvflShareContents, rvflUseExternalLeading,
  rvflMouseXYAlwaysCorrect, rvflAllowCustomDrawItems, rvflPrinting, rvflCanReUsePrintFormatting,
  rvflRootEditor, rvflRoot, rvflDBVazeVedaEdit, rvflCanUseCustomPPI, rvflCanProcessGetText,
  rvflProcessedWidthHeight, rvflStandardWMContextPopup
};
using TRVFlags = TSet<TRVFlag>;

enum TRVOption {
  rvoAllowSelection, rvoSingleClick, rvoScrollToEnd, rvoClientTextWidth, rvoShowCheckpoints,
  rvoShowPageBreaks, rvoShowSpecialCharacters, rvoShowHiddenText, rvoTagsArePChars, rvoAutoCopyText,
  rvoAutoCopyUnicodeText, rvoAutoCopyRVF, rvoAutoCopyImage, rvoAutoCopyRTF, rvoFormatInvalidate,
  rvoDblClickSelectsWord, rvoRClickDeselects, rvoDisallowDrag, rvoShowItemHints, rvoShowGridLines,
  rvoFastFormatting, rvoPercentEncodedURL, rvoAssignImageFileNames
};
using TRVOptions = TSet<TRVOption>;

enum TRVItemAction { rviaInserting, rviaInserted, rviaTextModifying, rviaDestroying, rviaMovingToUndoList };
enum TRVControlAction {
  rvcaAfterRVFLoad, rvcaDestroy, rvcaMoveToUndoList, rvcaMoveFromUndoList, rvcaDestroyInUndoList,
  rvcaBeforeRVFSave, rvcaAfterRVFSave
};
enum TRVReformatType { rvrfNone, rvrfNormal, rvrfFull, rvrfRepaint, rvrfSRVRepaint, rvrfSRVReformat };
enum TRVSubRVDataPos { rvdFirst, rvdLast, rvdChosenUp, rvdChosenDown, rvdNext, rvdPrev };
enum TRVFSaveScope { rvfss_Full, rvfss_Selection, rvfss_Page, rvfss_FromPage, rvfss_FullInPage };
// How items treat the palette of a document shown in palette mode.
enum TRVPaletteAction { rvpaDoNothing, rvpaAssignPalette, rvpaCreateCopies, rvpaCreateCopiesEx };

// How an item is being drawn (layout sets them, items read them).
enum TRVItemDrawState {
  rvidsSelected, rvidsCurrent, rvidsHover, rvidsPrint, rvidsPreview, rvidsPreviewCorrection,
  rvidsControlFocused, rvidsControlDisabled, rvidsCanUseCustomPPI, rvidsRTL, rvidsShowSpecialCharacters,
  rvidsDrawInplaceOnMainCanvas, rvidsPrintSimulation, rvidsUseWordPainters, rvidsDrawPage
};
using TRVItemDrawStates = TSet<TRVItemDrawState>;

// How an item whose width depends on the document is being laid out (layout sets them).
enum TRVDocWidthChangeState {
  rvdwcsPrinting, rvdwcsNoCaching, rvdwcsReformatting, rvdwcsUseFormatCanvas, rvdwcsMetafileCompatibility,
  rvdwcsNoMetafiles, rvdwcsThisLevelOnly
};
using TRVDocWidthChangeStates = TSet<TRVDocWidthChangeState>;

// How the RVF reader cuts the next line out of its buffer, and what it expects next.
enum TRVFReadMode { rmText, rmBeforeBinary, rmBinary, rmBeforeUnicode, rmUnicode, rmAfterUnicode };
enum TRVFReadState { rstHeader, rstData, rstSkip };


// Small enumerations of the platform's standard controls that drawing code names without the
// controls themselves: the state of a check box and the kind of a scroll bar.
#pragma once

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TScrollBarKind { sbHorizontal, sbVertical };

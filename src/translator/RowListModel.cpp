/*
 * Feeds the translator's rows to a Qt table view and reads or sets which row is selected. Each
 * cell is made when the view asks for it: data fetches the current row list through Rows and has
 * RowItem split the line. The model does not watch its source, so whoever alters the rows must
 * call Reload, RowsChanged or RowChanged afterwards. The view's selection methods work through its
 * selection model, which exists only once a model has been set.
 */
#include "RowListModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "Classes.h"
#include "RowListView.h"
#include "TranslatorModel.h"
#include "WinGdi.h"

namespace {

// The system's hot-light colour (the colour of hyperlinks).
QColor HotLight() {
  // A COLORREF keeps red in its lowest byte, unlike Qt's packed colours, so the channels are taken
  // out one by one.
  const COLORREF c = GetSysColor(COLOR_HOTLIGHT);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QString ToQString(const UnicodeString& s) { return QString::fromStdU16String(s); }

}  // namespace

TRowListModel::TRowListModel(QObject* parent) : QAbstractTableModel(parent) {
  // FCaptions has a fixed size of 4 in the header; a larger ListColumnCount needs that array
  // enlarged too.
  for (int i = 0; i < ListColumnCount; ++i) FCaptions[i] = QString::fromStdU16String(ColumnTitles[i]);
}

void TRowListModel::SetSource(const TTranslatorModel* source) {
  beginResetModel();
  FSource = source;
  endResetModel();
}

// Looked up at every call, because a load destroys the old list and a kept pointer would dangle.
// Null until a source is set.
const TStringList* TRowListModel::Rows() const { return FSource ? FSource->lvData.get() : nullptr; }

void TRowListModel::Reload() {
  // A reset also drops the view's selection, so a caller that wants a row selected must select it
  // again.
  beginResetModel();
  endResetModel();
}

void TRowListModel::RowsChanged() {
  // Unlike a reset, this keeps the selection, but by position: after a sort the selected row may
  // hold another line.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, ListColumnCount - 1));
}

void TRowListModel::RowChanged(int row) {
  if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, ListColumnCount - 1));
}

void TRowListModel::SetCaption(int column, const QString& caption) {
  if (column < 0 || column >= ListColumnCount || FCaptions[column] == caption) return;
  FCaptions[column] = caption;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

int TRowListModel::rowCount(const QModelIndex& parent) const {
  const TStringList* rows = Rows();
  return parent.isValid() || !rows ? 0 : rows->Count();
}

int TRowListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ListColumnCount; }

QVariant TRowListModel::data(const QModelIndex& index, int role) const {
  const TStringList* rows = Rows();
  if (role != Qt::DisplayRole || !rows || !index.isValid() || index.row() >= rows->Count()) return QVariant();
  TRowItem item = RowItem(*rows, index.row());
  if (index.column() == 0) return ToQString(item.Caption);
  const int sub = index.column() - 1;
  // Column 3 reads SubItems[2], the identifier; a line with no sub-items gives blank cells here.
  return sub < item.SubItemCount ? ToQString(item.SubItems[sub]) : QString();
}

QVariant TRowListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ListColumnCount) return QVariant();
  switch (role) {
    case Qt::DisplayRole: return FCaptions[section];
    case Qt::ForegroundRole: return QBrush(HotLight());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return QVariant();
  }
}

TListView::TListView(QWidget* parent) : QTableView(parent) {
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // Fixed stops only dragging by the user; widths can still be set from code.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The selection keeps its colours when the focus is elsewhere (in the memo being typed into).
  QPalette pal = palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(pal);
}

int TListView::SelectedRow() const {
  if (!selectionModel()) return -1;
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TListView::SelectRow(int row) {
  if (!selectionModel()) return;
  if (row < 0 || !model() || row >= model()->rowCount()) {
    // This leaves the current index where it was; only the selection goes.
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex at = model()->index(row, 0);
  // Rows widens the selection from column 0 to the whole row, which SelectedRow needs, as
  // selectedRows reports only fully selected rows.
  selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(at);
}

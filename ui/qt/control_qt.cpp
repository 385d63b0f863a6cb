// Control operations on the Qt widgets. Every change made here is made
// with the widget's signals blocked: the dialog's handlers run only for what
// the user does.

#include <QAbstractButton>
#include <QAnyStringView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QUtf8StringView>

#include <cstdio>

#include "resources/resources.h"
#include "ui/control.h"
#include "ui/data_exchange.h"
#include "ui/qt/widgets.h"
#include "ui/qt/window.h"
#include "ui/tooltip.h"

namespace Tamber_UI {

using detail::Access;
using detail::ControlEntry;
using detail::FromQt;
using detail::ToQt;
using detail::ToRect;

namespace {

// Every caller declares keep as a local next to the call, so the shared pointer to the window that
// ResolveControl fills in is held for as long as the caller uses the returned entry.
ControlEntry* Resolve(const Control& control, std::shared_ptr<detail::Window>& keep) {
  return detail::ResolveControl(control, keep);
}

// The control's widget as a T, or null (no window, or another kind).
template <typename T>
T* As(const Control& control, std::shared_ptr<detail::Window>& keep) {
  ControlEntry* entry = Resolve(control, keep);
  // dynamic_cast works for any polymorphic T, including detail::TabHost, and yields null on a
  // mismatch (or a null widget), which lets callers try one widget kind after another and take the
  // first that matches.
  return entry ? dynamic_cast<T*>(entry->widget.data()) : nullptr;
}

}  // namespace

Control::operator bool() const {
  std::shared_ptr<detail::Window> keep;
  // Every other operation in this file treats the same failed lookup as a no-op or a neutral
  // return value.
  return Resolve(*this, keep) != nullptr;
}

int Control::GetDlgCtrlID() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  // A control that no longer resolves reports id 0.
  return entry ? entry->tmpl.id : 0;
}

ControlKind Control::GetKind() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  // A control that does not resolve reports itself as Static.
  return entry ? entry->tmpl.kind : ControlKind::Static;
}

void Control::SetWindowText(std::string_view text) const {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(*this, keep);
  if (!entry) return;
  QWidget* w = entry->widget;
  // The text the control already has is not set again: a page refreshes
  // every text each second and few of them change. (An edit field set to
  // its own text would also lose the user's selection and undo history.)
  // The comparison reads the UTF-8 text in place, without converting it.
  const QUtf8StringView utf8(text.data(), static_cast<qsizetype>(text.size()));
  const auto differs = [&utf8](const QString& current) { return !QAnyStringView::equal(current, utf8); };
  const QSignalBlocker block(w);
  // A QLabel takes text only when its template kind is Static; labels built for other kinds, such
  // as Picture controls (see SetBitmap), keep their content.
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (entry->tmpl.kind == ControlKind::Static && differs(label->text())) label->setText(ToQt(text));
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    if (differs(group->title())) group->setTitle(ToQt(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if (differs(button->text())) button->setText(ToQt(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (differs(edit->text())) edit->setText(ToQt(text));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A non-editable combo ignores the call: its shown text comes only from selecting an item.
    if (combo->isEditable() && differs(combo->currentText())) combo->setEditText(ToQt(text));
  }
}

std::string Control::GetWindowText() const {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(*this, keep);
  if (!entry) return {};
  QWidget* w = entry->widget;
  if (auto* label = qobject_cast<QLabel*>(w)) return FromQt(label->text());
  if (auto* group = qobject_cast<QGroupBox*>(w)) return FromQt(group->title());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromQt(button->text());
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return FromQt(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) return FromQt(combo->currentText());
    // A non-editable combo reports the selected item's text, or an empty string when nothing is
    // selected (index -1).
    return combo->currentIndex() >= 0 ? FromQt(combo->itemText(combo->currentIndex())) : std::string();
  }
  return {};
}

void Control::EnableWindow(bool enable) const {
  std::shared_ptr<detail::Window> keep;
  if (ControlEntry* entry = Resolve(*this, keep)) entry->widget->setEnabled(enable);
}

bool Control::IsWindowEnabled() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  // isEnabledTo(parent) looks only at the widget's own enabled state, so a control on a disabled
  // page still reports true unless it was disabled itself.
  return entry && entry->widget->isEnabledTo(entry->widget->parentWidget());
}

void Control::ShowWindow(int show) const {
  std::shared_ptr<detail::Window> keep;
  // Any value other than SW_HIDE shows the widget; the different show modes are not told apart.
  if (ControlEntry* entry = Resolve(*this, keep)) entry->widget->setVisible(show != SW_HIDE);
}

bool Control::IsWindowVisible() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  // isHidden reflects only the control's own flag, so a control inside a hidden parent still
  // counts as visible here, unlike with QWidget::isVisible.
  return entry && !entry->widget->isHidden();
}

Rect Control::GetRect() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  // geometry() is the position and size in the parent widget's coordinates; a failed lookup gives
  // an empty Rect.
  return entry ? ToRect(entry->widget->geometry()) : Rect{};
}

Rect Control::GetClientRect() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  // rect() always starts at (0,0) and has the widget's size.
  return entry ? ToRect(entry->widget->rect()) : Rect{};
}

void Control::Invalidate() const {
  std::shared_ptr<detail::Window> keep;
  // update() only schedules a repaint for a later pass of the event loop.
  if (ControlEntry* entry = Resolve(*this, keep)) entry->widget->update();
}

void Control::SetFocus() const {
  std::shared_ptr<detail::Window> keep;
  if (ControlEntry* entry = Resolve(*this, keep)) entry->widget->setFocus(Qt::OtherFocusReason);
}

void Control::SetCursor(int cursor) const {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(*this, keep);
  if (!entry) return;
  // Only IDC_HAND maps to a cursor; any other value removes the widget's own cursor, so the widget
  // shows its parent's cursor again.
  if (cursor == IDC_HAND) {
    entry->widget->setCursor(Qt::PointingHandCursor);
  } else {
    entry->widget->unsetCursor();
  }
}

CtlColor Control::QueryCtlColor() const {
  std::shared_ptr<detail::Window> keep;
  if (!Resolve(*this, keep)) return CtlColor{};
  // keep was filled by the successful Resolve, so the window answers the colour query for this
  // control's index.
  return keep->QueryCtlColor(index_);
}

// --- Check boxes and radio buttons ---------------------------------------------

void Control::SetCheck(int state) const {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(*this, keep);
  if (!entry) return;
  const QSignalBlocker block(entry->widget);
  if (auto* box = qobject_cast<QCheckBox*>(entry->widget)) {
    // Any state other than BST_CHECKED or BST_INDETERMINATE unchecks the box.
    box->setCheckState(state == BST_CHECKED         ? Qt::Checked
                       : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
  } else if (auto* radio = qobject_cast<QRadioButton*>(entry->widget)) {
    // Checking one button of a group clears the others; clearing the
    // checked one leaves the group without a checked button.
    QButtonGroup* group = radio->group();
    // An exclusive QButtonGroup will not let its checked button be unchecked, so exclusivity is
    // switched off only for an uncheck and turned back on afterwards; a check keeps it on so that
    // the group clears the other buttons.
    if (group && state != BST_CHECKED) group->setExclusive(false);
    radio->setChecked(state == BST_CHECKED);
    if (group) group->setExclusive(true);
  }
}

int Control::GetCheck() const {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(*this, keep);
  if (!entry) return BST_UNCHECKED;
  if (auto* box = qobject_cast<QCheckBox*>(entry->widget)) {
    switch (box->checkState()) {
      case Qt::Checked:
        return BST_CHECKED;
      case Qt::PartiallyChecked:
        return BST_INDETERMINATE;
      default:
        return BST_UNCHECKED;
    }
  }
  // Radio buttons have only two states; any other widget kind reads as unchecked.
  if (auto* radio = qobject_cast<QRadioButton*>(entry->widget)) return radio->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  return BST_UNCHECKED;
}

// --- Combo boxes, list boxes and tabs ----------------------------------------------

int Control::AddString(std::string_view text) const {
  std::shared_ptr<detail::Window> keep;
  if (auto* combo = As<QComboBox>(*this, keep)) {
    const QSignalBlocker block(combo);
    // The selection and edit text are captured before addItem so both can be put back: e.g. with
    // nothing selected (-1), adding the first item makes index 0 current, and the check below
    // resets it to -1.
    const int selected = combo->currentIndex();
    const QString edit_text = combo->currentText();
    combo->addItem(ToQt(text));
    // Adding an item never selects it (the toolkit selects the first one).
    if (combo->currentIndex() != selected) combo->setCurrentIndex(selected);
    // Putting the index back can change an editable combo's edit text, so the saved text is
    // written back last.
    if (combo->isEditable()) combo->setEditText(edit_text);
    // The appended item is always last, so its index is count - 1.
    return combo->count() - 1;
  }
  if (auto* list = As<QListWidget>(*this, keep)) {
    const QSignalBlocker block(list);
    list->addItem(ToQt(text));
    return list->count() - 1;
  }
  // Controls that are neither combos nor lists get CB_ERR.
  return CB_ERR;
}

void Control::ResetContent() const {
  std::shared_ptr<detail::Window> keep;
  if (auto* combo = As<QComboBox>(*this, keep)) {
    const QSignalBlocker block(combo);
    combo->clear();
    // An editable combo's edit field is emptied too, so the reset combo shows no text.
    if (combo->isEditable()) combo->setEditText(QString());
  } else if (auto* list = As<QListWidget>(*this, keep)) {
    const QSignalBlocker block(list);
    list->clear();
  }
}

int Control::GetCount() const {
  std::shared_ptr<detail::Window> keep;
  if (auto* combo = As<QComboBox>(*this, keep)) return combo->count();
  if (auto* list = As<QListWidget>(*this, keep)) return list->count();
  // A tab control counts the tabs on its bar; any other kind counts 0.
  if (auto* host = As<detail::TabHost>(*this, keep)) return host->bar()->count();
  return 0;
}

int Control::SetCurSel(int index) const {
  std::shared_ptr<detail::Window> keep;
  if (auto* combo = As<QComboBox>(*this, keep)) {
    const QSignalBlocker block(combo);
    // An out-of-range index, including -1, clears the selection and returns CB_ERR: e.g. with 3
    // items, index 3 sets the current index to -1.
    const bool valid = index >= 0 && index < combo->count();
    combo->setCurrentIndex(valid ? index : -1);
    // An editable combo also loses its edit text, so nothing stays displayed.
    if (!valid && combo->isEditable()) combo->setEditText(QString());
    return valid ? index : CB_ERR;
  }
  if (auto* list = As<QListWidget>(*this, keep)) {
    const QSignalBlocker block(list);
    const bool valid = index >= 0 && index < list->count();
    list->setCurrentRow(valid ? index : -1);
    // The selection is cleared explicitly as well as the current row.
    if (!valid) list->clearSelection();
    return valid ? index : LB_ERR;
  }
  if (auto* host = As<detail::TabHost>(*this, keep)) {
    QTabBar* bar = host->bar();
    // Tabs differ from lists: an out-of-range index changes nothing and returns -1, and a valid
    // one returns the previously selected tab rather than the new index, e.g. moving from tab 2 to
    // tab 0 returns 2.
    if (index < 0 || index >= bar->count()) return -1;
    const QSignalBlocker block(bar);
    const int previous = bar->currentIndex();
    bar->setCurrentIndex(index);
    return previous;
  }
  return CB_ERR;
}

int Control::GetCurSel() const {
  std::shared_ptr<detail::Window> keep;
  // Combo, list and tab each report -1 when nothing is selected; any other kind yields CB_ERR.
  if (auto* combo = As<QComboBox>(*this, keep)) return combo->currentIndex();
  if (auto* list = As<QListWidget>(*this, keep)) return list->currentRow();
  if (auto* host = As<detail::TabHost>(*this, keep)) return host->bar()->currentIndex();
  return CB_ERR;
}

std::string Control::GetLBText(int index) const {
  std::shared_ptr<detail::Window> keep;
  if (auto* combo = As<QComboBox>(*this, keep)) {
    // Out-of-range indexes give an empty string rather than an error.
    return index >= 0 && index < combo->count() ? FromQt(combo->itemText(index)) : std::string();
  }
  if (auto* list = As<QListWidget>(*this, keep)) {
    return index >= 0 && index < list->count() ? FromQt(list->item(index)->text()) : std::string();
  }
  return {};
}

int Control::InsertItem(int index, std::string_view text) const {
  std::shared_ptr<detail::Window> keep;
  auto* host = As<detail::TabHost>(*this, keep);
  if (!host) return -1;
  QTabBar* bar = host->bar();
  const QSignalBlocker block(bar);
  // A negative index appends; insertTab returns the position it actually used, and an index past
  // the end also appends.
  const int at = bar->insertTab(index < 0 ? bar->count() : index, ToQt(text));
  // The host lays out its bar again once the new tab exists.
  host->LayoutBar();
  return at;
}

std::string Control::GetItemText(int index) const {
  std::shared_ptr<detail::Window> keep;
  auto* host = As<detail::TabHost>(*this, keep);
  // QTabBar::tabText returns an empty string for an invalid index, so no range check is made here.
  return host ? FromQt(host->bar()->tabText(index)) : std::string();
}

Rect Control::GetItemRect(int index) const {
  std::shared_ptr<detail::Window> keep;
  auto* host = As<detail::TabHost>(*this, keep);
  if (!host || index < 0 || index >= host->bar()->count()) return Rect{};
  // tabRect is relative to the bar; translating by the bar's position gives coordinates in the
  // TabHost widget.
  return ToRect(host->bar()->tabRect(index).translated(host->bar()->pos()));
}

void Control::ReflectSelChange(std::function<void()> handler) const {
  std::shared_ptr<detail::Window> keep;
  // The handler is only stored on the entry, replacing any earlier one; nothing calls it here.
  if (ControlEntry* entry = Resolve(*this, keep)) entry->reflector = std::move(handler);
}

// --- Sliders ------------------------------------------------------------------------

void Control::SetRange(int min, int max) const {
  std::shared_ptr<detail::Window> keep;
  if (auto* slider = As<QSlider>(*this, keep)) {
    const QSignalBlocker block(slider);
    // setRange also clamps the current value into the new range.
    slider->setRange(min, max);
  }
}

int Control::GetRangeMin() const {
  std::shared_ptr<detail::Window> keep;
  auto* slider = As<QSlider>(*this, keep);
  return slider ? slider->minimum() : 0;
}

int Control::GetRangeMax() const {
  std::shared_ptr<detail::Window> keep;
  auto* slider = As<QSlider>(*this, keep);
  return slider ? slider->maximum() : 0;
}

void Control::SetPos(int pos) const {
  std::shared_ptr<detail::Window> keep;
  if (auto* slider = As<QSlider>(*this, keep)) {
    const QSignalBlocker block(slider);
    // setValue clamps pos to the slider's range, so reading it back with GetPos may give a
    // different number.
    slider->setValue(pos);
  }
}

int Control::GetPos() const {
  std::shared_ptr<detail::Window> keep;
  auto* slider = As<QSlider>(*this, keep);
  return slider ? slider->value() : 0;
}

void Control::SetTicFreq(int frequency) const {
  std::shared_ptr<detail::Window> keep;
  if (auto* slider = As<QSlider>(*this, keep)) {
    // A zero or negative frequency turns tick marks off; a positive one draws them below the
    // slider at that interval.
    slider->setTickInterval(frequency > 0 ? frequency : 0);
    slider->setTickPosition(frequency > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
  }
}

void Control::SetPageSize(int size) const {
  std::shared_ptr<detail::Window> keep;
  // The page step is what PageUp, PageDown and clicks on the groove move by.
  if (auto* slider = As<QSlider>(*this, keep)) slider->setPageStep(size);
}

void Control::SetLineSize(int size) const {
  std::shared_ptr<detail::Window> keep;
  // The single step is what the arrow keys move by.
  if (auto* slider = As<QSlider>(*this, keep)) slider->setSingleStep(size);
}

// --- Pictures -------------------------------------------------------------------------

bool Control::SetBitmap(int bitmap_id) const {
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(*this, keep);
  // Only Picture controls take bitmaps; any other kind, or a control that no longer resolves,
  // returns false with nothing changed.
  if (!entry || entry->tmpl.kind != ControlKind::Picture) return false;
  auto* label = qobject_cast<QLabel*>(entry->widget.data());
  // Id 0 clears the picture and records 0 as the current bitmap.
  if (bitmap_id == 0) {
    label->clear();
    entry->bitmap = 0;
    return true;
  }
  const Tamber_Resources::Image* image = Tamber_Resources::FindBitmap(bitmap_id);
  // An unknown id returns false and leaves both the picture and the recorded id as they were.
  if (!image) return false;
  label->setPixmap(QPixmap::fromImage(detail::ToQImage(*image)));
  // The label is resized to the image's own width and height.
  label->resize(image->width, image->height);
  // The id is remembered on the entry so that GetBitmap can report it without asking the widget.
  entry->bitmap = bitmap_id;
  return true;
}

int Control::GetBitmap() const {
  std::shared_ptr<detail::Window> keep;
  const ControlEntry* entry = Resolve(*this, keep);
  return entry ? entry->bitmap : 0;
}

// --- Radio groups in data exchange ------------------------------------------------------

void DDX_Radio(DataExchange& dx, int first_id, int& value) {
  Control first = dx.PrepareCtrl(first_id);
  std::shared_ptr<detail::Window> keep;
  ControlEntry* entry = Resolve(first, keep);
  // A negative radio_group marks a control that belongs to no radio group.
  if (!entry || entry->radio_group < 0) {
    std::fprintf(stderr, "Tamber: data exchange of dialog %d: control %d is not a radio button\n",
                 dx.GetDialog().GetTemplateId(), first_id);
    dx.Fail(first);
  }
  // radio_group indexes the window's radio_groups; a null group gives an empty button list.
  QButtonGroup* group = keep->radio_groups[static_cast<size_t>(entry->radio_group)];
  const QList<QAbstractButton*> buttons = group ? group->buttons() : QList<QAbstractButton*>();
  if (dx.IsSaving()) {
    value = -1;
    // Saving sets value to the position of the checked button within the group, or -1 when none is
    // checked: e.g. with three buttons and the third one checked, value becomes 2.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) {
        value = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  // Loading sets the buttons one at a time with exclusivity off, so a value outside 0..count-1,
  // such as -1, leaves every button unchecked; each button's signals are blocked individually.
  group->setExclusive(false);
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    const QSignalBlocker block(buttons[i]);
    buttons[i]->setChecked(i == value);
  }
  group->setExclusive(true);
}

// --- Tooltips ---------------------------------------------------------------------------

ToolTip::~ToolTip() { Apply(false); }

// Create only remembers the dialog's window; AddTool refuses every tool until this has succeeded.
bool ToolTip::Create(Dialog& owner) {
  const auto& window = Access::WindowOf(owner);
  if (!window || !window->alive()) return false;
  window_ = window;
  created_ = true;
  return true;
}

bool ToolTip::AddTool(const Control& control, std::string_view text) {
  if (!created_ || !control) return false;
  // Tools are kept as control/text pairs; a control added twice is stored twice, and the later
  // text wins when both are applied.
  tools_.emplace_back(control, std::string(text));
  // While the tooltip is active, every stored tool is applied again, the new one included.
  if (active_) Apply(true);
  return true;
}

void ToolTip::Activate(bool active) {
  active_ = active;
  // The flag decides whether later AddTool calls apply their text at once.
  Apply(active);
}

// Each control that still resolves gets its text, or an empty text when hiding; the entry keeps
// its own copy in tooltip, and controls whose window has gone are skipped.
void ToolTip::Apply(bool show) {
  for (const auto& [control, text] : tools_) {
    std::shared_ptr<detail::Window> keep;
    if (ControlEntry* entry = Resolve(control, keep)) {
      entry->tooltip = show ? ToQt(text) : QString();
      entry->widget->setToolTip(entry->tooltip);
    }
  }
}

}  // namespace Tamber_UI

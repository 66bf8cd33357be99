/*
 * A combo box drawn as the kit's pop-up button, whose items carry a serial number given when they
 * are added, so a change of selection is told by serial rather than by title or index. The variant
 * is read once from the identifier property at polish, and only the kNeedSelectDidChanged variant
 * reports changes. Opening the list snapshots the selected serial; closing posts checkMenuDelay to
 * the run loop, which compares and calls reportChange, which posts the signal's emission in turn.
 * Keys and the wheel never change the selection, and the list's clicks are filtered so only a
 * press and release on one row picks it.
 */
#include "controls/orvanepopupbutton.h"

#include <cmath>

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListView>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include "controls/kitaccessible.h"
#include "controls/kitgeometry.h"
#include "controls/kitpaint.h"
#include "controls/kitstyle.h"
#include "platform/runloop.h"

namespace controls {

namespace {

// Draws the open list's items as the kit's menu item views draw theirs.
class MenuItemDelegate : public QStyledItemDelegate
{
public:
    // The button is the delegate's parent, so it is deleted with the button; QObject needs a
    // non-const parent, hence the cast.
    MenuItemDelegate(const OrvanePopUpButton &button)
        : QStyledItemDelegate(const_cast<OrvanePopUpButton *>(&button))
        , m_button(button)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Hovering highlights a row as selection does; mouse tracking on the list makes hover
        // events arrive.
        const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        drawMenuItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(), highlighted,
            index.row() == m_button.currentIndex());
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QFontMetrics metrics(kitFont());
        const int title = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // At least the kit's menu item width; wider titles get the title's start, their advance
        // and 18 pixels. Height is always the fixed item height.
        return QSize(std::max(kMenuItemSize.width(), int(menuItemTitleRect(QRectF()).x()) + title + 18),
            kMenuItemSize.height());
    }

private:
    const OrvanePopUpButton &m_button;
};

} // namespace

OrvanePopUpButton::OrvanePopUpButton(platform::RunLoop &runLoop, QWidget *parent)
    : QComboBox(parent)
    , m_runLoop(runLoop)
{
    installKitAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setFont(kitFont());
    // Created without a parent; setView hands ownership to the combo box.
    auto *list = new QListView;
    list->setItemDelegate(new MenuItemDelegate(*this));
    list->setUniformItemSizes(true);
    list->setMouseTracking(true);
    list->setStyleSheet(QStringLiteral("QListView { background: white; border: 1px solid rgb(200, 200, 200);"
                                       " padding: 0px; outline: none; }"));
    setView(list);
    // After the list's container: this filter sees the list's clicks first.
    list->viewport()->installEventFilter(this);
}

bool OrvanePopUpButton::event(QEvent *event)
{
    // Polish comes before the first show, so the variant is fixed from then on; later changes to
    // the property are not seen.
    if (event->type() == QEvent::Polish) {
        m_idStr = identifierOf(this);
        m_reportsChange = m_idStr == QLatin1String(kNeedSelectDidChanged);
        setObjectName(m_idStr);
    }
    return QComboBox::event(event);
}

QString OrvanePopUpButton::identifier() const
{
    // Polishing here lets a caller ask before the button has ever been shown.
    ensurePolished();
    return m_idStr;
}

bool OrvanePopUpButton::reportsChange() const
{
    ensurePolished();
    return m_reportsChange;
}

QSize OrvanePopUpButton::sizeHint() const
{
    const QFontMetrics metrics(kitFont());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    // For a widest title of 60 and a cap of 20 this gives 99, raised to the floor of 100; height
    // is always 22.
    return QSize(std::max(100, widest + 1 + 10 + int(kPopUpCapWidth) + 8), 22);
}

int OrvanePopUpButton::widthShowingWhole(const QStringList &titles)
{
    // The fixed part is what popUpTitleRect trims from a 22-high frame; if it leaves 970 of 1000,
    // fixed is 30, and a widest title of 52.4 gives ceil(82.4) + 6 = 89.
    const QFontMetricsF metrics(kitFont());
    double widest = 0;
    for (const QString &title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    // What the title rectangle leaves of a frame: popUpTitleRect().
    const double fixed = QRectF(0, 0, 1000, 22).width() - popUpTitleRect(QRectF(0, 0, 1000, 22), 0).width();
    // A few pixels clear of the cap, so the last letter does not touch it.
    return int(std::ceil(widest + fixed)) + 6;
}

QSize OrvanePopUpButton::minimumSizeHint() const
{
    return QSize(int(kPopUpCapWidth) + 30, 22);
}

void OrvanePopUpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The border and background follow the focus and enabled state at the painter's device pixel
    // ratio; the title is empty while nothing is selected.
    m_cell.drawBorderAndBackground(painter, rect(), paintRatio(painter), hasFocus(), isEnabled());
    m_cell.drawTitle(painter, rect(), titleOfSelectedItem(), titleColor(*this, kBlack));
}

bool OrvanePopUpButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press outside every item records -1, which no release can match.
            m_pressedRow = view()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // An item acts only on a press and a release on itself: the
            // release of the press that opened the list does nothing.
            const int row = view()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row();
            const bool own = row >= 0 && row == m_pressedRow;
            m_pressedRow = -1;
            // Swallowed, so the combo box neither selects the row nor closes the list.
            if (!own)
                return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void OrvanePopUpButton::addItemWithTitle(const QString &title)
{
    // Re-adding a title moves it to the end with a new serial, keeping it selected if it was; no
    // change is reported here.
    const int existing = indexOfItemWithTitle(title);
    const bool wasSelected = existing >= 0 && existing == currentIndex();
    if (existing >= 0)
        removeItem(existing);
    // Each add takes a fresh serial, so even an identical title is a different item.
    addItem(title, QVariant::fromValue(m_nextSerial++));
    if (wasSelected)
        setCurrentIndex(count() - 1);
}

void OrvanePopUpButton::removeItemWithTitle(const QString &title)
{
    const int index = indexOfItemWithTitle(title);
    if (index < 0)
        return;
    // Removing the current item makes the combo box select another; comparing serials reports
    // that.
    const auto before = selectedItem();
    removeItem(index);
    if (reportsChange() && selectedItem() != before)
        reportChange();
}

void OrvanePopUpButton::removeAllItems()
{
    // Clearing reports nothing, even for a reporting variant.
    clear();
}

void OrvanePopUpButton::selectItemWithTitle(const QString &title)
{
    // An unknown title gives -1, leaving nothing selected.
    setCurrentIndex(indexOfItemWithTitle(title));
}

int OrvanePopUpButton::indexOfItemWithTitle(const QString &title) const
{
    // Exact and case-sensitive; with duplicates the first match wins.
    return findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

QString OrvanePopUpButton::titleOfSelectedItem() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

QStringList OrvanePopUpButton::itemTitles() const
{
    QStringList titles;
    for (int i = 0; i < count(); ++i)
        titles.append(itemText(i));
    return titles;
}

void OrvanePopUpButton::cancelTracking()
{
    if (m_menuOpen)
        hidePopup();
}

void OrvanePopUpButton::menuWillOpen()
{
    m_menuOpen = true;
    // Drops a press left from an earlier opening so it cannot pair with a release in this one.
    m_pressedRow = -1;
    if (reportsChange())
        m_tmpItem = selectedItem();
}

void OrvanePopUpButton::menuDidClose()
{
    m_menuOpen = false;
    if (!reportsChange())
        return;
    // The platform puts the chosen item in place after the menu has closed.
    QPointer<OrvanePopUpButton> self(this);
    // Posted because the chosen item is only in place after closing; the QPointer skips the check
    // if the button is deleted first.
    m_runLoop.post([self] {
        if (self)
            self->checkMenuDelay();
    });
}

void OrvanePopUpButton::showPopup()
{
    menuWillOpen();
    QComboBox::showPopup();
}

void OrvanePopUpButton::hidePopup()
{
    QComboBox::hidePopup();
    // hidePopup can run when the list is already closed; the flag keeps menuDidClose to once per
    // opening.
    if (m_menuOpen)
        menuDidClose();
}

void OrvanePopUpButton::keyPressEvent(QKeyEvent *event)
{
    // Only the menu changes the selection, so that every change is reported;
    // the combo box's own stepping through items by arrow or letter would not
    // be. Other keys go on to the window.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // These keys open the menu instead of stepping the selection.
        showPopup();
        event->accept();
        return;
    default:
        // Ignored, the event goes on to the parent widget.
        event->ignore();
    }
}

void OrvanePopUpButton::wheelEvent(QWheelEvent *event)
{
    // Ignored so the wheel never steps the selection and goes on to the parent.
    event->ignore();
}

void OrvanePopUpButton::checkMenuDelay()
{
    // Picking the same item again reports nothing; a re-added selected title, having a new serial,
    // counts as a change.
    if (selectedItem() != m_tmpItem)
        reportChange();
    m_tmpItem.reset();
}

void OrvanePopUpButton::reportChange()
{
    // With no receiver there is nothing to post.
    if (!isSignalConnected(QMetaMethod::fromSignal(&OrvanePopUpButton::popupSelectDidChanged)))
        return;
    QPointer<OrvanePopUpButton> self(this);
    m_runLoop.post([self] {
        // Emitted one run loop turn later, with the button as its argument.
        if (self)
            emit self->popupSelectDidChanged(self);
    });
}

std::optional<quint64> OrvanePopUpButton::selectedItem() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return itemData(currentIndex()).value<quint64>();
}

} // namespace controls

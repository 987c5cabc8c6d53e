/*
 * Implements the main dialog's own controls: a button painted from a face picture with hover and
 * pressed tints, a banner label that emits clicked for a left press and release inside it, a label
 * that pads a closing dot with more dots out to its width, and a label that cuts a path in the
 * middle to fit. The button and banner keep small state (hover, pressed) that their events set and
 * clear; the path label keeps the full path and shortens it again on every set and resize.
 */
#include "ui/Widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace linkveil {

CBitmapButton::CBitmapButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CBitmapButton::setFace(const QPixmap& face)
{
    m_face = face;
    update();
}

QSize CBitmapButton::sizeHint() const
{
    // The face's size in dialog units plus one unit on each side: a 58-unit face drawn at 2x
    // (116x32 pixels) gives 60x18.
    if (!m_face.isNull())
        return m_face.deviceIndependentSize().toSize() + QSize(2, 2);
    return QSize(fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 6);
}

void CBitmapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool down = isDown();
    const QRect area = rect();

    if (m_face.isNull()) {
        // No face: a plain frame with the caption, so the button still says what it does.
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(area.translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
    } else {
        const QSize faceSize = m_face.deviceIndependentSize().toSize();
        QRect target(QPoint(0, 0), faceSize);
        // The face sits centred, so a larger widget leaves a margin round it; while down it shifts
        // one unit right and down, as the caption does without a face.
        target.moveCenter(area.center());
        if (down)
            target.translate(1, 1);
        painter.drawPixmap(target, m_face);
        // Tints go over the face: dark while down, light while hovered, and down wins over hover.
        if (down)
            painter.fillRect(target, QColor(0, 0, 0, 60));
        else if (m_hover)
            painter.fillRect(target, QColor(255, 255, 255, 36));
    }

    if (hasFocus()) {
        // The face is dark: a dotted light line inside it shows the focus.
        painter.setPen(QPen(m_face.isNull() ? palette().color(QPalette::ButtonText) : QColor(Qt::white), 1,
                            Qt::DotLine));
        // The focus line follows the face's rectangle rather than the widget's, and moves with the
        // press offset.
        QRect inner(QPoint(0, 0), m_face.isNull() ? area.size() : m_face.deviceIndependentSize().toSize());
        inner.moveCenter(area.center());
        painter.drawRect(inner.adjusted(2, 2, -3, -3).translated(down ? 1 : 0, down ? 1 : 0));
    }
}

void CBitmapButton::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries KeypadModifier, so it counts as plain; Space and every other key go to
    // QAbstractButton.
    const bool plain = event->modifiers() == Qt::NoModifier
        || (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CBitmapButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CBitmapButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

CBannerLabel::CBannerLabel(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CBannerLabel::setBanner(const QPixmap& banner)
{
    setPixmap(banner);
    // Sized to the picture's dialog units, so a 2x banner takes the same place as its 1x drawing.
    resize(banner.deviceIndependentSize().toSize());
}

void CBannerLabel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a click; a press of any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CBannerLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: its first press and release were the click.
    // (QWidget would take it for a press, and its release for a second click.)
    m_pressed = false;
    event->accept();
}

void CBannerLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag that leaves the label before the release cancels the click.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

CLeaderLabel::CLeaderLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void CLeaderLabel::paintEvent(QPaintEvent*)
{
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    QString shown = text();
    // Only text ending in a dot grows, one dot at a time while one more still fits the contents
    // width; the copy is drawn and text() stays as given.
    if (shown.endsWith(QLatin1Char('.'))) {
        while (metrics.horizontalAdvance(shown + QLatin1Char('.')) <= area.width())
            shown += QLatin1Char('.');
    }
    QPainter painter(this);
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

CPathLabel::CPathLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void CPathLabel::setPath(const QString& path)
{
    m_path = path;
    setToolTip(path);
    setAccessibleDescription(path);
    updateShownText();
}

void CPathLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The shortened text depends on the width, so it is cut again after every resize.
    updateShownText();
}

void CPathLabel::updateShownText()
{
    // Cut in the middle: the start of the folder and the file name both stay readable.
    setText(fontMetrics().elidedText(m_path, Qt::ElideMiddle, qMax(0, width())));
}

} // namespace linkveil

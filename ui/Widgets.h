#pragma once
// The main dialog's own controls: buttons that draw a bitmap face, clickable banners,
// and a one-line path display.

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>

namespace linkveil {

// A push button drawn entirely by its face picture; its text is its accessible name.
// It is never a default button: Enter and Space press it only while it has the focus.
class CBitmapButton : public QAbstractButton
{
    Q_OBJECT

public:
    CBitmapButton(const QString& text, QWidget* parent = nullptr);

    void setFace(const QPixmap& face);
    QPixmap face() const { return m_face; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_face;
    bool m_hover = false;
};

// A picture at its own size that reports clicks, with the pointing-hand cursor. A double
// click is one click: it opens its link once.
class CBannerLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CBannerLabel(QWidget* parent = nullptr);

    void setBanner(const QPixmap& banner);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// A line of text whose closing dots run on to its right edge, leading the eye to the
// control there whatever the font's width; its text stays as given.
class CLeaderLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CLeaderLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line holding a path: shows what fits, keeps the whole path, shows it as tooltip.
class CPathLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CPathLabel(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateShownText();

    QString m_path;
};

} // namespace linkveil

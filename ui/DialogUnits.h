#pragma once
// Dialog units: a horizontal unit is a quarter of the dialog font's average character
// width, a vertical one an eighth of its height, so layouts follow the font (never
// smaller than the classic 6 x 13 base units the layouts were drawn for).

#include <QFont>
#include <QRect>

namespace linkveil {

class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

// The font the dialogs are laid out in: the platform's small dialog face.
QFont DialogFont();

} // namespace linkveil

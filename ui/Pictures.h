#pragma once
// The dialogs' pictures, built into the program: each drawn at its own size (NAME.png) and
// at twice that (NAME@2x.png) for screens with a scale factor above 1.

#include <QIcon>
#include <QPixmap>
#include <QStyle>

namespace linkveil {

// The picture for a screen of the given pixel ratio: above 1 its 2x drawing, which Qt shows
// at the picture's own size in the dialog's units, as sharp as the text beside it.
QPixmap LoadPicture(const char* name, qreal devicePixelRatio);

// The program's icon, 16 and 32 pixels, each also at 2x.
QIcon ProgramIcon();

// A message box's icon, 32 units, drawn at 32, 48, 64 and 96 pixels for screens that scale
// by 1 to 3: SP_MessageBoxCritical, Information, Question or Warning; a null icon for any
// other picture.
QIcon MessageBoxIcon(QStyle::StandardPixmap picture);

} // namespace linkveil

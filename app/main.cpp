// linkveil: the desktop program, one modal dialog for the whole run.
#include "app/LinkMaskApp.h"
#include "ui/LinkMaskDlg.h"

int main(int argc, char** argv)
{
    linkveil::CLinkMaskApp app(argc, argv);
    linkveil::CLinkMaskDlg dialog;
    dialog.DoModal();
    return 0;
}

#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

#include "tree/showers.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;

namespace st::text {
class TfamArShower;
}
namespace st::tree {
class TfamTreeV;
}

namespace st::detail {

class TfrmSynonShow;

// The detail window's text page: the composed entry text with its view tabs
// and hit buttons, the code panels at the right and the list-correspondence
// strip on top. A code panel with nothing to show for the entry's list
// hides itself and leaves its room to the text.
class TfamDetailText : public QWidget {
    Q_OBJECT
  public:
    explicit TfamDetailText(QWidget* parent = nullptr);

    // Attaches the composer and the panels to the tree without registering
    // them; shabs is the main window's pattern list, shared.
    void OpenBases(st::tree::TfamTreeV* tree, QStringList* shabs);
    // The page's viewers, registered while the page is on display.
    QList<st::tree::proArShower> viewers() const;

    // "Filtered" (0) reads section ParamSet01, "Full" (1) ParamSet02, and the
    // shown entry is recomposed at once.
    void tbtViewChange(int index);
    void ShowCodesPanel();
    void HideCodesPanel();
    void ShowKasPanel();
    void HideKasPanel();

    QWidget* pnlHeader;
    QWidget* pnlEuroName;
    QPushButton *btnSaveAsRTF, *btnPrint;
    QLabel* lshEuro;
    TfrmSynonShow* sshEuro;
    QSplitter* sptUKTZED;
    QWidget* pnlTextArea;
    QTabBar* tbtView;
    st::text::TfamArShower* ashText;
    QWidget* PanelFind;
    QPushButton *BtnFirst, *BtnPrevious, *BtnNext, *BtnLast;
    QWidget* pnlUKTZED;
    QLabel* lshUKTZED;
    TfrmSynonShow* sshUKTZED;
    QSplitter* sptKas;
    QLabel* lshKas;
    TfrmSynonShow* sshKas;
};

}  // namespace st::detail

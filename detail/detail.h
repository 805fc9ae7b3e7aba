#pragma once
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/core/edition.h"
#include "detail/printing.h"
#include "tree/showers.h"
#include "users/rights.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QTabWidget;

namespace st::tree {
class TfamTreeV;
}
namespace st::text {
class TRichView;
}

namespace st::pictures {
class TfamPictures;
class TfrmEditFigure;
}  // namespace st::pictures

namespace st::detail {

class TfamComments;
class TfamCommentsPage;
class TfamDetailText;
class TfamNameShower;
class TfamTerms;
class TfrmSynonShow;

// The detail window: one entry's text, codes, law, terms, pictures, notes.
// It follows the main window's tree; only the viewers of the page on display
// are active, and only while the window is visible, so a hidden window does
// no work while the user browses.
class TfrmDetail : public QWidget, public st::users::LoginRights {
    Q_OBJECT
  public:
    explicit TfrmDetail(const st::app::EditionSwitches& ed = st::app::kEdition,
                        QWidget* parent = nullptr);
    ~TfrmDetail() override;
    void FormCreate();
    // The tree to follow and the main window's highlight patterns; set once,
    // before OpenBases.
    void setMainTree(st::tree::TfamTreeV* tree, QStringList* shabs);
    // Wiring once the database is open.
    void OpenBases();
    // Applies the login state (after opening and after every login).
    void ChangeLoginID() override;
    bool pictureEditing() const override { return showPicEdit; }
    void setPictureEditing(bool on) override { showPicEdit = on; }

    // Caption and heading of the entry shown; the reload flag is not looked at.
    void FillCaption(int nid, bool freget);
    void pgMainChanging(int leaving);
    void pgMainChange();
    void chkOnTopClick();
    // The viewers registered while page `page` is on display.
    QList<st::tree::proArShower> viewersOf(int page) const;

    // Picture editing on the pictures page, through the edit dialog.
    void setEditFigureDialog(st::pictures::TfrmEditFigure* dialog);
    void btnNewFigClick();
    void btnRenFigClick();
    void btnDelFigClick();

    // Printing and saving what a page shows. Print shows a preview with the
    // printer choice (a PDF file among the printers); save asks for an RTF
    // file name. The documents are built from copies: the pages never change.
    void btnPrintClick() { printWithPreview(PrintDoc::Text); }
    void btnSaveAsRTFClick() { saveWithDialog(PrintDoc::Text); }
    void btnPrintLawClick() { printWithPreview(PrintDoc::Law); }
    void btnSaveLawClick() { saveWithDialog(PrintDoc::Law); }
    void btnPrintTermClick() { printWithPreview(PrintDoc::Terms); }
    void btnSaveTermClick() { saveWithDialog(PrintDoc::Terms); }
    void btnPrintCommClick() { printWithPreview(PrintDoc::Notes); }
    void btnSaveCommClick() { saveWithDialog(PrintDoc::Notes); }
    void btnPrintPictClick() { printWithPreview(PrintDoc::Picture); }
    // Prints a page's document on an unstarted printer; false when there is
    // nothing to print (an entry without terms).
    bool PrintDocument(PrintDoc doc, QPrinter* printer);
    // The page's document as RTF (without the print header); empty for the
    // pictures page and for an entry without terms.
    QByteArray DocumentRtf(PrintDoc doc);
    // Writes DocumentRtf through a temporary file; false with *error.
    bool SaveDocument(PrintDoc doc, const QString& path, QString* error);
    // The header printed documents start with: today's date, the program,
    // the user.
    PrintHeader printHeader() const;
    int languageNumber() const;

    QLabel* lbCaption;
    QTabWidget* pgMain;
    TfamDetailText* tsText;
    QWidget* tsLaws;
    TfamNameShower* tnsFullLaw;
    QMenu* pmeLawCopy;
    QAction *icrLawCopy, *icrLawSelectall;
    TfamTerms* tsTerms;
    QWidget *tsPictu, *tshDodat;
    TfamComments* cshGeneral;
    TfamCommentsPage* tshCommen;
    // Pictures page: the reasons for control at the left, the pictures.
    QLabel* lshPicture;
    TfrmSynonShow* sshPicture;
    st::pictures::TfamPictures* famPictures;
    QWidget* pnlPictureEdit;  // shown to users who may edit pictures
    QPushButton *btnNewFig, *btnRenFig, *btnDelFig;
    QPushButton *btnSaveLaw, *btnPrintLaw, *btnSaveComm, *btnPrintComm;
    // Hidden: their fonts (and lbfComment's caption) format the print header
    // and the notes heading; a language module may change them.
    QLabel *lbfDate, *lbfProgName, *lbfComment;
    // Hidden views in which printed and saved documents are assembled.
    st::text::TRichView *redPreprint, *redCaption, *redReasons;
    QCheckBox* chkOnTop;
    QLabel* Label1;
    QPushButton* btClose;

    bool showPicEdit = false;
    QString text_caption_sep, text_caption_suffix;

  signals:
    // Annotations of an entry were saved or deleted here: other views of
    // them refresh.
    void annotationsChanged(int entry);
    // Pictures were stored or deleted: entries that got their first own
    // picture and those that lost their last one.
    void picturesChanged(const QList<int>& gained, const QList<int>& lost);

  protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void buildPicturesPage();
    // The edit row after each fill of the pictures page.
    void picturesListed();
    void buildPrinting();
    void printWithPreview(PrintDoc doc);
    void saveWithDialog(PrintDoc doc);
    // The terms document, or the notes with their heading, in redPreprint.
    bool buildDocument(PrintDoc doc);
    // Runs one picture write; a refused write is told and changes nothing.
    template <class F>
    bool storing(F&& write);
    void FormShow();
    void FormHide();
    st::tree::proArShower captionShower() {
        return st::tree::proArShower::of(this, &TfrmDetail::FillCaption);
    }
    QString caption(const QString& middle) const;

    st::app::EditionSwitches ed_;
    QPointer<st::pictures::TfrmEditFigure> frmEditFigure_;
    QPointer<st::tree::TfamTreeV> tree_;  // registrations are taken back if it outlives us
    QStringList* shabs_ = nullptr;
    bool wired_ = false;
    int currentPage_ = 0;
};

}  // namespace st::detail

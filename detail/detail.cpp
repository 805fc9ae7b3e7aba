/*
 * Shows one entry in a window with six tab pages: composed text, law, terms, pictures, additional
 * notes and the experts' comments. Each page except the comments can be printed, and the text,
 * law, terms and notes pages can also be saved as RTF. The page viewers are registered as showers
 * with the main tree only while the window is visible, and only for the current page.
 * pgMainChanging silences the page being left, pgMainChange adds the new one, FormShow and
 * FormHide do the same for the caption shower, and the destructor removes them all. setMainTree
 * must be followed by OpenBases, which wires every viewer to the tree and its database and sets
 * wired_. Until then the page, show and hide handlers do nothing. Picture edits go through
 * frmEditFigure_ and storing(), and writes are reported through annotationsChanged and
 * picturesChanged.
 */
#include "detail/detail.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/localtexts.h"
#include "app/core/safefile.h"
#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "db/database.h"
#include "detail/comments.h"
#include "detail/commentspage.h"
#include "detail/detailtext.h"
#include "detail/nameshower.h"
#include "detail/synonshow.h"
#include "detail/terms.h"
#include "pictures/editfigure.h"
#include "pictures/picturesframe.h"
#include "pictures/picturestore.h"
#include "search/quicksearch.h"
#include "text/arshower.h"
#include "text/richview.h"
#include "tree/treev.h"

namespace st::detail {

TfrmDetail::TfrmDetail(const st::app::EditionSwitches& ed, QWidget* parent)
    : QWidget(parent, Qt::Window), ed_(ed) {
    setObjectName(QStringLiteral("frmDetail"));
    setMinimumSize(355, 290);
    setFont(QFont(QStringLiteral("Arial Unicode MS")));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    lbCaption = st::app::Named<QLabel>(this, "lbCaption");
    lbCaption->setWordWrap(true);
    QFont bold = lbCaption->font();
    bold.setBold(true);
    lbCaption->setFont(bold);
    v->addWidget(lbCaption);

    pgMain = st::app::Named<QTabWidget>(this, "pgMain");
    pgMain->setTabPosition(QTabWidget::South);
    // Pages made without a parent are reparented by addTab below.
    tsText = new TfamDetailText;
    tsLaws = st::app::Named<QWidget>(nullptr, "tsLaws");
    auto* laws = new QVBoxLayout(tsLaws);
    laws->setContentsMargins(2, 2, 2, 2);
    tnsFullLaw = st::app::Named<TfamNameShower>(tsLaws, "tnsFullLaw");
    laws->addWidget(tnsFullLaw);
    QWidget* lawOutput = st::app::ButtonRow(
        tsLaws, "pnlLawOutput", {{&btnSaveLaw, "btnSaveLaw"}, {&btnPrintLaw, "btnPrintLaw"}});
    // The leading stretch pushes the save and print buttons to the right.
    static_cast<QHBoxLayout*>(lawOutput->layout())->insertStretch(0);
    laws->addWidget(lawOutput);
    const st::text::CopyMenu menu = st::text::MakeCopyMenu(tnsFullLaw->redData, this);
    pmeLawCopy = menu.menu;
    icrLawCopy = menu.copy;
    icrLawSelectall = menu.selectAll;
    tsTerms = new TfamTerms;
    tsPictu = st::app::Named<QWidget>(nullptr, "tsPictu");
    buildPicturesPage();
    tshDodat = st::app::Named<QWidget>(nullptr, "tshDodat");
    {
        auto* notes = new QVBoxLayout(tshDodat);
        notes->setContentsMargins(2, 2, 2, 2);
        // true adds the row of hit-step buttons, which only the notes page uses.
        cshGeneral = new TfamComments(tshDodat, true);
        cshGeneral->setObjectName(QStringLiteral("cshGeneral"));
        notes->addWidget(cshGeneral, 1);
        QWidget* output =
            st::app::ButtonRow(tshDodat, "pnlCommOutput",
                               {{&btnSaveComm, "btnSaveComm"}, {&btnPrintComm, "btnPrintComm"}});
        static_cast<QHBoxLayout*>(output->layout())->insertStretch(0);
        notes->addWidget(output);
    }
    tshCommen = new TfamCommentsPage;
    for (QWidget* page : {static_cast<QWidget*>(tsText), tsLaws, static_cast<QWidget*>(tsTerms),
                          tsPictu, tshDodat, static_cast<QWidget*>(tshCommen)})
        pgMain->addTab(page, QString());
    v->addWidget(pgMain, 1);

    auto* bottom = new QHBoxLayout;
    chkOnTop = st::app::Named<QCheckBox>(this, "chkOnTop");
    bottom->addWidget(chkOnTop);
    Label1 = st::app::Named<QLabel>(this, "Label1");
    bottom->addWidget(Label1);
    bottom->addStretch();
    btClose = st::app::Named<QPushButton>(this, "btClose");
    bottom->addWidget(btClose);
    v->addLayout(bottom);

    using st::app::Guarded;
    // When this signal fires, currentPage_ still holds the index of the page being left. Example:
    // going from tab 0 to tab 3 first silences tab 0's showers, stores 3, then registers tab 3's.
    connect(pgMain, &QTabWidget::currentChanged, this, Guarded([this] {
                pgMainChanging(currentPage_);
                currentPage_ = pgMain->currentIndex();
                pgMainChange();
            }));
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cshGeneral, &TfamComments::changed, this,
            [this] { emit annotationsChanged(cshGeneral->idShown); });
    connect(tshCommen, &TfamCommentsPage::changed, this, [this](int entry) {
        // The notes page reloads the entry when it is next shown.
        if (cshGeneral->idShown == entry) cshGeneral->FillBox(-1, false);
        emit annotationsChanged(entry);
    });
    connect(chkOnTop, &QCheckBox::toggled, this, Guarded([this] { chkOnTopClick(); }));
    // buildPrinting connects buttons of tsText, tsTerms and famPictures, so it must run after
    // those pages exist.
    buildPrinting();
    resize(640, 520);
    FormCreate();
}

void TfrmDetail::buildPrinting() {
    // These labels stay hidden; they only carry the fonts and texts that printing reads. The date
    // uses 9 px, the program name 11 px and the notes heading 13 px.
    auto label = [this](const char* name, int pixels) {
        auto* l = st::app::Named<QLabel>(this, name);
        QFont f(QStringLiteral("Arial Unicode MS"));
        f.setPixelSize(pixels);
        l->setFont(f);
        l->hide();
        return l;
    };
    lbfDate = label("lbfDate", 9);
    lbfProgName = label("lbfProgName", 11);
    lbfComment = label("lbfComment", 13);
    lbfComment->setText(QStringLiteral("Comments to "));
    // Hidden scratch documents: redPreprint holds the page being printed or saved, and the other
    // two hold the picture print's caption and reasons.
    for (st::text::TRichView** view : {&redPreprint, &redCaption, &redReasons}) {
        *view = new st::text::TRichView(this);
        (*view)->hide();
    }
    redPreprint->setObjectName(QStringLiteral("redPreprint"));
    using st::app::Guarded;
    const std::pair<QPushButton*, void (TfrmDetail::*)()> actions[] = {
        {tsText->btnPrint, &TfrmDetail::btnPrintClick},
        {tsText->btnSaveAsRTF, &TfrmDetail::btnSaveAsRTFClick},
        {btnPrintLaw, &TfrmDetail::btnPrintLawClick},
        {btnSaveLaw, &TfrmDetail::btnSaveLawClick},
        {tsTerms->btnPrintTerm, &TfrmDetail::btnPrintTermClick},
        {tsTerms->btnSaveTerm, &TfrmDetail::btnSaveTermClick},
        {btnPrintComm, &TfrmDetail::btnPrintCommClick},
        {btnSaveComm, &TfrmDetail::btnSaveCommClick},
        {famPictures->btnPrintPict, &TfrmDetail::btnPrintPictClick}};
    for (const auto& [button, action] : actions)
        connect(button, &QPushButton::clicked, this, Guarded([this, a = action] { (this->*a)(); }));
}

int TfrmDetail::languageNumber() const {
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    // Falls back to language 0 without a data module.
    return dm ? dm->languageNumber() : 0;
}

PrintHeader TfrmDetail::printHeader() const {
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    static const st::app::WordTable none;
    PrintHeader h;
    // The date is printed in the current locale's long format.
    h.date = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    h.program = dm ? dm->prgName : QString();
    h.userLabel = st::app::ComposeText(st::app::TextId::detUserLabel, languageNumber(), none);
    h.login = dm ? dm->login_name : QString();
    h.dateFont = lbfDate->font();
    h.programFont = lbfProgName->font();
    return h;
}

bool TfrmDetail::buildDocument(PrintDoc doc) {
    static const st::app::WordTable none;
    // Fills redPreprint for every document except the picture, which PrintDocument lays out
    // itself. Returns false when there is nothing to build.
    switch (doc) {
        case PrintDoc::Text:
            CopyDocument(tsText->ashText->redText, redPreprint);
            return true;
        case PrintDoc::Law:
            CopyDocument(tnsFullLaw->redData, redPreprint);
            return true;
        case PrintDoc::Terms: {
            const QList<QVariant> rows = tsTerms->richTitles();
            // A terms page with no rows yields no document.
            if (rows.isEmpty()) return false;
            MakeTermPreprint(
                redPreprint, tsTerms->dbredTerms->document()->defaultFont(), lbCaption->text(),
                st::app::ComposeText(st::app::TextId::detTermsHeading, languageNumber(), none),
                rows);
            return true;
        }
        case PrintDoc::Notes:
            CopyDocument(cshGeneral->redData, redPreprint);
            // The heading is lbfComment's text ("Comments to ") followed by the entry caption.
            InsertHeading(redPreprint, lbfComment->text() + lbCaption->text(), lbfComment->font());
            return true;
        case PrintDoc::Picture:
            break;
    }
    return false;
}

QByteArray TfrmDetail::DocumentRtf(PrintDoc doc) {
    // The composed text and the law are saved as the views hold them.
    if (doc == PrintDoc::Text) return tsText->ashText->redText->saveRtf();
    if (doc == PrintDoc::Law) return tnsFullLaw->redData->saveRtf();
    // Terms and notes are built into redPreprint first. The picture, or terms with no rows, give
    // empty bytes, which SaveDocument reports as nothing to save.
    return doc != PrintDoc::Picture && buildDocument(doc) ? redPreprint->saveRtf() : QByteArray();
}

bool TfrmDetail::SaveDocument(PrintDoc doc, const QString& path, QString* error) {
    const QByteArray rtf = DocumentRtf(doc);
    // An empty result never creates a file; the message goes back through error when one was
    // passed.
    if (rtf.isEmpty()) {
        if (error) *error = QStringLiteral("There is nothing to save on this page.");
        return false;
    }
    return st::app::WriteFileSafely(path, rtf, error);
}

bool TfrmDetail::PrintDocument(PrintDoc doc, QPrinter* printer) {
    const st::app::BusyCursor busy;
    const QString title = PrintJobTitle(doc, languageNumber());
    // Every page but the picture is built and printed as one flowing document under the print
    // header.
    if (doc != PrintDoc::Picture) {
        if (!buildDocument(doc)) return false;
        PreparePrinting(redPreprint, printHeader());
        redPreprint->printContent(printer, title);
        return true;
    }
    printer->setDocName(title);
    // Header band: the entry heading one point larger, after the print header.
    redPreprint->clear();
    const QFont reasonsFont = DocumentFont(sshPicture->redData->document()->defaultFont());
    redPreprint->document()->setDefaultFont(reasonsFont);
    QFont larger = reasonsFont;
    // Example: with 10 pt reasons, the entry heading prints at 11 pt and the reasons heading below
    // at 11.5 pt.
    larger.setPointSizeF(reasonsFont.pointSizeF() + 1);
    InsertHeading(redPreprint, lbCaption->text().trimmed(), larger, Qt::AlignLeft);
    PreparePrinting(redPreprint, printHeader());
    // The reasons with the kind's name as their heading, two pixels taller.
    CopyDocument(sshPicture->redData, redReasons);
    // Visibility is judged relative to the pictures page, so the answer holds even when another
    // tab is current.
    const bool reasonsShown = sshPicture->isVisibleTo(tsPictu);
    if (reasonsShown && !redReasons->plainText().trimmed().isEmpty()) {
        QFont taller = reasonsFont;
        taller.setPointSizeF(reasonsFont.pointSizeF() + 1.5);
        InsertHeading(redReasons, lshPicture->text() + QStringLiteral(" :"), taller, Qt::AlignLeft);
    }
    // Caption band: the picture's title and description, centred.
    redCaption->clear();
    // With no picture tab (index -1), the caption band stays empty.
    const int tab = famPictures->tcoImages->currentIndex();
    if (tab >= 0) {
        redCaption->document()->setDefaultFont(DocumentFont(famPictures->mmoDecription->font()));
        InsertHeading(redCaption,
                      famPictures->tcoImages->tabText(tab).trimmed() + QStringLiteral(". ") +
                          famPictures->mmoDecription->toPlainText().trimmed(),
                      famPictures->mmoDecription->font());
    }
    PrintPicturePage(printer, {redPreprint, &famPictures->imgPictur->picture(), redCaption,
                               redReasons, reasonsShown});
    return true;
}

void TfrmDetail::printWithPreview(PrintDoc doc) {
    // An empty terms grid opens no preview at all.
    if (doc == PrintDoc::Terms && tsTerms->dbgTerms->rowCount() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    SetPrintMargins(&printer);
    printer.setDocName(PrintJobTitle(doc, languageNumber()));
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintDialog1"));
    // The preview takes three quarters of the window's screen.
    if (const QScreen* screen = this->screen()) preview.resize(screen->availableSize() * 3 / 4);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, doc](QPrinter* p) { st::app::RunGuarded([&] { PrintDocument(doc, p); }); });
    preview.exec();
}

void TfrmDetail::saveWithDialog(PrintDoc doc) {
    // An empty terms grid opens no dialog; likewise a cancelled dialog writes nothing.
    if (doc == PrintDoc::Terms && tsTerms->dbgTerms->rowCount() == 0) return;
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("RTF File (*.rtf)"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added when the chosen name has none.
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString error;
    if (!SaveDocument(doc, dialog.selectedFiles().front(), &error)) st::app::ShowMessage(error);
}

TfrmDetail::~TfrmDetail() {
    // No callback of the tree may outlive the window it calls.
    if (!tree_) return;
    // The caption shower and every page's showers are removed, whichever page is current.
    tree_->removeShower(captionShower());
    for (int page = 0; page < pgMain->count(); ++page)
        for (const st::tree::proArShower& s : viewersOf(page)) tree_->removeShower(s);
}

void TfrmDetail::buildPicturesPage() {
    auto* page = new QVBoxLayout(tsPictu);
    page->setContentsMargins(2, 2, 2, 2);
    auto* Splitter3 = st::app::Named<QSplitter>(tsPictu, "Splitter3");
    page->addWidget(Splitter3, 1);
    auto* left = st::app::Named<QWidget>(Splitter3, "pnlPictureLeft");
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    lshPicture = st::app::Named<QLabel>(left, "lshPicture");
    lshPicture->setWordWrap(true);
    leftBox->addWidget(lshPicture);
    sshPicture = st::app::Named<TfrmSynonShow>(left, "sshPicture");
    leftBox->addWidget(sshPicture, 1);
    // The edit row sits under the pictures: while it shows, the splitter
    // cannot squeeze the right side below the row's own width.
    auto* right = st::app::Named<QWidget>(Splitter3, "pnlPictureRight");
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    // The pictures frame shows no heading of its own and has its own save and print buttons.
    famPictures = new st::pictures::TfamPictures(
        {.heading = false, .saveButton = true, .printButton = true}, right);
    rightBox->addWidget(famPictures, 1);
    pnlPictureEdit = st::app::ButtonRow(
        right, "pnlPictureEdit",
        {{&btnNewFig, "btnNewFig"}, {&btnRenFig, "btnRenFig"}, {&btnDelFig, "btnDelFig"}});
    // Hidden until picturesListed finds the edit right, a listed entry and the pictures page
    // current.
    pnlPictureEdit->hide();
    rightBox->addWidget(pnlPictureEdit);
    Splitter3->addWidget(left);
    Splitter3->addWidget(right);
    // Only the right pane gets a stretch factor, so the pictures take the extra width.
    Splitter3->setStretchFactor(1, 2);
    using st::app::Guarded;
    connect(btnNewFig, &QPushButton::clicked, this, Guarded([this] { btnNewFigClick(); }));
    connect(btnRenFig, &QPushButton::clicked, this, Guarded([this] { btnRenFigClick(); }));
    connect(btnDelFig, &QPushButton::clicked, this, Guarded([this] { btnDelFigClick(); }));
    // After each fill of the pictures frame, the edit buttons follow the new listing.
    connect(famPictures, &st::pictures::TfamPictures::filled, this, [this] { picturesListed(); });
}

void TfrmDetail::setEditFigureDialog(st::pictures::TfrmEditFigure* dialog) {
    frmEditFigure_ = dialog;
}

void TfrmDetail::picturesListed() {
    using Fill = st::pictures::TfamPictures::FillResult;
    const Fill result = famPictures->lastFill;
    // Example: a Listed result with no tabs enables only New; Rename and Delete also need at least
    // one picture tab.
    pnlPictureEdit->setVisible(showPicEdit && result != Fill::NoEntry &&
                               pgMain->currentWidget() == tsPictu);
    const bool tabs = famPictures->tcoImages->count() > 0;
    btnNewFig->setEnabled(result == Fill::Listed);
    btnRenFig->setEnabled(result == Fill::Listed && tabs);
    btnDelFig->setEnabled(result == Fill::Listed && tabs);
}

template <class F>
bool TfrmDetail::storing(F&& write) {
    // Returns false with no tree or database, or when the write throws DbError (shown as a
    // message). Other exceptions pass on to the caller.
    st::db::Database* db = tree_ ? tree_->database() : nullptr;
    if (!db) return false;
    try {
        const st::app::BusyCursor busy;
        write(*db);
    } catch (const st::db::DbError& e) {
        st::app::ShowMessage(e.text());
        return false;
    }
    return true;
}

void TfrmDetail::btnNewFigClick() {
    using namespace st::pictures;
    const int entry = famPictures->fig_eccn_shown;
    // An entry key of 0 or less, or no dialog set, means no new picture.
    if (!frmEditFigure_ || entry <= 0) return;
    frmEditFigure_->Prepare();
    frmEditFigure_->surePicOrigins(famPictures->tbcPicors);
    frmEditFigure_->SelectOrigin(famPictures->tbcPicors->currentIndex());
    if (frmEditFigure_->exec() != QDialog::Accepted) return;
    StoreResult stored;
    if (!storing(
            [&](st::db::Database& db) { stored = AddPicture(db, frmEditFigure_->Record(entry)); }))
        return;
    // fig_real_shown differs from the entry when the listed pictures belong to an ancestor.
    const bool inherited = famPictures->fig_real_shown != entry;
    if (inherited) {
        // The page listed an ancestor's pictures: now the entry's own.
        famPictures->FillPictures(entry, true);
    } else {
        const QString title = stored.title.isEmpty()
                                  ? TfamPictures::untitledTitle(famPictures->tcoImages->count() + 1)
                                  : stored.title;
        famPictures->addPictureTab(stored.pictureId, title);
        // The first picture of an entry is shown by a full refill.
        if (famPictures->tcoImages->count() == 1) famPictures->FillPictures(entry, true);
        picturesListed();
    }
    emit picturesChanged(stored.marks.gained, stored.marks.lost);
}

void TfrmDetail::btnRenFigClick() {
    using namespace st::pictures;
    const int picture = famPictures->selectedPictureId();
    // With no picture selected, the rename button acts as New.
    if (picture <= 0) return btnNewFigClick();
    st::db::Database* db = tree_ ? tree_->database() : nullptr;
    if (!frmEditFigure_ || !db) return;
    const StoredPicture row = LoadStoredPicture(*db, picture);
    // A picture that vanished before the dialog opened is left alone.
    if (!row.found) return;
    frmEditFigure_->Prepare(row.title, famPictures->mmoDecription->toPlainText(), row.bytes,
                            row.ext);
    frmEditFigure_->surePicOrigins(famPictures->tbcPicors);
    frmEditFigure_->SelectOrigin(famPictures->tbcPicors->currentIndex(), row.originId);
    if (frmEditFigure_->exec() != QDialog::Accepted) return;
    const int entry = famPictures->fig_eccn_shown;
    std::optional<StoreResult> stored;
    if (!storing([&](st::db::Database& d) {
            stored = ChangePicture(d, picture, frmEditFigure_->Record(entry));
        }))
        return;
    if (!stored) return;  // deleted meanwhile
    if (famPictures->fig_real_shown != entry) {
        // An ancestor's picture moved to the entry shown.
        famPictures->FillPictures(entry, true);
    } else {
        const int tab = famPictures->tcoImages->currentIndex();
        // An empty stored title keeps the tab's current text; tcoImagesChange then reloads the
        // current picture.
        if (!stored->title.isEmpty()) famPictures->tcoImages->setTabText(tab, stored->title);
        famPictures->tcoImagesChange();
    }
    emit picturesChanged(stored->marks.gained, stored->marks.lost);
}

void TfrmDetail::btnDelFigClick() {
    using namespace st::pictures;
    const int picture = famPictures->selectedPictureId();
    st::db::Database* db = tree_ ? tree_->database() : nullptr;
    // Gives up quietly when no picture is selected, there is no database, or the row is already
    // gone. This check comes before the question is asked.
    if (picture <= 0 || !db || !LoadStoredPicture(*db, picture).found) return;
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    static const st::app::WordTable none;
    const int lang = dm ? dm->languageNumber() : 0;
    if (!st::app::AskYesNo(st::app::ComposeText(st::app::TextId::detDeleteQuestion, lang, none),
                           st::app::ComposeText(st::app::TextId::detDeleteTitle, lang, none)))
        return;
    std::optional<MarkChanges> marks;
    if (!storing([&](st::db::Database& d) { marks = DeletePicture(d, picture); })) return;
    // An empty result means the row was gone by the time of the delete; the tabs stay as they are.
    if (!marks) return;
    QTabBar* tabs = famPictures->tcoImages;
    tabs->removeTab(tabs->currentIndex());
    // Removing the last tab refills the page; otherwise the tab that is now current is shown.
    if (tabs->count() == 0)
        famPictures->FillPictures(famPictures->fig_eccn_shown, true);
    else
        famPictures->tcoImagesChange();
    picturesListed();
    emit picturesChanged(marks->gained, marks->lost);
}

void TfrmDetail::FormCreate() {
    // The picture-editing right starts off and is set from outside.
    showPicEdit = false;
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    static const st::app::WordTable none;
    const int lang = dm ? dm->languageNumber() : 0;
    text_caption_sep = st::app::ComposeText(st::app::TextId::detCaptionSep, lang, none);
    text_caption_suffix = st::app::ComposeText(st::app::TextId::detCaptionSuffix, lang, none);
    st::app::ApplyLayout(this, QStringLiteral("TfrmDetail"));
    // The title joins the program name, the separator and the suffix from the language texts.
    setWindowTitle((dm ? dm->prgName : QString()) + text_caption_sep + text_caption_suffix);
}

void TfrmDetail::setMainTree(st::tree::TfamTreeV* tree, QStringList* shabs) {
    tree_ = tree;
    // Only stores the pointers; nothing is wired until OpenBases.
    shabs_ = shabs;
}

QString TfrmDetail::caption(const QString& middle) const {
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    // Example: FillCaption passes an empty middle, which gives abbreviation, separator and suffix
    // with nothing between.
    return (dm ? dm->prgAbbr : QString()) + text_caption_sep + middle + text_caption_suffix;
}

void TfrmDetail::OpenBases() {
    // Without a tree nothing is wired, and wired_ stays false.
    if (!tree_) return;
    tsText->OpenBases(tree_, shabs_);
    tnsFullLaw->SetPapaValue(tree_);
    tnsFullLaw->FieldName = QStringLiteral("Rich_Text");
    tsTerms->SetPapaValue(tree_);
    cshGeneral->setPatterns(shabs_);
    cshGeneral->SetPapaValue(tree_);
    cshGeneral->btnEdit->setEnabled(false);
    cshGeneral->btnDelete->setEnabled(false);
    tshCommen->SetPapaValue(tree_);
    tshCommen->cshMine->setPatterns(shabs_);
    // Rights are read when a row is written, not when the buttons showed.
    const auto rights = [this] {
        st::app::TdmMain* dm = st::app::TdmMain::instance();
        const bool expert = dm && !dm->is_Anonymous;
        return CommentRights{expert ? dm->login_id : -2, showPicEdit};
    };
    cshGeneral->rights = rights;
    tshCommen->cshMine->rights = rights;
    sshPicture->naidShown = 0;
    sshPicture->setPatterns(shabs_);
    sshPicture->SetPapaValue(tree_);
    sshPicture->MakeTabless2(lshPicture);
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    st::db::Database* db = tree_->database();
    famPictures->SetDatabase(db);
    // Origin tabs are read only with a database, a data module with hasPicori, and a set
    // pictureOriginId. Otherwise the list is empty.
    famPictures->SetPicorTabs(db && dm && dm->hasPicori && dm->optional().pictureOriginId
                                  ? st::pictures::ReadPictureOrigins(*db)
                                  : QList<st::pictures::PictureOrigin>());
    // Set before ChangeLoginID and the tab switches below, so page changes from here on register
    // showers.
    wired_ = true;
    ChangeLoginID();
    pgMain->setTabVisible(pgMain->indexOf(tsPictu), ed_.showDetailPictures);
    pgMain->setTabVisible(pgMain->indexOf(tsTerms), ed_.showTerms);
    pgMain->setTabVisible(pgMain->indexOf(tshDodat), ed_.showComments);
    const bool pictures = ed_.showDetailPictures && !ed_.picturesOnly;
    // Opens on the pictures page when pictures are shown and picturesOnly is off; otherwise on the
    // text page.
    pgMain->setCurrentWidget(pictures ? tsPictu : static_cast<QWidget*>(tsText));
}

void TfrmDetail::ChangeLoginID() {
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    // An expert must be logged in, not anonymous, and have a positive login id.
    const bool expert = dm && !dm->is_Anonymous && dm->login_id > 0;
    cshGeneral->pnlEdit->setVisible(showPicEdit);
    picturesListed();
    tshCommen->cshMine->expert_id = dm ? dm->login_id : -2;
    tshCommen->loginName = dm ? dm->login_name : QString();
    tshCommen->showPicEdit = showPicEdit;
    // The comments page shows only when the edition allows comments and own comments and an expert
    // is logged in.
    pgMain->setTabVisible(pgMain->indexOf(tshCommen),
                          ed_.showComments && ed_.allowOwnComments && expert);
}

// Maps a tab index to the showers its viewers register. The pictures page has two, and an unknown
// index has none.
QList<st::tree::proArShower> TfrmDetail::viewersOf(int page) const {
    const QWidget* w = pgMain->widget(page);
    if (w == tsText) return tsText->viewers();
    if (w == tsLaws) return {tnsFullLaw->shower()};
    if (w == tsTerms) return {tsTerms->shower()};
    if (w == tshDodat) return {cshGeneral->shower()};
    if (w == tshCommen) return {tshCommen->shower()};
    if (w == tsPictu) return {sshPicture->shower(), famPictures->shower()};
    return {};
}

void TfrmDetail::pgMainChanging(int leaving) {
    // The picture edit row is hidden on leaving that page even before wiring.
    if (pgMain->widget(leaving) == tsPictu) pnlPictureEdit->hide();
    if (!wired_) return;
    for (const st::tree::proArShower& s : viewersOf(leaving)) tree_->silentShower(s);
    // Leaving the comments page drops its rows, so it rereads them when shown again.
    if (pgMain->widget(leaving) == tshCommen) tshCommen->closeComments();
}

void TfrmDetail::pgMainChange() {
    // A hidden window registers nothing: showing it does.
    if (!wired_ || !isVisible()) return;
    for (const st::tree::proArShower& s : viewersOf(pgMain->currentIndex())) tree_->addShower(s);
    // The page may come back to the entry it showed, without a refill.
    if (pgMain->currentWidget() == tsPictu) picturesListed();
}

void TfrmDetail::showEvent(QShowEvent* e) {
    // The base handler runs first; FormShow then runs guarded.
    QWidget::showEvent(e);
    st::app::RunGuarded([this] { FormShow(); });
}

void TfrmDetail::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    st::app::RunGuarded([this] { FormHide(); });
}

void TfrmDetail::FormShow() {
    if (!wired_) return;
    // The caption shower is registered before the current page's viewers.
    tree_->addShower(captionShower());
    pgMainChange();
}

void TfrmDetail::FormHide() {
    if (!wired_) return;
    tree_->silentShower(captionShower());
    // The terms query is closed so that none stays open while the window is hidden.
    tsTerms->queFullTerms.close();
    pgMainChanging(pgMain->currentIndex());
}

void TfrmDetail::FillCaption(int nid, bool) {
    setWindowTitle(caption(QString()));
    // Title and label are reset first, so a negative nid, no selected node or a missing entry
    // leaves them blank.
    lbCaption->clear();
    if (nid < 0 || !tree_) return;
    const int node = tree_->selectedNode();
    if (node < 0) return;
    QString code;
    // The entries table is opened only around the lookup and closed before any early return.
    tree_->OpenTable();
    const bool found = tree_->tblEntries.findKey({nid});
    if (found) {
        lbCaption->setText(tree_->GetFieldText(QStringLiteral("List_Title")));
        code = tree_->GetFieldText(QStringLiteral("Entry_Short"));
    }
    tree_->CloseTable();
    if (!found) return;
    // Without a code of its own the entry is named by its place in the tree,
    // which is known only for the selected node.
    if (code.isEmpty() && std::abs(tree_->model()->node(node).data) == nid)
        code = st::search::MakeNodeNumber(tree_->model()->captionsUpward(node));
    // Example: an entry with Entry_Short "A1" gets the title abbreviation, separator, "A1" and
    // suffix.
    if (!code.isEmpty()) setWindowTitle(caption(code));
}

void TfrmDetail::chkOnTopClick() {
    // Changing the flag hides a shown window; it comes back where it was.
    const bool shown = isVisible();
    const QRect where = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, chkOnTop->isChecked());
    if (shown) {
        setGeometry(where);
        show();
    }
}

}  // namespace st::detail

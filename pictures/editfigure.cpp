/*
 * Builds the picture edit dialog: a title, a picture view, a load button with the file's
 * extension, an origin list and a description. The dialog keeps the file's raw bytes in bytes_ and
 * only shows what the decoder made of them, so Record returns those bytes and not the decoded
 * picture. Callers fill it with Prepare, optionally fill and pick an origin with surePicOrigins
 * and SelectOrigin, and read it back with Record once Ok has accepted.
 */
#include "pictures/editfigure.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/ui/datamodule.h"
#include "app/ui/formlayout.h"
#include "app/ui/messages.h"
#include "pictures/picturesframe.h"

namespace st::pictures {

using st::app::Named;

// Lays out the widgets top to bottom: the title row, the picture view, which takes the spare
// height (stretch 1), then a grid with the load button, extension and origin, the description box
// capped at 100 pixels, and the Ok and Cancel row.
TfrmEditFigure::TfrmEditFigure(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditFigure"));
    auto* v = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* lblTitle = Named<QLabel>(this, "lblTitle");
    lblTitle->setText(QStringLiteral("Назва:"));
    titleRow->addWidget(lblTitle);
    ediTitle = Named<QLineEdit>(this, "ediTitle");
    titleRow->addWidget(ediTitle, 1);
    v->addLayout(titleRow);
    imgPicture = Named<TPictureView>(this, "imgPicture");
    imgPicture->setMinimumSize(240, 160);
    v->addWidget(imgPicture, 1);

    auto* grid = new QGridLayout;
    btnLoad = Named<QPushButton>(this, "btnLoad");
    btnLoad->setText(QStringLiteral("Загрузити"));
    grid->addWidget(btnLoad, 0, 0);
    auto* lblExt = Named<QLabel>(this, "lblExt");
    lblExt->setText(QStringLiteral("Розширення:"));
    grid->addWidget(lblExt, 0, 1, Qt::AlignRight);
    lbExt = Named<QLabel>(this, "lbExt");
    grid->addWidget(lbExt, 0, 2);
    lblOrigin = Named<QLabel>(this, "lblOrigin");
    lblOrigin->setText(QStringLiteral("Країна походження"));
    grid->addWidget(lblOrigin, 1, 0, 1, 2);
    cbxOrigin = Named<QComboBox>(this, "cbxOrigin");
    grid->addWidget(cbxOrigin, 1, 2);
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);

    auto* lblDescrip = Named<QLabel>(this, "lblDescrip");
    lblDescrip->setText(QStringLiteral("Опис"));
    v->addWidget(lblDescrip);
    mmoDescrip = Named<QPlainTextEdit>(this, "mmoDescrip");
    mmoDescrip->setMaximumHeight(100);
    v->addWidget(mmoDescrip);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = Named<QPushButton>(this, "btnOk");
    btnOk->setText(QStringLiteral("Зберігти"));
    btnOk->setDefault(true);
    buttons->addWidget(btnOk);
    btnCancel = Named<QPushButton>(this, "btnCancel");
    btnCancel->setText(QStringLiteral("Відмінити"));
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(btnLoad, &QPushButton::clicked, this, st::app::Guarded([this] { btnLoadClick(); }));
    connect(btnOk, &QPushButton::clicked, this, st::app::Guarded([this] { btnOkClick(); }));
    // Cancel closes the dialog directly, with no check, while Load and Ok go through their
    // handlers.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 440);
    // FormCreate runs last, after every named child widget exists, so ApplyLayout is given the
    // finished widget tree.
    FormCreate();
}

void TfrmEditFigure::FormCreate() {
    st::app::ApplyLayout(this, QStringLiteral("TfrmEditFigure"));
    st::app::TdmMain* dm = st::app::TdmMain::instance();
    // Without a data module the title is just ": Edit picture".
    setWindowTitle((dm ? dm->prgName : QString()) + QStringLiteral(": Edit picture"));
    // Clearing the flag lets the next surePicOrigins call rebuild the origin list.
    gotPicOrigins = false;
}

void TfrmEditFigure::Prepare(const QString& title, const QString& description,
                             const QByteArray& bytes, const QString& ext) {
    ediTitle->setText(title);
    mmoDescrip->setPlainText(description);
    // The bytes are kept even when they fail to decode, so hasPicture is still true and Ok still
    // saves them.
    bytes_ = bytes;
    lbExt->setText(ext);
    QString error;
    // Empty bytes give an empty Picture without calling the decoder; a decode failure leaves the
    // error text unused here.
    imgPicture->setPicture(bytes.isEmpty() ? Picture() : DecodePicture(bytes, ext, &error), true);
    ediTitle->setFocus();
}

void TfrmEditFigure::btnLoadClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("Pictures (*.bmp *.ico *.jpg *.jpeg *.wmf *.emf);;All files (*)"));
    if (!path.isEmpty()) LoadFile(path);
}

bool TfrmEditFigure::LoadFile(const QString& path) {
    QString error;
    std::optional<PictureFile> file;
    {
        const st::app::BusyCursor busy;
        file = ReadPictureFile(path, &error);
    }
    // On failure bytes_, the extension label and the picture are left as they were.
    if (!file) {
        st::app::ShowMessage(error);
        return false;
    }
    bytes_ = file->bytes;
    lbExt->setText(file->ext);
    imgPicture->setPicture(std::move(file->picture), true);
    return true;
}

void TfrmEditFigure::surePicOrigins(const QTabBar* tbcPicors) {
    // Fills the list at most once per dialog object; later calls return at once until FormCreate
    // clears the flag.
    if (gotPicOrigins) return;
    gotPicOrigins = true;
    cbxOrigin->clear();
    const bool origins = tbcPicors && tbcPicors->count() > 0;
    // With no tabs both the list and its label are hidden, which also makes SelectOrigin and
    // Record skip the origin.
    cbxOrigin->setVisible(origins);
    lblOrigin->setVisible(origins);
    if (!origins) return;
    for (int i = 0; i < tbcPicors->count(); ++i)
        cbxOrigin->addItem(tbcPicors->tabText(i), tbcPicors->tabData(i));
}

void TfrmEditFigure::SelectOrigin(int position, std::optional<int> id) {
    if (cbxOrigin->isHidden()) return;
    // The position is applied first; a matching id then overrides it, and an id that is not found
    // leaves the position's item selected.
    cbxOrigin->setCurrentIndex(position);
    if (!id) return;
    const int at = cbxOrigin->findData(*id);
    if (at >= 0) cbxOrigin->setCurrentIndex(at);
}

PictureRecord TfrmEditFigure::Record(int entryId) const {
    PictureRecord r;
    r.entryId = entryId;
    r.title = ediTitle->text();
    r.caption = mmoDescrip->toPlainText();
    r.ext = lbExt->text();
    r.bytes = bytes_;
    // originId stays unset when the list is hidden or has no current item.
    if (!cbxOrigin->isHidden() && cbxOrigin->currentIndex() >= 0)
        r.originId = cbxOrigin->currentData().toInt();
    return r;
}

void TfrmEditFigure::btnOkClick() {
    // Ok only accepts once some bytes are held, whether from Prepare or a loaded file.
    if (!hasPicture()) {
        st::app::ShowMessage(QStringLiteral("Load a picture first: there is nothing to save."));
        return;
    }
    accept();
}

}  // namespace st::pictures
